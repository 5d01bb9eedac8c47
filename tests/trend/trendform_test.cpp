// The trend window on the recording driver, with a clock moved by hand.
#include "accessible_listener.h"
#include "fakedrv.h"
#include "formkeys.h"
#include "settings_fixture.h"
#include "trendform.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <qcustomplot.h>
#include <sstream>
#include <tuple>

namespace {

const char* const Ini = "trend_window_test.ini";

struct THost : TTrendHost {
  bool Card = true;
  int Closed = 0;
  bool CardRunning() override { return Card; }
  void TrendClosed() override { ++Closed; }
};

struct TrendWindowTest : SettingsTest {
  void SetUp() override {
    SettingsTest::SetUp();
    fakedrv::Reset();
    Put(Ini, "");
    Saved = FormatSettings();
    FormatSettings() = TFormatSettings{};
  }
  void TearDown() override {
    FormatSettings() = Saved;
    SettingsTest::TearDown();
  }
  TFormTrend* Open() {
    auto* F = new TFormTrend(
        App.get(), &Host, [this] { return Now; }, [this] { return WallNow; });
    F->AfterConstruction();
    // The test drives the ticks itself.
    F->TimerSample->SetEnabled(false);
    F->TimerRedraw->SetEnabled(false);
    return F;
  }
  // One sample at Time of a reading, a speed and a raw count.
  void SampleAt(TFormTrend* F, double Time, double Reading, double Speed, int32_t Raw) {
    Now = Time;
    fakedrv::SetReading(1, Reading);
    fakedrv::SetSpeed(1, Speed);
    fakedrv::SetPhysValue(1, Raw);
    F->Sample();
  }
  static std::vector<std::string> Row(TFormTrend* F, int R) {
    std::vector<std::string> Out;
    for (TLabel* L : F->Figures[R])
      Out.push_back(L->Caption());
    return Out;
  }
  THost Host;
  double Now = 1000;
  int64_t WallNow = 1780311787250; // 2026-06-01T11:03:07.250Z
  TFormatSettings Saved;
};

TEST_F(TrendWindowTest, EachSampleReadsCounterOneThroughTheDriversFunctions) {
  TFormTrend* F = Open();
  fakedrv::ClearCalls();
  SampleAt(F, 1000.05, 1.5, -2, 7);
  // Whether the card is there now, then counter 1.
  EXPECT_EQ(fakedrv::Names(), (std::vector<std::string>{"IsCardOK", "ReadCounter", "ReadCntSpeed",
                                                        "ReadCounterPhysValue"}));
  for (const auto& Call : fakedrv::Calls())
    if (Call.Name != "IsCardOK") {
      EXPECT_EQ(Call.Args, std::vector<double>{1});
    }
  ASSERT_EQ(F->Buffer().Size(), 1u);
  EXPECT_EQ(F->Buffer().At(0).Time, 1000.05);
  EXPECT_EQ(F->Buffer().At(0).Raw, 7);
  EXPECT_EQ(F->SampleInterval, 50); // 20 samples a second
  EXPECT_EQ(F->TimerSample->Interval(), 50);
  TComponent::Free(F);
}

TEST_F(TrendWindowTest, WithoutACardItSaysSoAndNothingMoves) {
  TFormTrend* F = Open();
  Host.Card = false;
  fakedrv::ClearCalls();
  SampleAt(F, 1000.05, 1.5, -2, 7);
  F->Redraw();
  EXPECT_TRUE(fakedrv::Calls().empty());
  EXPECT_TRUE(F->LabelNoCard->Visible());
  EXPECT_EQ(F->LabelNoCard->Caption(), "IO-card not loaded!");
  EXPECT_EQ(F->Buffer().Size(), 0u);
  EXPECT_EQ(Row(F, 0), std::vector<std::string>(4, ""));
  Host.Card = true;
  SampleAt(F, 1000.1, 1.5, -2, 7);
  EXPECT_FALSE(F->LabelNoCard->Visible());
  TComponent::Free(F);
}

// The figures are those of the span shown; pause freezes them while sampling goes on.
TEST_F(TrendWindowTest, TheFiguresAreTheSpansAndPauseFreezesThem) {
  TFormTrend* F = Open();
  F->SetSpan(10);
  // 20 s of samples; only the last 10 s count.
  for (int I = 0; I <= 400; ++I)
    SampleAt(F, 1000 + I * 0.05, I < 200 ? 1000.0 : I * 0.5, I * -0.25, I % 100 == 50 ? 5000 : 0);
  F->Redraw();
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"200.00", "100.00", "200.00", "100.00"}));
  EXPECT_EQ(Row(F, 1), (std::vector<std::string>{"-100.00", "-100.00", "-50.00", "50.00"}));
  // Raw 5000 at samples 250 and 350 and back to 0 the sample after: four jumps in 10 s.
  EXPECT_EQ(F->JumpCount->Caption(), "4");

  F->CBPause->SetChecked(true);
  SampleAt(F, 1020.05, 500, 0, 0);
  F->Redraw();
  EXPECT_EQ(Row(F, 0)[0], "200.00");
  EXPECT_EQ(F->Buffer().Size(), 402u);
  F->CBPause->SetChecked(false);
  EXPECT_EQ(Row(F, 0)[0], "500.00");
  TComponent::Free(F);
}

// A paused picture holds its samples while sampling goes on round the ring: its figures, its
// plot and its export stay as they were, also after a change of the span.
TEST_F(TrendWindowTest, APausedPictureKeepsItsSamplesWhileTheRingGoesRound) {
  TFormTrend* F = Open();
  F->SetSpan(300);
  const auto Take = [this, F](double From, int Count, double Reading) {
    for (int I = 0; I < Count; ++I)
      SampleAt(F, From + I * 0.05, Reading + I, 0, I == 200 ? 5000 : 0);
  };
  Take(1000, 6001, 0); // 300 s, a jump there and back at 10 s
  F->Redraw();
  const auto Picture = [F] {
    return std::make_tuple(Row(F, 0), F->JumpCount->Caption(),
                           F->Plot->Plot()->graph(0)->dataCount());
  };
  const auto Before = Picture();
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"6,000.00", "0.00", "6,000.00", "6,000.00"}));
  EXPECT_EQ(F->JumpCount->Caption(), "2");
  F->SaveCsv(Path("before.csv"));

  F->CBPause->SetChecked(true);
  Take(1300.05, 1200, 100000); // one more minute, past the ring's size
  ASSERT_EQ(F->Buffer().Size(), F->Buffer().Capacity());
  F->Redraw();
  EXPECT_EQ(Picture(), Before);
  F->SaveCsv(Path("paused.csv"));
  EXPECT_TRUE(Get("paused.csv") == Get("before.csv")); // 6001 lines, not printed
  F->SetSpan(10);
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"6,000.00", "5,800.00", "6,000.00", "200.00"}));

  F->CBPause->SetChecked(false);
  EXPECT_EQ(Row(F, 0)[0], "101,199.00");
  TComponent::Free(F);
}

// A jump's size as written on the plot: its text and where it lies across.
struct TWritten {
  double Left, Right;
  QString Text;
  bool operator<(const TWritten& O) const { return Left < O.Left; }
};

// The jumps' sizes written on the plot, left to right.
std::vector<TWritten> WrittenSizes(TFormTrend* F) {
  QCustomPlot* P = F->Plot->Plot();
  std::vector<TWritten> Out;
  for (int I = 0; I < P->itemCount(); ++I)
    if (auto* T = qobject_cast<QCPItemText*>(P->item(I)); T && T->visible())
      Out.push_back({T->left->pixelPosition().x(), T->right->pixelPosition().x(), T->text()});
  std::sort(Out.begin(), Out.end());
  return Out;
}

// Every jump is a line at its time, however many there are; its size is written beside it where
// it fits, on a few labels, never overlapping.
TEST_F(TrendWindowTest, EveryJumpHasItsLineAndSizesAreWrittenWhereTheyFit) {
  TFormTrend* F = Open();
  F->Show();
  F->SetSpan(10);
  QCustomPlot* P = F->Plot->Plot();
  // Jumps far apart: each written beside its line, the last one, at the plot's right edge, on
  // its left and whole.
  for (int I = 0; I <= 200; ++I)
    SampleAt(F, 1000 + I * 0.05, 0, 0,
             I == 200 ? 123456 : (I >= 50 ? (I >= 150 ? -1000 : 5000) : 0));
  F->Redraw();
  P->replot();
  F->Redraw();
  P->replot();
  QCPGraph* Lines = F->Plot->JumpGraph();
  ASSERT_EQ(Lines->dataCount(), 3);
  EXPECT_DOUBLE_EQ(Lines->data()->at(0)->key, 2.5);
  EXPECT_DOUBLE_EQ(Lines->data()->at(1)->key, 7.5);
  EXPECT_DOUBLE_EQ(Lines->data()->at(2)->key, 10);
  auto Written = WrittenSizes(F);
  ASSERT_EQ(Written.size(), 3u);
  EXPECT_EQ(Written[0].Text, "+5000");
  EXPECT_EQ(Written[1].Text, "-6000");
  EXPECT_EQ(Written[2].Text, "+124456");
  EXPECT_NEAR(Written[0].Left, P->xAxis->coordToPixel(2.5), 1);
  EXPECT_NEAR(Written[2].Right, P->xAxis->coordToPixel(10), 1);
  const double Edge = P->xAxis->coordToPixel(P->xAxis->range().upper);
  EXPECT_LE(Written[2].Right, Edge);

  // A jump at every sample of 300 s: a line each, and no more labels than the plot has room for.
  F->SetSpan(300);
  for (int I = 1; I <= 6000; ++I)
    SampleAt(F, 1010 + I * 0.05, 0, 0, I % 2 ? 200 : 0);
  F->Redraw();
  // (Not the jump to the span's first sample, at 10 s: its earlier sample is outside.)
  EXPECT_EQ(Lines->dataCount(), 6000);
  EXPECT_EQ(F->JumpCount->Caption(), "6000");
  Written = WrittenSizes(F);
  ASSERT_FALSE(Written.empty());
  EXPECT_LE(P->itemCount(), P->axisRect()->width() / 10);
  for (std::size_t I = 0; I < Written.size(); ++I) {
    EXPECT_LE(Written[I].Right, P->xAxis->coordToPixel(P->xAxis->range().upper)) << I;
    if (I > 0) {
      EXPECT_GE(Written[I].Left, Written[I - 1].Right) << I;
    }
  }
  TComponent::Free(F);
}

// The jumps' lines look as the plotting library's own impulses do, whether they stand apart, share
// a column of pixels or fill runs of columns; also in a picture at twice the size, whose pen is
// wider.
TEST_F(TrendWindowTest, TheJumpsLinesLookAsThePlottingLibraryDrawsThem) {
  TFormTrend* F = Open();
  F->SetSpan(300);
  // At 300 s a pixel is about ten samples: a jump at every sample, then every 37th, then every
  // third.
  for (int I = 0; I <= 6000; ++I) {
    const int Every = I < 1500 ? 1 : I < 3000 ? 37 : 3;
    SampleAt(F, 1000 + I * 0.05, I % 50, 0, (I / Every) % 2 * 200);
  }
  F->Redraw();
  QCustomPlot* P = F->Plot->Plot();
  QCPGraph* Ours = F->Plot->JumpGraph();
  ASSERT_GT(Ours->dataCount(), 2000);
  auto* Library = new QCPGraph(P->xAxis, Ours->valueAxis());
  Library->removeFromLegend();
  Library->setLineStyle(QCPGraph::lsImpulse);
  Library->setPen(Ours->pen());
  Library->setData(Ours->data());
  for (double Scale : {1.0, 2.0}) {
    SCOPED_TRACE(Scale);
    Library->setVisible(false);
    const QImage Drawn = P->toPixmap(720, 330, Scale).toImage();
    Library->setVisible(true);
    Ours->setVisible(false);
    const QImage Expected = P->toPixmap(720, 330, Scale).toImage();
    Ours->setVisible(true);
    EXPECT_TRUE(Drawn == Expected);
  }
  TComponent::Free(F);
}

// A card that goes while the trend is open (a counter device unplugged) is no still encoder: the
// trend says so and takes no samples until it is back; its lines break there, no jump is counted
// across the gap and the export has no rows for it.
TEST_F(TrendWindowTest, ACardThatGoesLeavesAGapAndTheTrendSaysSo) {
  TFormTrend* F = Open();
  F->SetSpan(10);
  for (int I = 0; I < 20; ++I)
    SampleAt(F, 1000 + I * 0.05, 10, 5, 0);
  fakedrv::SetCardOK(false);
  fakedrv::ClearCalls();
  for (int I = 20; I < 60; ++I)
    SampleAt(F, 1000 + I * 0.05, 10, 0, 0);
  EXPECT_EQ(fakedrv::Names(), std::vector<std::string>(40, "IsCardOK"));
  EXPECT_TRUE(F->LabelNoCard->Visible());
  EXPECT_EQ(F->Buffer().Size(), 20u);
  // Back, counted on meanwhile by 5000: no jump, and no line across the gap.
  fakedrv::SetCardOK(true);
  for (int I = 60; I < 80; ++I)
    SampleAt(F, 1000 + I * 0.05, 20, 5, 5000);
  EXPECT_FALSE(F->LabelNoCard->Visible());
  F->Redraw();
  EXPECT_EQ(F->JumpCount->Caption(), "0");
  EXPECT_EQ(Row(F, 0), (std::vector<std::string>{"20.00", "10.00", "20.00", "10.00"}));
  const QCPGraph* Reading = F->Plot->Plot()->graph(0);
  ASSERT_EQ(Reading->dataCount(), 41);
  EXPECT_TRUE(std::isnan(Reading->data()->at(20)->value));
  EXPECT_NEAR(Reading->data()->at(20)->key, 1.975, 1e-9);
  EXPECT_EQ(Reading->data()->at(21)->value, 20);
  F->SaveCsv(Path("gap.csv"));
  const std::string Csv = Get("gap.csv");
  EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 1 + 40);
  EXPECT_NE(Csv.find("\n0.950,10,5,0\n3.000,20,5,5000\n"), std::string::npos) << Csv;
  TComponent::Free(F);
}

// The number of jumps the window gives is the number a program reading the export of the same
// span finds: a jump whose earlier sample lies before the span is in neither.
TEST_F(TrendWindowTest, TheWindowAndItsExportCountTheSameJumps) {
  TFormTrend* F = Open();
  F->SetSpan(10);
  // Raw 0, then 5000 from the sample at exactly the span's start, whose earlier one lies before
  // it; back to 0 at 15 s, 200 at 17 s and 0 at 18 s.
  for (int I = 0; I <= 400; ++I) {
    const int32_t Raw = I >= 200 && I < 300 ? 5000 : I >= 340 && I < 360 ? 200 : 0;
    SampleAt(F, 1000 + I * 0.05, 0, 0, Raw);
  }
  F->Redraw(); // the span: 10 s to 20 s, from sample 200 on
  F->SaveCsv(Path("jumps.csv"));
  std::istringstream Csv(Get("jumps.csv"));
  std::string Line;
  std::getline(Csv, Line);
  int Jumps = 0;
  long long Before = 0;
  for (bool First = true; std::getline(Csv, Line); First = false) {
    const long long Raw = std::stoll(Line.substr(Line.rfind(',') + 1));
    Jumps += !First && std::llabs(Raw - Before) > 100;
    Before = Raw;
  }
  EXPECT_EQ(Jumps, 3);
  EXPECT_EQ(F->JumpCount->Caption(), "3");
  EXPECT_EQ(F->Plot->JumpGraph()->dataCount(), 3);
  TComponent::Free(F);
}

// The export holds what the picture showed at the click on Save, however long the operator
// takes to choose the file while sampling and drawing go on.
TEST_F(TrendWindowTest, TheExportHoldsWhatWasShownAtTheClick) {
  TFormTrend* F = Open();
  F->SetSpan(10);
  for (int I = 0; I <= 200; ++I)
    SampleAt(F, 1000 + I * 0.05, I, 0, I == 100 ? 5000 : 0); // a glitch at 5 s
  F->Redraw();
  ASSERT_EQ(F->JumpCount->Caption(), "2");
  std::string Shown;
  TSaveDialog::ExecuteHook = [&](TSaveDialog& D) {
    EXPECT_EQ(D.Owner(), F);
    EXPECT_EQ(D.FileName, "trend.csv");
    // 15 s in the dialog.
    for (int I = 201; I <= 500; ++I) {
      SampleAt(F, 1000 + I * 0.05, I, 0, 0);
      if (I % 2 == 0)
        F->Redraw();
    }
    Shown = F->JumpCount->Caption();
    D.FileName = Path("clicked.csv");
    return true;
  };
  QTest::mouseClick(F->ButtonSave->Widget(), Qt::LeftButton);
  TSaveDialog::ExecuteHook = nullptr;
  EXPECT_EQ(Shown, "0");
  const std::string Csv = Get("clicked.csv");
  EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 1 + 201);
  EXPECT_NE(Csv.find("\n4.950,99,0,0\n5.000,100,0,5000\n5.050,101,0,0\n"), std::string::npos);
  EXPECT_TRUE(Csv.ends_with("\n10.000,200,0,0\n")) << Csv.substr(Csv.size() - 40);
  // Cancelled, nothing is written.
  TSaveDialog::ExecuteHook = [](TSaveDialog&) { return false; };
  QTest::mouseClick(F->ButtonSave->Widget(), Qt::LeftButton);
  TSaveDialog::ExecuteHook = nullptr;
  EXPECT_EQ(Entries(), (std::vector<std::string>{"clicked.csv", Ini}));
  TComponent::Free(F);
}

// Each sample keeps the wall clock's time when it was taken: a suspend or a clock step while the
// trend is open does not shift the date of those after it. The header gives it with its zone.
TEST_F(TrendWindowTest, TheExportIsDatedByItsFirstSamplesWallClock) {
  const char* Old = std::getenv("TZ");
  const std::string SavedZone = Old ? Old : "";
  ::setenv("TZ", "EET-2EEST,M3.5.0/3,M10.5.0/4", 1);
  ::tzset();
  TFormTrend* F = Open();
  F->SetSpan(10);
  for (int I = 0; I < 100; ++I) {
    WallNow += 50;
    SampleAt(F, 1000 + I * 0.05, I, 0, 0);
  }
  // A suspend of an hour: the wall clock goes on, the sampling clock stood still.
  WallNow += 3600 * 1000;
  for (int I = 100; I <= 400; ++I) {
    WallNow += 50;
    SampleAt(F, 1000 + I * 0.05, I, 0, 0);
  }
  F->Redraw(); // 10 s to 20 s: its first sample, the 201st, was taken after the suspend
  F->SaveCsv(Path("dated.csv"));
  EXPECT_TRUE(Get("dated.csv")
                  .starts_with("seconds since 2026-06-01T15:03:17.300+03:00,reading,speed,raw "
                               "count\n0.000,200,0,0\n"))
      << Get("dated.csv").substr(0, 80);
  TComponent::Free(F);
  if (Old)
    ::setenv("TZ", SavedZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

// Paused, the picture is drawn again only when something it shows changes: Autoscale, the span,
// the window's size; not at every tick of the redraw.
TEST_F(TrendWindowTest, APausedPictureIsDrawnOnlyWhenWhatItShowsChanges) {
  TFormTrend* F = Open();
  F->Show();
  QCustomPlot* P = F->Plot->Plot();
  int Replots = 0;
  QObject::connect(P, &QCustomPlot::afterReplot, [&] { ++Replots; });
  const auto Drawn = [&](auto&& Action) {
    QCoreApplication::processEvents();
    Replots = 0;
    Action();
    QCoreApplication::processEvents();
    return Replots;
  };
  for (int I = 0; I < 40; ++I)
    SampleAt(F, 1000 + I * 0.05, I, 0, 0);
  EXPECT_EQ(Drawn([&] { F->Redraw(); }), 1);
  QTest::mouseClick(F->CBPause->Widget(), Qt::LeftButton);
  ASSERT_TRUE(F->CBPause->Checked());
  EXPECT_EQ(Drawn([&] {
              for (int I = 40; I < 80; ++I) {
                SampleAt(F, 1000 + I * 0.05, I, 0, 0);
                F->Redraw();
              }
            }),
            0);
  EXPECT_EQ(Drawn([&] { QTest::mouseClick(F->CBAutoscale->Widget(), Qt::LeftButton); }), 1);
  EXPECT_EQ(Drawn([&] { F->SetSpan(30); }), 1);
  EXPECT_GE(Drawn([&] { F->SetBounds(F->Left(), F->Top(), F->Width() + 40, F->Height()); }), 1);
  EXPECT_EQ(Row(F, 0)[0], "39.00");
  EXPECT_EQ(Drawn([&] { QTest::mouseClick(F->CBPause->Widget(), Qt::LeftButton); }), 1);
  EXPECT_EQ(Row(F, 0)[0], "79.00");
  TComponent::Free(F);
}

// The span is kept in a section of its own; the window's place under [Pos].
TEST_F(TrendWindowTest, TheSpanAndThePlaceAreKept) {
  Put(Ini, "[Trend]\r\nSpan=300\r\n");
  TFormTrend* F = Open();
  EXPECT_EQ(F->Span(), 300);
  EXPECT_EQ(F->TimerRedraw->Interval(), 400);
  EXPECT_TRUE(F->RadioSpan[3]->Checked());
  QTest::mouseClick(F->RadioSpan[0]->Widget(), Qt::LeftButton);
  EXPECT_EQ(F->Span(), 10);
  EXPECT_EQ(F->TimerRedraw->Interval(), 100);
  EXPECT_TRUE(F->RadioSpan[0]->Checked());
  EXPECT_FALSE(F->RadioSpan[3]->Checked());
  EXPECT_EQ(Get(Ini), "[Trend]\r\nSpan=10\r\n");
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), "[Trend]\r\nSpan=10\r\n[Pos]\r\nFormTrend=240,180,720,420\r\n");
  for (const char* Stored : {"7", "abc", ""}) {
    Put(Ini, std::string("[Trend]\r\nSpan=") + Stored + "\r\n");
    F = Open();
    EXPECT_EQ(F->Span(), 60) << Stored;
    TComponent::Free(F);
  }
}

// The span is one Tab stop, the span shown, announced as selected; the arrow keys choose the
// next or the previous one, round the four, as a click does; Escape closes the window.
TEST_F(TrendWindowTest, TheSpanIsOneTabStopChosenWithTheArrowKeysAndEscapeCloses) {
  TFormTrend* F = Open();
  F->SetSpan(30);
  F->Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(F->Widget()));
  const auto Focused = [F] { return F->Widget()->focusWidget(); };
  F->CBPause->Widget()->setFocus();
  PressKey(F, Qt::Key_Backtab);
  ASSERT_EQ(Focused(), F->RadioSpan[1]->Widget());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(Focused())->state().checked);
  PressKey(F, Qt::Key_Backtab); // past the other spans
  EXPECT_EQ(std::find_if(std::begin(F->RadioSpan), std::end(F->RadioSpan),
                         [&](TRadioButton* R) { return R->Widget() == Focused(); }),
            std::end(F->RadioSpan));
  F->RadioSpan[1]->Widget()->setFocus();
  PressKey(F, Qt::Key_Right);
  EXPECT_EQ(Focused(), F->RadioSpan[2]->Widget());
  EXPECT_EQ(F->Span(), 60);
  EXPECT_TRUE(F->RadioSpan[2]->Checked());
  EXPECT_FALSE(F->RadioSpan[1]->Checked());
  PressKey(F, Qt::Key_Up);
  PressKey(F, Qt::Key_Up);
  PressKey(F, Qt::Key_Left); // round to the last
  EXPECT_EQ(F->Span(), 300);
  EXPECT_EQ(Focused(), F->RadioSpan[3]->Widget());
  PressKey(F, Qt::Key_Tab);
  EXPECT_EQ(Focused(), F->CBPause->Widget());

  QPointer<QWidget> W = F->Widget();
  PressKey(F, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return W.isNull(); }));
  EXPECT_EQ(Host.Closed, 1);
}

// Closed, the window goes, with its timers and samples, and says so to the main window.
TEST_F(TrendWindowTest, ClosingFreesItAndTellsTheHost) {
  TFormTrend* F = Open();
  QPointer<QWidget> W = F->Widget();
  F->Show();
  F->Close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return W.isNull(); }));
  EXPECT_EQ(Host.Closed, 1);
}

TEST_F(TrendWindowTest, TheCsvHoldsTheSpanShown) {
  TFormTrend* F = Open();
  F->SetSpan(10);
  for (int I = 0; I <= 300; ++I)
    SampleAt(F, 1000 + I * 0.05, I, 0, I);
  F->Redraw();
  F->SaveCsv(Path("span.csv"));
  const std::string Csv = Get("span.csv");
  EXPECT_EQ(std::count(Csv.begin(), Csv.end(), '\n'), 1 + 201);
  EXPECT_NE(Csv.find(",reading,speed,raw count\n0.000,100,0,100\n"), std::string::npos) << Csv;
  EXPECT_TRUE(Csv.ends_with("10.000,300,0,300\n")) << Csv;
  TComponent::Free(F);
}

// Before the first sample the span ends when the window opened: the time axis ends at 0 and an
// export, which holds no sample, is dated then.
TEST_F(TrendWindowTest, BeforeTheFirstSampleTheSpanEndsAtTheOpening) {
  TFormTrend* F = Open();
  WallNow += 5000;
  F->SetSpan(30);
  F->Redraw();
  EXPECT_EQ(F->Plot->Plot()->xAxis->range().upper, 0);
  EXPECT_EQ(F->Plot->Plot()->xAxis->range().lower, -30);
  F->SaveCsv(Path("empty.csv"));
  EXPECT_EQ(Get("empty.csv"),
            "seconds since " + IsoLocalTime(1780311787250) + ",reading,speed,raw count\n");
  TComponent::Free(F);
}

// The figures are read as the main window's values are, under names that say what they are.
TEST_F(TrendWindowTest, TheFiguresAreReadAndTheControlsNamed) {
  AccessibleListener Listener;
  TFormTrend* F = Open();
  SampleAt(F, 1000, 12.5, 3, 0);
  F->Redraw();
  const std::pair<TControl*, const char*> Named[] = {
      {F->Figures[0][0], "Reading, current"},
      {F->Figures[0][1], "Reading, minimum"},
      {F->Figures[0][2], "Reading, maximum"},
      {F->Figures[1][3], "Speed, peak-to-peak"},
      {F->JumpCount, "Jumps in the span"},
      {F->RadioSpan[2], "Last 60 seconds"},
      {F->CBPause, "Pause"},
      {F->ButtonSave, "Save as CSV..."},
  };
  for (const auto& [Control, Name] : Named)
    EXPECT_EQ(AccessibleListener::Read(Control->Widget(), QAccessible::Name), Name);
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(F->Figures[0][0]->Widget());
  ASSERT_NE(I->textInterface(), nullptr);
  EXPECT_EQ(I->textInterface()->text(0, -1), "12.50");
  TComponent::Free(F);
}

} // namespace

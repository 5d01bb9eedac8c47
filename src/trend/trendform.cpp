#include "trendform.h"

#include "formloader.h"
#include "inifiles.h"
#include "kinicomp.h"
#include "numtext.h"
#include "qtstr.h"
#include "trendcsv.h"
#include "zelkio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <qcustomplot.h>

namespace {

constexpr int SpanChoices[] = {10, 30, 60, 300};
const char* const SpanSection = "Trend";
const char* const SpanKey = "Span";
// Reading and speed show as the main window shows them.
constexpr int Decimals = 2;

const QColor ReadingColour(0, 90, 200);
const QColor SpeedColour(0, 140, 60);
const QColor JumpColour(200, 40, 40);

int StoredSpan() {
  const std::string Text = TIniFile(IniFilePath("")).ReadString(SpanSection, SpanKey, "");
  std::string Rest = Text;
  const int Seconds = CutIntToken(Rest, "", 0);
  return std::find(std::begin(SpanChoices), std::end(SpanChoices), Seconds) != std::end(SpanChoices)
             ? Seconds
             : 60;
}

// A range that shows the values from Low to High with a little room, and something where they
// are all one.
QCPRange Fitted(double Low, double High) {
  if (!std::isfinite(Low) || !std::isfinite(High))
    return QCPRange(-1, 1);
  const double Room = High > Low ? (High - Low) * 0.05 : std::max(std::fabs(High) * 0.05, 1.0);
  return QCPRange(Low - Room, High + Room);
}

// A legend entry drawn once into a picture of its own, which each replot copies: laid out and
// drawn afresh, the entries' texts cost a replot more than anything but the lines.
class TLegendEntry : public QCPPlottableLegendItem {
public:
  using QCPPlottableLegendItem::QCPPlottableLegendItem;

protected:
  QSize minimumOuterSizeHint() const override {
    if (FSizeHint.isEmpty())
      FSizeHint = QCPPlottableLegendItem::minimumOuterSizeHint();
    return FSizeHint;
  }
  void draw(QCPPainter* Painter) override {
    const qreal Ratio = Painter->device()->devicePixelRatioF();
    if (FPicture.isNull() || FPicture.devicePixelRatio() != Ratio ||
        FPicture.deviceIndependentSize() != QSizeF(mRect.size())) {
      FPicture = QPixmap(mRect.size() * Ratio);
      FPicture.setDevicePixelRatio(Ratio);
      FPicture.fill(Qt::transparent);
      QCPPainter Picture(&FPicture);
      Picture.setAntialiasing(Painter->antialiasing());
      Picture.translate(-mRect.topLeft());
      QCPPlottableLegendItem::draw(&Picture);
    }
    Painter->drawPixmap(mRect.topLeft(), FPicture);
  }

private:
  mutable QSize FSizeHint;
  QPixmap FPicture;
};

// The jumps' lines as the graph draws impulses, each column of pixels once, and each run of
// columns that all have a line as copies of one line: on a fast axis, with a jump at nearly every
// sample, the lines are as many as the samples and cover most of the plot.
class TJumpGraph : public QCPGraph {
public:
  using QCPGraph::QCPGraph;

protected:
  void drawImpulsePlot(QCPPainter* Painter, const QVector<QPointF>& Lines) const override {
    // Logical coordinates to the buffer's pixels, the device pixel ratio's scale included.
    const QTransform Device = Painter->deviceTransform();
    // Pixels of a cosmetic pen only: an export at another scale widens the pen.
    if (Lines.size() < 2 || Painter->antialiasing() || Device.type() > QTransform::TxScale ||
        !Painter->pen().isCosmetic() || Painter->pen().style() == Qt::NoPen ||
        Painter->modes().testFlag(QCPPainter::pmVectorized)) {
      QCPGraph::drawImpulsePlot(Painter, Lines);
      return;
    }
    // Every line runs between the same two heights (the mark axis's 0 and 1): drawn once alone,
    // at the left of a picture one pixel wide, it gives every line's pixels. A line falls in the
    // column its device x lies in.
    const QPointF Ends[2] = {Device.map(Lines[0]), Device.map(Lines[1])};
    const int Top = int(std::floor(std::min(Ends[0].y(), Ends[1].y()))) - 1;
    const int Bottom = int(std::ceil(std::max(Ends[0].y(), Ends[1].y()))) + 1;
    QImage Column(1, Bottom - Top, QImage::Format_ARGB32_Premultiplied);
    Column.fill(Qt::transparent);
    {
      QPainter Line(&Column);
      QPen Pen = Painter->pen();
      Pen.setCapStyle(Qt::FlatCap); // as the graph's: no line reaches beyond the zero line
      Line.setPen(Pen);
      Line.setRenderHints(Painter->renderHints());
      Line.setTransform(Device * QTransform::fromTranslate(0, -Top));
      const double X = Device.inverted().map(QPointF(0.5, 0)).x();
      Line.drawLine(QPointF(X, Lines[0].y()), QPointF(X, Lines[1].y()));
    }
    Painter->save();
    Painter->setWorldTransform(Device.inverted() * Painter->worldTransform()); // in pixels
    const auto DrawRun = [&](int From, int To) {
      Painter->drawImage(QRect(From, Top, To - From, Column.height()), Column);
    };
    int RunFrom = 0, RunTo = 0; // columns, the last one excluded
    for (qsizetype I = 0; I + 1 < Lines.size(); I += 2) {
      const int X = int(std::floor(Device.map(Lines[I]).x()));
      if (X >= RunFrom && X < RunTo)
        continue;
      if (X != RunTo) {
        if (RunTo > RunFrom)
          DrawRun(RunFrom, RunTo);
        RunFrom = X;
      }
      RunTo = X + 1;
    }
    if (RunTo > RunFrom)
      DrawRun(RunFrom, RunTo);
    Painter->restore();
  }
};

} // namespace

TTrendPlot::TTrendPlot(TComponent* AOwner) : TControl(AOwner, new QCustomPlot) {
  QCustomPlot* P = Plot();
  P->setAccessibleName(QStringLiteral("Trend of counter 1"));
  P->setPlottingHint(QCP::phFastPolylines, true);
  P->setPlottingHint(QCP::phCacheLabels, true);
  P->setNotAntialiasedElements(QCP::aeAll);
  QCPGraph* Reading = P->addGraph(P->xAxis, P->yAxis);
  QCPGraph* Speed = P->addGraph(P->xAxis, P->yAxis2);
  Reading->setName(QStringLiteral("Reading"));
  Speed->setName(QStringLiteral("Speed (per second)"));
  Reading->setPen(QPen(ReadingColour, 0));
  Speed->setPen(QPen(SpeedColour, 0));
  P->xAxis->setLabel(QStringLiteral("time (s)"));
  P->yAxis->setLabel(QStringLiteral("reading"));
  P->yAxis2->setLabel(QStringLiteral("speed"));
  P->yAxis2->setVisible(true);
  P->yAxis->setTickLabelColor(ReadingColour);
  P->yAxis->setLabelColor(ReadingColour);
  P->yAxis2->setTickLabelColor(SpeedColour);
  P->yAxis2->setLabelColor(SpeedColour);
  // Jumps are lines across the whole height: impulses on an axis of their own from 0 to 1, one
  // graph however many there are.
  QCPAxis* MarkAxis = P->axisRect()->addAxis(QCPAxis::atRight);
  MarkAxis->setVisible(false);
  MarkAxis->setRange(0, 1);
  auto* Jumps = new TJumpGraph(P->xAxis, MarkAxis);
  Jumps->setName(QStringLiteral("Jump of the raw count"));
  Jumps->setLineStyle(QCPGraph::lsImpulse);
  Jumps->setPen(QPen(JumpColour, 0, Qt::DashLine));
  P->legend->clearItems();
  for (int G = 0; G < P->graphCount(); ++G)
    P->legend->addItem(new TLegendEntry(P->legend, P->graph(G)));
  P->legend->setVisible(true);
  P->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
}

QCPGraph* TTrendPlot::JumpGraph() const {
  return Plot()->graph(2);
}

QCustomPlot* TTrendPlot::Plot() const {
  return static_cast<QCustomPlot*>(Widget());
}

double TFormTrend::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TFormTrend::TFormTrend(TComponent* AOwner, TTrendHost* Host, TClock Clock, TWallClock WallClock)
    : TForm(AOwner), FHost(Host), FClock(std::move(Clock)), FWallClock(std::move(WallClock)),
      FBuffer(std::size_t(MaxSpan + 1) * 1000 / SampleInterval) {
  TFormLoader L(this, "FormTrend");
  SetCaption("Trend of counter 1");
  SetBounds(240, 180, 720, 420);
  SetShowHint(true);
  // Closed, it goes, and with it its timers and samples. Escape closes it, as a dialog's Cancel.
  OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  SetKeyPreview(true);
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) {
      Key = 0;
      Close();
    }
  };
  OnDestroy = [this](TObject*) {
    if (FHost)
      FHost->TrendClosed();
  };

  PanelTop = L.Add<TPanel>("PanelTop", this);
  PanelTop->SetAlign(alTop);
  PanelTop->SetHeight(32);
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetTabOrder(0);
  int Left = 8;
  for (int I = 0; I < 4; ++I) {
    const int Seconds = SpanChoices[I];
    RadioSpan[I] = L.Add<TRadioButton>("RadioSpan" + std::to_string(Seconds), PanelTop);
    RadioSpan[I]->SetCaption(std::to_string(Seconds) + " s");
    RadioSpan[I]->SetAccessibleName("Last " + std::to_string(Seconds) + " seconds");
    RadioSpan[I]->SetBounds(Left, 8, Seconds < 100 ? 52 : 60, 17);
    RadioSpan[I]->SetTabOrder(I);
    RadioSpan[I]->SetOnClick([this, Seconds](TObject*) { SetSpan(Seconds); });
    Left += RadioSpan[I]->Width() + 4;
  }
  CBPause = L.Add<TCheckBox>("CBPause", PanelTop);
  CBPause->SetCaption("&Pause");
  CBPause->SetHint("Freeze the picture; sampling goes on");
  CBPause->SetBounds(272, 8, 70, 17);
  CBPause->SetTabOrder(4);
  CBPause->SetOnClick([this](TObject*) {
    if (CBPause->Checked()) {
      FFrozen = FBuffer;
    } else {
      FFrozen.reset();
      Draw(true);
    }
  });
  CBAutoscale = L.Add<TCheckBox>("CBAutoscale", PanelTop);
  CBAutoscale->SetCaption("&Autoscale");
  CBAutoscale->SetBounds(350, 8, 90, 17);
  CBAutoscale->SetState(cbChecked);
  CBAutoscale->SetTabOrder(5);
  CBAutoscale->SetOnClick([this](TObject*) { Draw(true); });
  ButtonSave = L.Add<TButton>("ButtonSave", PanelTop);
  ButtonSave->SetCaption("&Save as CSV...");
  ButtonSave->SetHint("Write the samples of the span shown to a file");
  ButtonSave->SetBounds(600, 4, 112, 24);
  ButtonSave->SetTabOrder(6);
  ButtonSave->SetOnClick([this](TObject*) { ButtonSaveClick(); });

  // The figures of the span: a row for the reading and one for the speed.
  PanelFigures = L.Add<TPanel>("PanelFigures", this);
  PanelFigures->SetAlign(alBottom);
  PanelFigures->SetHeight(56);
  PanelFigures->SetBevelOuter(bvNone);
  PanelFigures->SetTabOrder(1);
  auto Text = [&](const std::string& Name, const std::string& Caption, int X, int Y, int Width,
                  TAlignment Alignment) {
    auto* T = L.Add<TLabel>(Name, PanelFigures);
    T->SetCaption(Caption);
    T->SetAutoSize(false);
    T->SetAlignment(Alignment);
    T->SetBounds(X, Y, Width, 16);
    return T;
  };
  const char* const Columns[] = {"current", "minimum", "maximum", "peak-to-peak", "jumps"};
  for (int C = 0; C < 5; ++C)
    Headers[C] = Text(std::string("Header") + std::to_string(C), Columns[C], 90 + 100 * C, 4, 92,
                      taRightJustify);
  const char* const Rows[] = {"Reading", "Speed"};
  for (int R = 0; R < 2; ++R) {
    RowNames[R] = Text(std::string("Row") + Rows[R], Rows[R], 8, 20 + 16 * R, 80, taLeftJustify);
    for (int C = 0; C < 4; ++C) {
      Figures[R][C] = Text(std::string("Figure") + Rows[R] + std::to_string(C), "", 90 + 100 * C,
                           20 + 16 * R, 92, taRightJustify);
      Figures[R][C]->SetAccessibleName(std::string(Rows[R]) + ", " + Columns[C]);
    }
  }
  JumpCount = Text("JumpCount", "0", 490, 20, 92, taRightJustify);
  JumpCount->SetAccessibleName("Jumps in the span");
  LabelNoCard = Text("LabelNoCard", "IO-card not loaded!", 600, 20, 112, taLeftJustify);
  LabelNoCard->SetFont([] {
    TFont F;
    F.Color = clRed;
    F.Style = fsBold;
    return F;
  }());
  LabelNoCard->SetVisible(false);

  Plot = L.Add<TTrendPlot>("Plot", this);
  Plot->SetAlign(alClient);

  TimerSample = L.Add<TTimer>("TimerSample");
  TimerSample->SetInterval(SampleInterval);
  TimerSample->OnTimer = [this](TObject*) { Sample(); };
  TimerRedraw = L.Add<TTimer>("TimerRedraw");
  TimerRedraw->SetInterval(RedrawInterval(FSpan));
  TimerRedraw->OnTimer = [this](TObject*) { Redraw(); };

  SavePos1 = L.Add<TSavePos>("SavePos1");
  SaveDialog = L.Add<TSaveDialog>("SaveDialog");
  SaveDialog->Title = "Save as CSV";
  SaveDialog->Filter = "CSV files (*.csv);;All files (*)";
  L.Finish();

  FOpenedAt = FClock();
  FOpenedAtMs = FWallClock();
  // Until the first sample the span ends at the opening.
  FShownEnd = FOpenedAt;
  FSpan = StoredSpan();
  FFollowed = TTrendSpan(FSpan);
  for (int I = 0; I < 4; ++I)
    RadioSpan[I]->SetChecked(SpanChoices[I] == FSpan);
  TimerRedraw->SetInterval(RedrawInterval(FSpan));
}

void TFormTrend::SetSpan(int Seconds) {
  if (std::find(std::begin(SpanChoices), std::end(SpanChoices), Seconds) == std::end(SpanChoices))
    return;
  for (int I = 0; I < 4; ++I)
    RadioSpan[I]->SetChecked(SpanChoices[I] == Seconds);
  if (Seconds == FSpan)
    return;
  FSpan = Seconds;
  FFollowed = TTrendSpan(FSpan);
  FFollowed.Follow(FBuffer);
  TimerRedraw->SetInterval(RedrawInterval(FSpan));
  Draw(true);
  // Kept at once, as the check boxes of the main window are.
  TIniFile(IniFilePath("")).WriteString(SpanSection, SpanKey, std::to_string(Seconds));
}

// The card can go while the trend is open (a device unplugged), and come back: it is asked at
// every tick, and what it would read meanwhile is no movement of the axis.
void TFormTrend::Sample() {
  const bool Card = (!FHost || FHost->CardRunning()) && IsCardOK() != 0;
  LabelNoCard->SetVisible(!Card);
  if (!Card) {
    FMissed = true;
    return;
  }
  TTrendSample S;
  S.Time = FClock();
  S.WallMs = FWallClock();
  S.Reading = ReadCounter(1);
  S.Speed = ReadCntSpeed(1);
  S.Raw = ReadCounterPhysValue(1);
  S.AfterGap = FMissed && FBuffer.Size() > 0;
  FMissed = false;
  FBuffer.Add(S);
  FFollowed.Follow(FBuffer);
}

// A paused picture changes only when what it shows does (Autoscale, the span), which draws it
// at once.
void TFormTrend::Redraw() {
  if (!FFrozen)
    Draw(false);
}

void TFormTrend::FillGraphs(bool Whole) {
  const TTrendBuffer& B = Shown();
  QCustomPlot* P = Plot->Plot();
  uint64_t First = 0, Last = 0, FirstJump = 0, LastJump = 0;
  if (FFrozen) {
    First = B.Oldest() + B.FirstIn(FSpan, FShownEnd);
    Last = B.Oldest() + B.EndAt(FShownEnd);
    std::tie(FirstJump, LastJump) = B.JumpNumbers(FSpan, FShownEnd);
  } else {
    First = FFollowed.First();
    Last = FFollowed.End();
    FirstJump = FFollowed.FirstJump();
    LastJump = FFollowed.JumpsEnd();
  }
  // Where the card was gone the lines break: a point without a value between the samples of the
  // span either side.
  const auto Append = [&](uint64_t From) {
    QVector<QCPGraphData> Readings, Speeds;
    Readings.reserve(qsizetype(Last - From + 1));
    Speeds.reserve(Readings.capacity());
    for (uint64_t N = From; N < Last; ++N) {
      const TTrendSample& S = B.Numbered(N);
      if (S.AfterGap && N > First) {
        const double Key = (B.Numbered(N - 1).Time + S.Time) / 2 - FOpenedAt;
        Readings.push_back({Key, qQNaN()});
        Speeds.push_back({Key, qQNaN()});
      }
      Readings.push_back({S.Time - FOpenedAt, S.Reading});
      Speeds.push_back({S.Time - FOpenedAt, S.Speed});
    }
    P->graph(0)->data()->add(Readings, true);
    P->graph(1)->data()->add(Speeds, true);
  };
  const auto AppendJumps = [&](uint64_t From) {
    QVector<QCPGraphData> Marks;
    Marks.reserve(qsizetype(LastJump - From));
    for (uint64_t N = From; N < LastJump; ++N)
      Marks.push_back({B.Jump(N).Time - FOpenedAt, 1.0});
    Plot->JumpGraph()->data()->add(Marks, true);
  };
  if (Whole || FFrozen || !FGraphsFollow) {
    for (int G = 0; G < 3; ++G)
      P->graph(G)->data()->clear();
    Append(First);
    AppendJumps(FirstJump);
  } else {
    Append(std::max(FGraphedTo, First));
    AppendJumps(std::max(FJumpsGraphedTo, FirstJump));
    if (First < Last) {
      P->graph(0)->data()->removeBefore(B.Numbered(First).Time - FOpenedAt);
      P->graph(1)->data()->removeBefore(B.Numbered(First).Time - FOpenedAt);
    }
    if (FirstJump < LastJump)
      Plot->JumpGraph()->data()->removeBefore(B.Jump(FirstJump).Time - FOpenedAt);
    else
      Plot->JumpGraph()->data()->clear();
  }
  FGraphsFollow = !FFrozen;
  FGraphedTo = Last;
  FJumpsGraphedTo = LastJump;
}

void TFormTrend::Draw(bool Whole) {
  const TTrendBuffer& B = Shown();
  if (!FFrozen && B.Size() > 0)
    FShownEnd = B.At(B.Size() - 1).Time;
  QCustomPlot* P = Plot->Plot();
  FillGraphs(Whole);
  const double End = FShownEnd - FOpenedAt;
  const TTrendStats Stats[2] = {FFrozen ? B.Reading(FSpan, FShownEnd) : FFollowed.Reading(),
                                FFrozen ? B.Speed(FSpan, FShownEnd) : FFollowed.Speed()};
  const auto [FirstJump, JumpsEnd] =
      FFrozen ? B.JumpNumbers(FSpan, FShownEnd)
              : std::pair<uint64_t, uint64_t>(FFollowed.FirstJump(), FFollowed.JumpsEnd());
  ShowFigures(Stats, std::size_t(JumpsEnd - FirstJump));

  // The plot is drawn again where the time axis would move by a pixel or more, either value
  // axis's range by a pixel or more, or a jump's mark comes or goes.
  QCPAxis* const Values[2] = {P->yAxis, P->yAxis2};
  QCPRange Ranges[2] = {Values[0]->range(), Values[1]->range()};
  if (CBAutoscale->Checked())
    for (int R = 0; R < 2; ++R)
      Ranges[R] = Stats[R].Empty ? QCPRange(-1, 1) : Fitted(Stats[R].Minimum, Stats[R].Maximum);
  const double Width = P->axisRect()->width(), Height = P->axisRect()->height();
  bool Moved = Whole || FFrozen || Width != FDrawn.Width || FirstJump != FDrawn.FirstJump ||
               JumpsEnd != FDrawn.JumpsEnd || std::fabs(End - FDrawn.End) * Width / FSpan >= 1;
  for (int R = 0; R < 2 && !Moved; ++R) {
    const double Size = FDrawn.Ranges[R][1] - FDrawn.Ranges[R][0];
    Moved = !(std::max(std::fabs(Ranges[R].lower - FDrawn.Ranges[R][0]),
                       std::fabs(Ranges[R].upper - FDrawn.Ranges[R][1])) *
                  Height <
              Size);
  }
  if (!Moved)
    return;
  P->xAxis->setRange(End - FSpan, End);
  for (int R = 0; R < 2; ++R) {
    Values[R]->setRange(Ranges[R]);
    FDrawn.Ranges[R][0] = Ranges[R].lower;
    FDrawn.Ranges[R][1] = Ranges[R].upper;
  }
  FDrawn.End = End;
  FDrawn.Width = Width;
  FDrawn.FirstJump = FirstJump;
  FDrawn.JumpsEnd = JumpsEnd;
  MarkJumps(FirstJump, JumpsEnd);
  P->replot(QCustomPlot::rpQueuedReplot);
}

// Every jump gets its line; its size is written whole beside it, right of it or, at the plot's
// right edge, left of it, where it does not cover the one written before, on one of a few labels
// that are used again at each redraw. The jumps whose lines lie under a size written already are
// passed over at once, however many there are.
void TFormTrend::MarkJumps(uint64_t First, uint64_t Last) {
  const TTrendBuffer& B = Shown();
  QCustomPlot* P = Plot->Plot();
  const QCPRange Shown = P->xAxis->range();
  const double Right = P->xAxis->coordToPixel(Shown.upper);
  constexpr int Gap = 2;
  std::size_t Used = 0;
  double Free = -1e300;
  const auto Pixel = [&](uint64_t N) { return P->xAxis->coordToPixel(B.Jump(N).Time - FOpenedAt); };
  for (uint64_t N = First; N < Last; ++N) {
    // The next jump at or right of Free.
    uint64_t Count = Last - N;
    while (Count > 0) {
      const uint64_t Half = Count / 2;
      if (Pixel(N + Half) < Free) {
        N += Half + 1;
        Count -= Half + 1;
      } else {
        Count = Half;
      }
    }
    if (N == Last)
      break;
    const TTrendJump& Jump = B.Jump(N);
    const double X = Jump.Time - FOpenedAt;
    const double At = P->xAxis->coordToPixel(X);
    if (!Shown.contains(X))
      continue;
    const QString Size = QString::asprintf("%+lld", static_cast<long long>(Jump.Size));
    const int Width = QFontMetrics(P->font()).horizontalAdvance(Size) + Gap;
    const bool OnTheRight = At + Width <= Right;
    if (!OnTheRight && At - Width < Free)
      continue;
    if (Used == FJumpLabels.size()) {
      auto* T = new QCPItemText(P);
      T->position->setTypeX(QCPItemPosition::ptPlotCoords);
      T->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
      T->setColor(JumpColour);
      T->setFont(P->font());
      T->setClipToAxisRect(true);
      FJumpLabels.push_back(T);
    }
    QCPItemText* T = FJumpLabels[Used++];
    T->position->setCoords(X, 1.0);
    T->setPositionAlignment((OnTheRight ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom);
    T->setPadding(OnTheRight ? QMargins(Gap, 0, 0, Gap) : QMargins(0, 0, Gap, Gap));
    T->setText(Size);
    T->setVisible(true);
    Free = OnTheRight ? At + Width + 4 : At + 4;
  }
  for (std::size_t I = Used; I < FJumpLabels.size(); ++I)
    FJumpLabels[I]->setVisible(false);
}

void TFormTrend::ShowFigures(const TTrendStats (&Stats)[2], std::size_t Jumps) {
  for (int R = 0; R < 2; ++R) {
    const TTrendStats& S = Stats[R];
    const double Values[4] = {S.Current, S.Minimum, S.Maximum, S.PeakToPeak()};
    for (int C = 0; C < 4; ++C)
      Figures[R][C]->SetCaption(S.Empty ? "" : FormatDesim(Decimals, Values[C]));
  }
  JumpCount->SetCaption(std::to_string(Jumps));
}

TFormTrend::TPicture TFormTrend::Picture() const {
  const TTrendBuffer& B = Shown();
  TTrendBuffer Samples = B.Copy(FSpan, FShownEnd);
  const int64_t StartMs = Samples.Size() > 0 ? Samples.At(0).WallMs : FOpenedAtMs;
  return {std::move(Samples), FSpan, FShownEnd, StartMs};
}

void TFormTrend::SaveCsv(const std::string& Path) {
  Write(Path, Picture());
}

void TFormTrend::Write(const std::string& Path, const TPicture& P) {
  WriteTrendCsv(Path, P.Samples, P.Span, P.End, IsoLocalTime(P.StartMs));
}

// What is written is what the picture showed at the click: sampling and drawing go on while the
// operator chooses the file.
void TFormTrend::ButtonSaveClick() {
  const TPicture P = Picture();
  SaveDialog->FileName = "trend.csv";
  if (SaveDialog->Execute())
    Write(SaveDialog->FileName, P);
}

#include "accessible_listener.h"
#include "kcomp.h"
#include "numtext.h"
#include "separators.h"
#include "settings_fixture.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

// The default INI file of the test program, made in the current folder so that it is used.
const char* const Ini = "display_test.ini";

// A window with one panel, built the way a layout builds it.
class TPanelForm : public TForm {
public:
  explicit TPanelForm(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormCounterTest");
    SetBounds(0, 0, 400, 100);
    Counter1 = L.Add<TCounter>("Counter1", this);
    Counter1->SetBounds(73, 2, 112, 20);
    Counter1->SetDesim(2);
    Counter1->SetLabelWidth(50);
    Counter1->SetCaption("Counter1");
    L.Finish();
  }
  TCounter* Counter1;
};

struct CounterTest : SettingsTest {
  void SetUp() override {
    SettingsTest::SetUp();
    Put(Ini, ""); // so that the panels' file is this one
    Form = new TForm(App.get());
    Form->SetName("Form1");
    Form->SetBounds(0, 0, 400, 100);
    UseSeparators('.', ',');
  }
  void TearDown() override {
    FormatSettings() = Saved;
    SettingsTest::TearDown();
  }
  TCounter* NewCounter(const std::string& Name = "") {
    auto* C = new TCounter(Form);
    C->SetParent(Form);
    C->SetBounds(0, 0, 112, 20);
    if (!Name.empty())
      C->SetName(Name);
    return C;
  }
  static void UseSeparators(char Decimal, char Thousand) {
    FormatSettings().DecimalSeparator = Decimal;
    FormatSettings().ThousandSeparator = Thousand;
  }
  TForm* Form = nullptr;
  TFormatSettings Saved = FormatSettings();
};

std::vector<int> Geometry(TControl* C) {
  return {C->Left(), C->Top(), C->Width(), C->Height()};
}

} // namespace

TEST_F(CounterTest, CreatedWithItsInnerPanelsAndShowingNothing) {
  TCounter* C = NewCounter();
  TPanel* V = C->ValuePanel();
  TPanel* L = C->LabelPanel();
  EXPECT_EQ(V->Align(), alClient);
  EXPECT_EQ(V->Alignment(), taRightJustify);
  EXPECT_EQ(V->Color(), 8454143);
  EXPECT_EQ(V->BevelInner(), bvLowered);
  EXPECT_EQ(V->BevelOuter(), bvRaised);
  EXPECT_EQ(V->BevelWidth(), 4);
  EXPECT_EQ(V->Caption(), ""); // the value area stays empty until a value is written
  EXPECT_EQ(C->TPanel::BevelOuter(), bvNone);
  EXPECT_EQ(C->TPanel::BevelInner(), bvNone);
  EXPECT_TRUE(C->ParentColor());
  EXPECT_EQ(L->Align(), alLeft);
  EXPECT_EQ(L->Alignment(), taLeftJustify);
  EXPECT_TRUE(L->ParentColor());
  EXPECT_EQ(L->BevelInner(), bvNone);
  EXPECT_EQ(L->BevelOuter(), bvNone);
  EXPECT_EQ(C->Ini()->AutoSave(), false);
  EXPECT_EQ(C->Ini()->PropName(), "AsString");
  EXPECT_EQ(C->Ini()->GenName(), "Counter");
  EXPECT_EQ(C->Ini()->Component(), C);
  EXPECT_EQ(C->ComponentCount(), 2); // owns both inner panels

  // Its published look is the value panel's, with these initial values.
  EXPECT_EQ(C->Value(), 0);
  EXPECT_EQ(C->Desim(), 0);
  EXPECT_EQ(C->Alignment(), taRightJustify);
  EXPECT_EQ(C->Color(), 8454143);
  EXPECT_EQ(C->BevelInner(), bvLowered);
  EXPECT_EQ(C->BevelOuter(), bvRaised);
  EXPECT_EQ(C->BevelWidth(), 4);
  EXPECT_FALSE(C->OnClick());
  EXPECT_EQ(C->Cursor(), crDefault);
  EXPECT_EQ(C->Caption(), "");
  EXPECT_EQ(C->LAlign(), alLeft);
  EXPECT_EQ(C->LAlignment(), taLeftJustify);
  EXPECT_EQ(C->LabelWidth(), 0);
  EXPECT_EQ(C->LabelHeight(), 12);
  EXPECT_FALSE(C->AfterChange);

  // The caption takes LabelWidth pixels at the left, the value the rest.
  C->SetLabelWidth(50);
  EXPECT_EQ(Geometry(L), (std::vector<int>{0, 0, 50, 20}));
  EXPECT_EQ(Geometry(V), (std::vector<int>{50, 0, 62, 20}));
}

TEST_F(CounterTest, PublishedPropertiesAreFoundAndTextOnesGoThroughTheComponent) {
  TCounter* C = NewCounter();
  for (const char* Name :
       {"Ini", "Value", "Desim", "Alignment", "Color", "BevelInner", "BevelOuter", "BevelWidth",
        "OnClick", "Cursor", "Caption", "LAlign", "LAlignment", "LabelWidth", "LabelHeight",
        "AsString", "AsInteger", "AfterChange"}) {
    const TPropInfo* P = C->ClassInfo().FindProp(Name);
    ASSERT_NE(P, nullptr) << Name;
    EXPECT_EQ(P->Name, Name);
  }
  EXPECT_TRUE(SetStrPropByName(C, "Caption", "Speed"));
  EXPECT_EQ(C->LabelPanel()->Caption(), "Speed");
  EXPECT_EQ(GetStrPropByName(C, "Caption", "-"), "Speed");
  EXPECT_TRUE(SetStrPropByName(C, "AsString", "12.5"));
  EXPECT_EQ(C->Value(), 12.5);
  EXPECT_EQ(GetStrPropByName(C, "AsString", "-"), "13");
}

TEST_F(CounterTest, EveryValueWriteShowsItAndRaisesAfterChangeWithACopy) {
  TCounter* C = NewCounter();
  std::vector<double> Seen;
  C->AfterChange = [&](TObject* Sender, double& Val) {
    EXPECT_EQ(Sender, C);
    Seen.push_back(Val);
    Val = -1; // discarded
  };
  C->SetDesim(2);
  EXPECT_EQ(C->ValuePanel()->Caption(), "0.00");
  C->SetValue(1234.5);
  EXPECT_EQ(C->ValuePanel()->Caption(), "1,234.50");
  EXPECT_EQ(C->AsString(), "1,234.50");
  C->SetValue(1234.5); // the same value again
  C->SetDesim(0);
  EXPECT_EQ(C->ValuePanel()->Caption(), "1,235");
  C->AddValue(0.25);
  EXPECT_EQ(Seen, (std::vector<double>{0, 1234.5, 1234.5, 1234.5, 1234.75}));
  EXPECT_EQ(C->Value(), 1234.75);
  EXPECT_EQ(C->ValuePanel()->Caption(), "1,235");
  // The general format for a negative count.
  C->SetDesim(-1);
  EXPECT_EQ(C->ValuePanel()->Caption(), "1234.75");
}

TEST_F(CounterTest, AssistiveTechnologyReadsTheShownValueUnderTheShownCaption) {
  TCounter* C = NewCounter();
  C->SetCaption("&Multiplier");
  C->SetDesim(2);
  Form->Show();
  AccessibleListener Listener;
  C->SetValue(1234.5);
  C->SetDesim(0);
  QWidget* W = C->Widget();
  EXPECT_EQ(AccessibleListener::Read(W, QAccessible::Name), "Multiplier");
  EXPECT_EQ(AccessibleListener::Read(W, QAccessible::Value), "1,235");
  EXPECT_EQ(Listener.ValuesOf(W), (std::vector<QString>{"1,234.50", "1,235"}));
  // One item: its inner panels are neither shown to assistive technology nor announced.
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(W);
  EXPECT_EQ(I->childCount(), 0);
  EXPECT_EQ(I->childAt(W->mapToGlobal(QPoint(80, 10)).x(), W->mapToGlobal(QPoint(80, 10)).y()),
            nullptr);
  EXPECT_TRUE(Listener.ValuesOf(C->ValuePanel()->Widget()).empty());
  EXPECT_TRUE(Listener.ValuesOf(C->LabelPanel()->Widget()).empty());
  C->SetAccessibleName("Counter 1 reading");
  EXPECT_EQ(AccessibleListener::Read(W, QAccessible::Name), "Counter 1 reading");
}

// A caption drawn beside the value is a label, which a screen reader's review reads before the
// value; a display that takes the focus and acts on a click (the Multiplier) is a push button
// labelled by its caption and its value, whose text, reviewed, is both. The names stay as given.
TEST_F(CounterTest, TheCaptionIsALabelBesideTheValueAndAClickableOneIsAButton) {
  TCounter* C = NewCounter();
  C->SetBounds(10, 10, 112, 20);
  C->SetCaption("Counter1");
  C->SetLabelWidth(50);
  C->SetDesim(2);
  C->SetValue(12.5);
  C->SetAccessibleName("Counter 1 reading");
  Form->Show();
  AccessibleListener Listener;
  QAccessibleInterface* I = QAccessible::queryAccessibleInterface(C->Widget());
  const auto Names = [](const QList<QPair<QAccessibleInterface*, QAccessible::Relation>>& R) {
    std::vector<QString> Out;
    for (const auto& P : R)
      Out.push_back(P.first->text(QAccessible::Name));
    return Out;
  };
  EXPECT_EQ(I->role(), QAccessible::EditableText);
  EXPECT_EQ(I->text(QAccessible::Name), "Counter 1 reading");
  EXPECT_EQ(I->textInterface()->text(0, -1), "12.50");
  ASSERT_EQ(I->childCount(), 1);
  QAccessibleInterface* Caption = I->child(0);
  EXPECT_EQ(Caption->role(), QAccessible::StaticText);
  EXPECT_EQ(Caption->text(QAccessible::Name), "Counter1");
  EXPECT_LE(Caption->rect().right(), I->textInterface()->characterRect(0).left());
  EXPECT_TRUE(I->relations(QAccessible::Label).isEmpty());

  C->SetOnClick([](TObject*) {});
  C->SetTabStop(true);
  EXPECT_EQ(I->role(), QAccessible::Button);
  EXPECT_EQ(I->text(QAccessible::Name), "Counter 1 reading");
  EXPECT_EQ(I->text(QAccessible::Value), "12.50");
  EXPECT_EQ(I->textInterface()->text(0, -1), "Counter1 12.50");
  EXPECT_TRUE(
      I->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_EQ(I->childCount(), 1);
  EXPECT_EQ(Names(I->relations(QAccessible::Label)), std::vector<QString>{"Counter1 12.50"});
  C->SetValue(3);
  EXPECT_EQ(Listener.ValuesOf(C->Widget()).back(), "Counter1 3.00");
  C->SetLabelWidth(0); // a caption not shown is not said
  EXPECT_EQ(Names(I->relations(QAccessible::Label)), std::vector<QString>{"3.00"});
  EXPECT_EQ(I->textInterface()->text(0, -1), "3.00");
}

TEST_F(CounterTest, AsStringReadsWhatItCanAndZeroOtherwise) {
  TCounter* C = NewCounter();
  struct Case {
    std::string Text;
    double Value;
  } Cases[] = {{"abc", 0},   {"12.5x", 125}, {"1,234.5", 1234.5}, {"-0.5", -0.5},
               {"1e400", 0}, {"", 0},        {"E5", 0},           {" 7 ", 7}};
  for (const Case& Cs : Cases) {
    C->SetValue(99);
    C->SetAsString(Cs.Text);
    EXPECT_EQ(C->Value(), Cs.Value) << Cs.Text;
  }
  UseSeparators(',', '.');
  C->SetAsString("1.500,25");
  EXPECT_EQ(C->Value(), 1500.25);
}

TEST_F(CounterTest, AnErrorWhileWritingTheReadValueGivesZeroAndGoesNoFurther) {
  TCounter* C = NewCounter();
  C->AfterChange = [](TObject*, double& Val) {
    if (Val != 0)
      throw Exception("Unable to write to x.ini");
  };
  EXPECT_NO_THROW(C->SetAsString("12.5"));
  EXPECT_EQ(C->Value(), 0);
  // Only when writing 0 fails too does the error reach the caller.
  C->AfterChange = [](TObject*, double&) { throw Exception("Unable to write to x.ini"); };
  EXPECT_THROW(C->SetAsString("12.5"), Exception);
}

TEST_F(CounterTest, AsIntegerCutsTowardZeroAndHoldsAtTheEndsOfTheRange) {
  TCounter* C = NewCounter();
  struct Case {
    double Value;
    int Integer;
  } Cases[] = {{2.7, 2},
               {-2.7, -2},
               {2147483647.9, 2147483647},
               {1e10, std::numeric_limits<int>::max()},
               {-2147483648.9, std::numeric_limits<int>::min()},
               {-1e300, std::numeric_limits<int>::min()},
               {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
               {std::nan(""), 0}};
  for (const Case& Cs : Cases) {
    C->SetValue(Cs.Value);
    EXPECT_EQ(C->AsInteger(), Cs.Integer) << Cs.Value;
  }
  C->SetAsInteger(-5);
  EXPECT_EQ(C->Value(), -5);
  C->SetComponentState(csLoading);
  C->SetAsInteger(5);
  EXPECT_EQ(C->Value(), -5);
}

TEST_F(CounterTest, LookSettingsReachTheRightPanel) {
  TCounter* C = NewCounter();
  C->SetColor(clLime);
  C->SetBevelWidth(2);
  C->SetAlignment(taCenter);
  C->SetBevelInner(bvRaised);
  C->SetBevelOuter(bvNone);
  EXPECT_EQ(C->ValuePanel()->Color(), clLime);
  EXPECT_EQ(C->ValuePanel()->BevelWidth(), 2);
  EXPECT_EQ(C->ValuePanel()->Alignment(), taCenter);
  EXPECT_EQ(C->ValuePanel()->BevelInner(), bvRaised);
  EXPECT_EQ(C->ValuePanel()->BevelOuter(), bvNone);
  EXPECT_TRUE(C->ParentColor()); // the component itself keeps its parent's colour

  EXPECT_THROW(C->SetBevelWidth(0), ERangeError);
  EXPECT_EQ(C->BevelWidth(), 2);

  C->SetCursor(crHandPoint);
  EXPECT_EQ(C->Cursor(), crHandPoint);
  EXPECT_EQ(C->ValuePanel()->Cursor(), crHandPoint);
  EXPECT_EQ(C->LabelPanel()->Cursor(), crDefault);

  C->SetLAlignment(taRightJustify);
  EXPECT_EQ(C->LabelPanel()->Alignment(), taRightJustify);
}

TEST_F(CounterTest, LAlignTakesTheFourSidesAndAlwaysSetsTheCaptionsSizeAgain) {
  TCounter* C = NewCounter();
  C->SetLabelWidth(30);
  C->SetLabelHeight(8);
  C->LabelPanel()->SetWidth(3); // as if something had changed it
  C->SetLAlign(alClient);
  EXPECT_EQ(C->LAlign(), alLeft);
  EXPECT_EQ(C->LabelPanel()->Width(), 30);
  C->SetLAlign(alNone);
  EXPECT_EQ(C->LAlign(), alLeft);
  C->SetLAlign(alTop);
  EXPECT_EQ(C->LAlign(), alTop);
  EXPECT_EQ(Geometry(C->LabelPanel()), (std::vector<int>{0, 0, 112, 8}));
  EXPECT_EQ(Geometry(C->ValuePanel()), (std::vector<int>{0, 8, 112, 12}));
}

TEST_F(CounterTest, ClickAnywhereReachesOnClickWithTheComponentOnlyOnceSet) {
  TCounter* C = NewCounter();
  C->SetLabelWidth(50);
  Form->Show();
  QTest::mouseClick(C->LabelPanel()->Widget(), Qt::LeftButton);
  QTest::mouseClick(C->ValuePanel()->Widget(), Qt::LeftButton); // nothing set: nothing happens
  std::vector<TObject*> Senders;
  TControl* AsControl = C; // a layout writes the handler through the framework's property
  AsControl->SetOnClick([&](TObject* S) { Senders.push_back(S); });
  QTest::mouseClick(C->LabelPanel()->Widget(), Qt::LeftButton);
  QTest::mouseClick(C->ValuePanel()->Widget(), Qt::LeftButton);
  QTest::mouseClick(C->ValuePanel()->Widget(), Qt::RightButton);
  EXPECT_EQ(Senders, (std::vector<TObject*>{C, C}));
  C->SetOnClick(nullptr);
  QTest::mouseClick(C->ValuePanel()->Widget(), Qt::LeftButton);
  EXPECT_EQ(Senders.size(), 2u);
}

TEST_F(CounterTest, CaptionFollowsTheNameLessItsPrefix) {
  struct Case {
    std::string Name, Caption, NewName, Want;
  } Cases[] = {
      {"", "", "Counter1", "1"},
      {"Counter1", "1", "Counter1Speed", "1Speed"},
      {"CounterPhys", "Phys", "CounterRate", "Rate"},
      {"", "", "MyCounterX", "erX"},
      {"", "", "Speed", ""},
      {"", "", "Counter", ""},
      {"COUNTERPHYS", "phys", "counterX", "X"},      // letter case is ignored
      {"CounterPhys", "Phys", "OtherPhys", "Phys"},  // no longer the old prefix, nor the class's
      {"Counter1", "CounterAbc", "Speed", "Abc"},    // the caption loses the class's name
      {"PhysPhys", "Phys", "PhysX", "Phys"},         // found at the old name's start
      {"Counter1", "Reading", "Counter2", "Reading"} // not in the old name
  };
  for (const Case& Cs : Cases) {
    TCounter* C = NewCounter(Cs.Name);
    C->SetCaption(Cs.Caption);
    C->SetName(Cs.NewName);
    EXPECT_EQ(C->Caption(), Cs.Want) << Cs.Name << " -> " << Cs.NewName;
    TComponent::Free(C);
  }
}

TEST_F(CounterTest, LayoutCaptionReplacesTheDerivedOneAndStoredValueLoadsAfterLoading) {
  Put(Ini, "[FormCounterTest-Params]\r\nCounter1=\"-12.375\"\r\n");
  auto* F = CreateFormObject<TPanelForm>(App.get());
  EXPECT_EQ(F->Counter1->Caption(), "Counter1");
  EXPECT_EQ(F->Counter1->Value(), -12.375);
  EXPECT_EQ(F->Counter1->ValuePanel()->Caption(), "-12.38");
  F->Counter1->SetValue(7);
  TComponent::Free(F);
  // The value goes to the INI file when the panel goes, whatever AutoSave says.
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCounter1=7.00\r\n");
}

// Another instance wrote the key since this one read it: a value this one left alone must not
// overwrite the newer one.
TEST_F(CounterTest, AValueLeftAloneIsNotWrittenWhenThePanelGoes) {
  Put(Ini, "[FormCounterTest-Params]\r\nCounter1=-12.38\r\n");
  auto* F = CreateFormObject<TPanelForm>(App.get());
  Put(Ini, "[FormCounterTest-Params]\r\nCounter1=99.00\r\n");
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCounter1=99.00\r\n");
}

// The same under the other regional convention: a value read from the other convention's text
// and left alone is not written back in this one's, over another instance's newer value. One the
// operator changes is written as ever.
TEST_F(CounterTest, AValueOfTheOtherConventionLeftAloneIsNotWrittenBack) {
  UseSeparators(',', '.');
  Put(Ini, "[FormCounterTest-Params]\r\nCounter1=2.50\r\n");
  auto* F = CreateFormObject<TPanelForm>(App.get());
  ASSERT_EQ(F->Counter1->Value(), 2.5);
  Put(Ini, "[FormCounterTest-Params]\r\nCounter1=3.00\r\n");
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCounter1=3.00\r\n");

  F = CreateFormObject<TPanelForm>(App.get());
  F->Counter1->SetValue(4);
  TComponent::Free(F);
  EXPECT_EQ(Get(Ini), "[FormCounterTest-Params]\r\nCounter1=4,00\r\n");
}

// A value stored under the other usual regional convention keeps its value when the panel loads
// it; the same text given later reads as it always did.
TEST_F(CounterTest, AStoredValueOfTheOtherConventionLoadsAsItsNumber) {
  const struct {
    char Decimal, Thousand;
    const char* Stored;
    double Loaded;
  } Cases[] = {
      {'.', ',', "5,00", 5.0},    {'.', ',', "1.234,50", 1234.5}, {'.', ',', "1,234.50", 1234.5},
      {',', '.', "2.50", 2.5},    {',', '.', "1,234.50", 1234.5}, {',', '.', "1.234,50", 1234.5},
      {'.', ',', "12.5x", 125.0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Stored);
    UseSeparators(C.Decimal, C.Thousand);
    Put(Ini, std::string("[FormCounterTest-Params]\r\nCounter1=") + C.Stored + "\r\n");
    auto* F = CreateFormObject<TPanelForm>(App.get());
    EXPECT_EQ(F->Counter1->Value(), C.Loaded);
    TComponent::Free(F);
  }
  UseSeparators('.', ',');
  TCounter* C = NewCounter("Counter2");
  C->SetDesim(2);
  C->SetAsString("5,00");
  EXPECT_EQ(C->Value(), 500.0);
}

// The Multiplier's panel and the largest values the keypad takes, with the regional grouping on:
// each shows whole, in a smaller font, or as '#' with the whole value at hand; the caption keeps
// its room.
TEST_F(CounterTest, AValueIsShownWholeOrAsHashesNeverAsAnotherNumber) {
  Form->Show();
  TCounter* C = NewCounter("kParamMult");
  TFont Font;
  Font.Height = -10;
  C->SetFont(Font);
  C->SetBounds(326, 2, 110, 20);
  C->SetBevelWidth(1);
  C->SetLabelWidth(45);
  C->SetCaption("Multiplier");
  C->SetDesim(6);
  for (double V : {100000.0, -100000.0, 10000.0, -4344.5, 0.071439, 1e15}) {
    SCOPED_TRACE(V);
    C->SetValue(V);
    const QString Whole = QString::fromStdString(FormatDesim(6, V));
    QFont Drawn;
    const QString Shown = C->ValuePanel()->FittedText(&Drawn);
    EXPECT_TRUE(Shown == Whole || Shown == QString(Shown.size(), QLatin1Char('#')))
        << Shown.toStdString();
    EXPECT_LE(QFontMetrics(Drawn).horizontalAdvance(Shown), C->ValuePanel()->ClientRect().width());
    EXPECT_EQ(C->AccessibleValue(), Whole.toStdString());
    EXPECT_EQ(C->LabelPanel()->Width(), 45);
  }
  C->SetValue(0.071439);
  EXPECT_EQ(C->ValuePanel()->FittedText(), "0.071439");
}

TEST_F(CounterTest, AutoSaveStoresEveryWriteButNoneWhileLoading) {
  TCounter* C = NewCounter("CounterPhys");
  C->Ini()->SetAutoSave(true);
  C->SetComponentState(csLoading);
  C->SetValue(1);
  EXPECT_EQ(Get(Ini), "");
  C->ClearComponentState(csLoading);
  C->SetValue(1234);
  EXPECT_EQ(Get(Ini), "[Form1-Params]\r\nPhys=1,234\r\n");
}

// A descendant that notes what it still has when the value is saved on destruction.
class TWatchedCounter : public TCounter {
public:
  using TCounter::TCounter;
  std::string AsString() const override {
    OwnedAtSave = ComponentCount();
    return TCounter::AsString() + "/" + ValuePanel()->Caption();
  }
  static inline int OwnedAtSave = -1;
};

TEST_F(CounterTest, SaveOnDestructionRunsWhileTheInnerPanelsAreThere) {
  auto* C = new TWatchedCounter(Form);
  C->SetName("CounterPhys");
  C->Ini()->SetGenName("Counter");
  C->SetValue(42);
  TComponent::Free(Form);
  EXPECT_EQ(TWatchedCounter::OwnedAtSave, 2);
  EXPECT_EQ(Get(Ini), "[Form1-Params]\r\nPhys=42/42\r\n");
}

TEST_F(CounterTest, FailedSaveOnDestructionIsReportedNotThrown) {
  Put("plain", "a file, not a folder");
  TCounter* C = NewCounter("CounterPhys");
  C->Ini()->SetIniName(Path("plain/x.ini"));
  C->SetValue(5);
  TCounter* Other = NewCounter("Counter2");
  Other->Ini()->SetIniSection("-");
  EXPECT_NO_THROW(TComponent::Free(Form));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Errors.empty(); }));
  EXPECT_EQ(Errors, std::vector<std::string>{"Unable to write to " + Path("plain/x.ini") +
                                             ": Not a directory"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"display_test.ini", "plain"}));
}

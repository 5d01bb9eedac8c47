/*
 * Builds the counter window's controls in code through a TFormLoader and wires their events to the
 * form's handlers. Whether the driver is started is kept only as the Create Driver button's
 * visibility: StartDriver hides it once IsCardOK holds and SetUpCounters has run, and Timer1Timer
 * reads nothing while the button shows. Timer2Timer reads the raw count each tick, fills the
 * labels and adds jumps after its first tick to FJumps, which the jumps window reads. The
 * Multiplier is stored after each keypad set, and at destroy only if it changed. It is sent to the
 * driver after every keypad edit.
 */
#include "countert.h"

#include "application.h"
#include "countersetup.h"
#include "formloader.h"
#include "trendloader.h"
#include "zelkio.h"

#include <cstdlib>

TFormCounterTest* FormCounterTest = nullptr;

namespace {

// The keypad's hint for calibrating: if the counter shows 50 where 100 were measured, a factor of
// 0.071439 becomes 0.071439 * (100 / 50) = 0.142878.
const char* const MultiplierHint = "= OldFactor * ( Measured / Counter )";

} // namespace

std::string PhysText(int32_t Raw) {
  return Format("%08x", {Raw});
}

// Each control comes from L.Add under its name and parent, then gets its place and handlers;
// L.Finish runs once all of them exist.
TFormCounterTest::TFormCounterTest(TComponent* AOwner) : TForm(AOwner) {
  TFormLoader L(this, "FormCounterTest");
  SetCaption("Input/Output");
  SetBounds(207, 234, 621, 207);
  TFont WindowFont;
  WindowFont.Height = -10;
  SetFont(WindowFont);
  SetShowHint(true);
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnHide = [this](TObject* Sender) { FormHide(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };

  Panel1 = L.Add<TPanel>("Panel1", this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(28);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetTabOrder(0);

  ToolBar1 = L.Add<TToolBar>("ToolBar1", Panel1);
  ToolBar1->SetAlign(alClient);
  ToolBar1->SetButtonHeight(20);
  ToolBar1->SetButtonWidth(30);

  ButtonClose = L.Add<TButton>("ButtonClose", ToolBar1);
  ButtonClose->SetCaption("&Close");
  ButtonClose->SetBounds(0, 2, 65, 20);
  ButtonClose->SetTabOrder(0);
  ButtonClose->SetOnClick([this](TObject* Sender) { ButtonCloseClick(Sender); });

  // An 8-pixel gap on the toolbar at Left; the next control starts where it ends, as ToolButton4
  // at 65 puts Counter1 at 73.
  auto Separator = [&](const char* Name, int Left) {
    auto* S = L.Add<TToolButton>(Name, ToolBar1);
    S->SetStyle(tbsSeparator);
    S->SetBounds(Left, 2, 8, 20);
    return S;
  };
  // The display panels of the window: a one-pixel bevel, the default cursor.
  auto Panel = [&](const char* Name, TWinControl* Parent, int Left, int Top, int Width, int Height,
                   int Desim) {
    auto* C = L.Add<TCounter>(Name, Parent);
    C->SetBounds(Left, Top, Width, Height);
    C->SetBevelWidth(1);
    C->SetCursor(crDefault);
    C->SetDesim(Desim);
    // These panels do not save their INI entries automatically.
    C->Ini()->SetAutoSave(false);
    return C;
  };
  ToolButton4 = Separator("ToolButton4", 65);

  Counter1 = Panel("Counter1", ToolBar1, 73, 2, 112, 20, 2);
  Counter1->SetCaption("Counter1");
  Counter1->SetLabelWidth(50);
  Counter1->SetTabOrder(1);
  Counter1->SetAccessibleName("Counter 1 reading");

  Counter1Speed = Panel("Counter1Speed", ToolBar1, 185, 2, 77, 20, 2);
  Counter1Speed->SetCaption("0.00");
  Counter1Speed->SetValue(5.0);
  Counter1Speed->SetTabOrder(2);
  Counter1Speed->SetAccessibleName("Counter 1 speed");

  ToolButton2 = Separator("ToolButton2", 262);

  ButtonClear = L.Add<TButton>("ButtonClear", ToolBar1);
  ButtonClear->SetCaption("&Clear");
  ButtonClear->SetBounds(270, 2, 48, 20);
  ButtonClear->SetTabOrder(3);
  ButtonClear->SetOnClick([this](TObject* Sender) { ButtonClearClick(Sender); });

  ToolButton3 = Separator("ToolButton3", 318);

  kParamMult = L.Add<TkParam>("kParamMult", ToolBar1);
  kParamMult->SetBounds(326, 2, 110, 20);
  kParamMult->SetCaption("Multiplier");
  kParamMult->SetHint(MultiplierHint);
  kParamMult->SetCursor(crDefault);
  kParamMult->SetDesim(MultiplierDecimals);
  kParamMult->SetValue(DefaultMultiplier);
  kParamMult->SetLabelWidth(45);
  kParamMult->SetMinValue(-100000);
  kParamMult->SetMaxValue(100000);
  // Saved by hand instead: kParamMultAfterSet stores each value the keypad sets, and FormDestroy
  // stores it again only if it changed.
  kParamMult->Ini()->SetAutoSave(false);
  kParamMult->Ini()->SetGenName("Param");
  kParamMult->SetTabOrder(4);
  // The calibration is reached from the keyboard too, between Clear and Swap.
  kParamMult->SetTabStop(true);
  kParamMult->SetOnClick([this](TObject* Sender) { kParamMultClick(Sender); });
  kParamMult->AfterSet = [this](TObject* Sender, double& Val) {
    return kParamMultAfterSet(Sender, Val);
  };

  CBSwapEncoder = L.Add<TkCheckBox>("CBSwapEncoder", ToolBar1);
  CBSwapEncoder->SetCaption("Swap");
  CBSwapEncoder->SetHint("Swap encoder direction");
  CBSwapEncoder->SetBounds(436, 2, 65, 20);
  CBSwapEncoder->SetAlignment(taLeftJustify);
  // Checked at start, as TCounterSettings' Swap is true when nothing is stored.
  CBSwapEncoder->SetState(cbChecked);
  CBSwapEncoder->Ini()->SetAutoSave(true);
  CBSwapEncoder->SetTabOrder(5);
  CBSwapEncoder->SetOnClick([this](TObject* Sender) { CBSwapEncoderClick(Sender); });

  ToolButton1 = Separator("ToolButton1", 501);

  // Tab orders count from 1 again here, under the form, apart from the toolbar's own order from 0
  // to 5.
  ButtonReset = L.Add<TButton>("ButtonReset", this);
  ButtonReset->SetCaption("&Reset");
  ButtonReset->SetBounds(64, 72, 137, 49);
  ButtonReset->SetDefault(true);
  ButtonReset->SetTabOrder(1);
  ButtonReset->SetOnClick([this](TObject* Sender) { ButtonResetClick(Sender); });

  CBUpdate = L.Add<TkCheckBox>("CBUpdate", this);
  CBUpdate->SetCaption("&Update");
  CBUpdate->SetBounds(240, 80, 137, 33);
  CBUpdate->Ini()->SetAutoSave(true);
  CBUpdate->SetTabOrder(2);
  CBUpdate->SetOnClick([this](TObject* Sender) { CBUpdateClick(Sender); });

  ButtonCreateDriver = L.Add<TButton>("ButtonCreateDriver", this);
  ButtonCreateDriver->SetCaption("Create &Driver");
  ButtonCreateDriver->SetBounds(416, 72, 113, 49);
  ButtonCreateDriver->SetTabOrder(3);
  ButtonCreateDriver->SetOnClick([this](TObject* Sender) { ButtonCreateDriverClick(Sender); });

  // The raw count's labels show bare numbers, so their names say what each one is.
  auto Label = [&](const char* Name, const char* Caption, int Left, int Height,
                   TAlignment Alignment, const char* AccessibleName) {
    auto* Lb = L.Add<TLabel>(Name, this);
    Lb->SetCaption(Caption);
    Lb->SetAlignment(Alignment);
    Lb->SetAutoSize(false);
    Lb->SetBounds(Left, 136, 65, Height);
    Lb->SetAccessibleName(AccessibleName);
    return Lb;
  };
  CountPhys = Label("CountPhys", "CountPhys", 56, 25, taLeftJustify, "Raw count, hexadecimal");

  CounterPhys = Panel("CounterPhys", this, 152, 128, 89, 25, 0);
  CounterPhys->SetCaption("Phys");
  CounterPhys->SetTabOrder(4);
  CounterPhys->SetAccessibleName("Raw count");

  L1 = Label("L1", "0", 280, 17, taRightJustify, "Raw count before the last jump");
  l2 = Label("l2", "0", 360, 17, taRightJustify, "Raw count after the last jump");
  l3 = Label("l3", "0", 440, 17, taRightJustify, "Size of the last jump");

  Timer1 = L.Add<TTimer>("Timer1");
  // Off until the window shows; FormShow and FormHide switch it.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(500);
  Timer1->OnTimer = [this](TObject* Sender) { Timer1Timer(Sender); };

  Timer2 = L.Add<TTimer>("Timer2");
  Timer2->SetInterval(300);
  Timer2->OnTimer = [this](TObject* Sender) { Timer2Timer(Sender); };

  SavePos1 = L.Add<TSavePos>("SavePos1");
  SavePos1->Ini()->SetAutoSave(true);
  SavePos1->Ini()->SetIniSection("Pos");

  // The trend and the jumps' log: beside the layout, which they leave as it is.
  PopupCounter = L.Add<TPopupMenu>("PopupCounter");
  PopupCounter->Add("&Trend...", "Ctrl+T", [this](TObject*) { OpenTrend(); });
  PopupCounter->Add("&Jumps...", "Ctrl+J", [this](TObject*) { OpenJumps(); });
  // The menu is attached to the three reading panels and the four raw-count labels.
  for (TControl* C : std::initializer_list<TControl*>{Counter1, Counter1Speed, CounterPhys,
                                                      CountPhys, L1, l2, l3})
    PopupCounter->AttachTo(C);

  L.Finish();
}

bool TFormCounterTest::DriverCreated() {
  return !ButtonCreateDriver->Visible();
}

void TFormCounterTest::SetDriverCreated(bool Value) {
  ButtonCreateDriver->SetVisible(!Value);
}

void TFormCounterTest::StartDriver() {
  if (DriverCreated())
    return;
  CreateDriver(0);
  // A missing card throws before SetDriverCreated, so Create Driver stays shown and a later press
  // tries again.
  if (!IsCardOK())
    throw Exception("IO-card not loaded!");
  // The stand-in for a multiplier of 0 is shown at once and stored with the next save.
  if (kParamMult->Value() == 0.0)
    kParamMult->SetValue(ZeroMultiplierStandIn);
  SetUpCounters(kParamMult->Value(), CBSwapEncoder->Checked());
  SetDriverCreated(true);
}

void TFormCounterTest::ApplySwap() {
  ApplyCounterDirection(CBSwapEncoder->Checked());
}

void TFormCounterTest::FormCreate(TObject*) {
  StartDriver();
}

void TFormCounterTest::FormShow(TObject*) {
  Timer1->SetEnabled(true);
}

void TFormCounterTest::FormHide(TObject*) {
  Timer1->SetEnabled(false);
}

// Only a Multiplier this instance changed (the start-up correction of 0 included): a second
// instance must not revert a calibration made in the first.
void TFormCounterTest::FormDestroy(TObject*) {
  kParamMult->Ini()->SaveIfChanged();
}

void TFormCounterTest::Timer1Timer(TObject*) {
  // Scaled readings only once the driver is started and Update is checked; otherwise the panels
  // keep their last values.
  if (!DriverCreated() || !CBUpdate->Checked())
    return;
  Counter1->SetValue(ReadCounter(1));
  Counter1Speed->SetValue(ReadCntSpeed(1));
}

// The difference of two raw counts wraps in 32 bits: from -16 to 16 is a change of 32.
void TFormCounterTest::Timer2Timer(TObject*) {
  const int32_t Raw = ReadCounterPhysValue(1);
  CountPhys->SetCaption(PhysText(Raw));
  CounterPhys->SetValue(Raw);
  if (IsRawJump(FLastPhys, Raw)) {
    L1->SetCaption(PhysText(FLastPhys));
    l2->SetCaption(PhysText(Raw));
    l3->SetCaption(PhysText(static_cast<int32_t>(RawChange(FLastPhys, Raw))));
    // The first tick compares with the initial 0, so its jump fills the labels but is left out of
    // FJumps; later jumps are logged and an open jumps window is told.
    if (FRawTicked) {
      FJumps.Add({WallClockMs(), FLastPhys, Raw});
      if (FJumpsWindow)
        FJumpsWindow->LogChanged();
    }
  }
  // Set after the check, so only the first tick's jump goes unlogged.
  FRawTicked = true;
  FLastPhys = Raw;
}

void TFormCounterTest::ButtonCloseClick(TObject*) {
  Close();
}

// A reload of the card's chips, then both counters and the I/O back on and counter 1 at zero.
void TFormCounterTest::ButtonClearClick(TObject*) {
  // Cancel leaves the card as it is.
  if (MessageDlg("Sure to clear counter!", mtWarning, mbOKCancel, 0, this) != mrOk)
    return;
  LoadZelkIoCardChips(-1, 0, 0);
  EnableCounter(1, DrvTrue);
  EnableCounter(2, DrvTrue);
  EnableIO(DrvTrue);
  // Only counter 1 is zeroed; counter 2 is not set here.
  SetCounter(1, 0.0);
}

void TFormCounterTest::ButtonResetClick(TObject*) {
  // Zeroes counter 1 at once, without Clear's question or reload.
  SetCounter(1, 0.0);
}

void TFormCounterTest::ButtonCreateDriverClick(TObject*) {
  StartDriver();
}

// Without a started driver there is nothing to update: the box will not stay checked.
void TFormCounterTest::CBUpdateClick(TObject*) {
  if (!DriverCreated())
    CBUpdate->SetChecked(false);
}

void TFormCounterTest::CBSwapEncoderClick(TObject*) {
  // The direction changes at once, the relative readings carried across.
  ApplySwap();
}

// The driver gets the Multiplier after the keypad, whether the operator accepted or cancelled,
// and also when the value could not be saved: the counter must count with the factor shown.
void TFormCounterTest::kParamMultClick(TObject*) {
  auto Send = [this] {
    const double V = kParamMult->Value();
    SetCounterMultiplier(1, V);
    SetCntSpeedMultiplier(1, V);
  };
  try {
    kParamMult->AskValue();
  } catch (...) {
    Send();
    // Rethrown after the send, so the failure still reaches the caller.
    throw;
  }
  Send();
}

void TFormCounterTest::OpenTrend() {
  // Made once with this form as owner and host; TrendClosed clears FTrend, so a closed trend is
  // made anew on the next open.
  if (!FTrend)
    FTrend = OpenTrendWindow(this, this);
  FTrend->Show();
  FTrend->BringToFront();
}

void TFormCounterTest::OpenJumps() {
  if (!FJumpsWindow) {
    FJumpsWindow = new TFormJumps(this, &FJumps);
    FJumpsWindow->AfterConstruction();
    // The window shows FJumps through the pointer it was given; OnGone clears FJumpsWindow, so
    // Timer2Timer stops telling it and the next open makes a new one.
    FJumpsWindow->OnGone = [this] { FJumpsWindow = nullptr; };
  }
  FJumpsWindow->Show();
  FJumpsWindow->BringToFront();
}

bool TFormCounterTest::kParamMultAfterSet(TObject*, double&) {
  // Each value the keypad sets is stored at once; Val is left as it came.
  kParamMult->Ini()->SaveValue();
  return true;
}

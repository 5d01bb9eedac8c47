// A form that shows every control and panel look the framework offers, for checking them by eye.
// With --screenshot FILE it saves a picture of itself once shown and quits.

#include "application.h"
#include "comctrls.h"
#include "extctrls.h"
#include "formloader.h"
#include "spin.h"
#include "stdctrls.h"

#include <QApplication>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

// Builds a font with every field the demo varies; the colour is the ordinary window text colour
// unless one is given.
TFont MakeFont(const char* Name, int Height, TFontStyles Style, TColor Color = clWindowText) {
  TFont F;
  F.Name = Name;
  F.Height = Height;
  F.Style = Style;
  F.Color = Color;
  return F;
}

class TFormDemo : public TForm {
public:
  // Every control is made through the loader L under its own name and a parent, and L.Finish()
  // comes after the last of them.
  explicit TFormDemo(TComponent* AOwner) : TForm(AOwner) {
    TFormLoader L(this, "FormDemo");
    SetCaption("Component framework demo");
    SetBounds(0, 0, 720, 470);
    SetPosition(poScreenCenter);

    // The same tool bar arrangement as the main window's: a lowered strip with a row of
    // commands and gaps.
    auto* PanelTop = L.Add<TPanel>("PanelTop", this);
    // The strip is 28 pixels high, which leaves room for the 20-pixel buttons of the tool bar that
    // fills it.
    PanelTop->SetAlign(alTop);
    PanelTop->SetHeight(28);
    PanelTop->SetBevelInner(bvLowered);
    auto* Bar = L.Add<TToolBar>("ToolBar1", PanelTop);
    Bar->SetAlign(alClient);
    Bar->SetButtonHeight(20);
    Bar->SetButtonWidth(30);
    auto* ButtonClose = L.Add<TButton>("ButtonClose", Bar);
    ButtonClose->SetCaption("&Close");
    ButtonClose->SetBounds(0, 2, 65, 20);
    ButtonClose->SetOnClick([this](TObject*) { Close(); });
    // Each separator is an 8-pixel tool button, so the commands stand apart as in the main window.
    AddSeparator(L, Bar, "ToolButton1");
    auto* ButtonClear = L.Add<TButton>("ButtonClear", Bar);
    ButtonClear->SetCaption("C&lear");
    ButtonClear->SetBounds(0, 2, 48, 20);
    // Resets the spin count and its label; it only runs on a click, so FSpinLabel is set by then.
    ButtonClear->SetOnClick([this](TObject*) { SetSpin(0); });
    AddSeparator(L, Bar, "ToolButton2");
    auto* CheckSwap = L.Add<TCheckBox>("CheckSwap", Bar);
    CheckSwap->SetCaption("Swap");
    CheckSwap->SetAlignment(taLeftJustify);
    CheckSwap->SetBounds(0, 2, 65, 20);
    CheckSwap->SetChecked(true);
    AddSeparator(L, Bar, "ToolButton3");

    // AddAligned sets a height only for a positive size, so the client panel's 0 leaves its size
    // wholly to its alignment.
    AddAligned(L, "PanelBottom", alBottom, 24, clBtnFace)->SetBevelOuter(bvLowered);
    AddAligned(L, "PanelLeft", alLeft, 80, 0xFF8080);
    AddAligned(L, "PanelRight", alRight, 80, clLime);
    auto* Work = AddAligned(L, "PanelClient", alClient, 0, clBtnFace);

    // The client panel's own caption shows in the band between these two.
    auto* Bevels = L.Add<TPanel>("PanelBevels", Work);
    // At 150 pixels it holds the legend and three rows of bevels: rows start at 26, 66 and 106,
    // each 34 high, so the last ends at 140.
    Bevels->SetAlign(alTop);
    Bevels->SetHeight(150);
    Bevels->SetBevelOuter(bvNone);
    Bevels->SetParentColor(true);
    auto* Legend = L.Add<TLabel>("LabelLegend", Bevels);
    Legend->SetCaption("Outer / inner bevel:  R raised,  L lowered,  - none");
    Legend->SetLeft(8);
    Legend->SetTop(6);
    struct Combo {
      TPanelBevel Outer, Inner;
      const char* Caption;
    };
    // Seven outer and inner pairs, one per column; the inner loop's bound of 7 and the outer
    // loop's bound of 3 match these arrays' sizes.
    static const Combo Combos[] = {{bvRaised, bvNone, "R / -"},    {bvLowered, bvNone, "L / -"},
                                   {bvRaised, bvRaised, "R / R"},  {bvRaised, bvLowered, "R / L"},
                                   {bvLowered, bvRaised, "L / R"}, {bvLowered, bvLowered, "L / L"},
                                   {bvNone, bvLowered, "- / L"}};
    static const int Widths[] = {1, 2, 4};
    static const TColor RowColors[] = {clBtnFace, clSilver, 0x80FFFF};
    for (int Row = 0; Row < 3; ++Row) {
      const std::string W = std::to_string(Widths[Row]);
      const int Y = 26 + Row * 40;
      // Names are built from the width and column, such as LabelWidth2 and Bevel4_6, so every
      // control in the grid has its own name.
      auto* RowLabel = L.Add<TLabel>("LabelWidth" + W, Bevels);
      RowLabel->SetCaption("Width " + W);
      RowLabel->SetBounds(8, Y + 9, 48, 17);
      for (int Col = 0; Col < 7; ++Col) {
        auto* P = L.Add<TPanel>("Bevel" + W + "_" + std::to_string(Col), Bevels);
        // Columns start 70 pixels apart at x 60, each 64 wide, so column 6 spans 480 to 544, clear
        // of the row labels that end at 56.
        P->SetBounds(60 + Col * 70, Y, 64, 34);
        P->SetBevelOuter(Combos[Col].Outer);
        P->SetBevelInner(Combos[Col].Inner);
        P->SetBevelWidth(Widths[Row]);
        P->SetColor(RowColors[Row]);
        P->SetCaption(Combos[Col].Caption);
      }
    }

    auto* Controls = L.Add<TPanel>("PanelControls", Work);
    // Docked to the bottom of the client panel, below the 150-pixel bevel panel at its top; the
    // client panel's caption shows in whatever height is left between them.
    Controls->SetAlign(alBottom);
    Controls->SetHeight(176);
    Controls->SetBevelOuter(bvNone);
    Controls->SetParentColor(true);

    // A counter's value area: pale yellow, deep lowered inner bevel, number to the right.
    auto* Value = L.Add<TPanel>("PanelValue", Controls);
    Value->SetBounds(8, 8, 150, 40);
    Value->SetColor(0x80FFFF);
    Value->SetBevelInner(bvLowered);
    Value->SetBevelWidth(4);
    Value->SetAlignment(taRightJustify);
    Value->SetFont(MakeFont("Arial", -19, fsBold));
    Value->SetCaption("1,234.50");

    // White backgrounds show where the labels' boxes end.
    auto* LabelLeft = L.Add<TLabel>("LabelLeft", Controls);
    // With AutoSize off the box keeps its 150-pixel width, so the white shows how each alignment
    // places the text in it.
    LabelLeft->SetAutoSize(false);
    LabelLeft->SetBounds(8, 56, 150, 17);
    LabelLeft->SetColor(clWhite);
    LabelLeft->SetCaption("Left-aligned label");
    auto* LabelRight = L.Add<TLabel>("LabelRight", Controls);
    LabelRight->SetAutoSize(false);
    LabelRight->SetBounds(8, 76, 150, 17);
    LabelRight->SetColor(clWhite);
    LabelRight->SetAlignment(taRightJustify);
    LabelRight->SetCaption("Right-aligned label");

    auto* CheckLeft = L.Add<TCheckBox>("CheckLeft", Controls);
    CheckLeft->SetBounds(8, 100, 150, 17);
    CheckLeft->SetAlignment(taLeftJustify);
    CheckLeft->SetCaption("Text left of the box");
    CheckLeft->SetChecked(true);
    auto* CheckGrey = L.Add<TCheckBox>("CheckGrey", Controls);
    CheckGrey->SetBounds(8, 122, 150, 17);
    // The third, greyed state is allowed first and then set, so the box shows neither checked nor
    // unchecked.
    CheckGrey->SetAllowGrayed(true);
    CheckGrey->SetState(cbGrayed);
    CheckGrey->SetCaption("Greyed check box");
    auto* Radio = L.Add<TRadioButton>("RadioRed", Controls);
    Radio->SetBounds(8, 144, 150, 17);
    // Style 0 is no bold or italic; only the red colour and the smaller font set this control
    // apart.
    Radio->SetFont(MakeFont("MS Sans Serif", -11, 0, clRed));
    Radio->SetCaption("Red radio button");
    Radio->SetChecked(true);

    auto* Edit = L.Add<TEdit>("EditShow", Controls);
    Edit->SetBounds(176, 8, 190, 24);
    Edit->SetReadOnly(true);
    Edit->SetFont(MakeFont("Arial", -13, fsBold));
    Edit->SetText("Read-only, part selected");
    // Keeping the selection shown while unfocused lets the first 9 characters, "Read-only", stay
    // marked.
    Edit->SetHideSelection(false);
    Edit->SetSelStart(0);
    Edit->SetSelLength(9);

    auto* Group = L.Add<TGroupBox>("GroupSpin", Controls);
    Group->SetBounds(176, 44, 190, 112);
    Group->SetCaption("Group box");
    auto* Spin = L.Add<TSpinButton>("SpinCount", Group);
    Spin->SetBounds(16, 28, 20, 30);
    // The count has no bounds: it goes below zero, and each step sets the label again through
    // SetSpin.
    Spin->OnUpClick = [this](TObject*) { SetSpin(FSpin + 1); };
    Spin->OnDownClick = [this](TObject*) { SetSpin(FSpin - 1); };
    FSpinLabel = L.Add<TLabel>("LabelSpin", Group);
    FSpinLabel->SetBounds(48, 36, 120, 17);
    auto* Hint = L.Add<TLabel>("LabelSpinHint", Group);
    Hint->SetBounds(16, 72, 160, 17);
    Hint->SetCaption("Arrows count up and down");

    auto* ButtonOk = L.Add<TButton>("ButtonOk", Controls);
    ButtonOk->SetBounds(384, 8, 75, 25);
    ButtonOk->SetCaption("OK");
    ButtonOk->SetDefault(true);
    ButtonOk->SetOnClick([this](TObject*) { Close(); });
    L.Finish();
    // Only now, with FSpinLabel made, can the label get its first caption; SetSpin uses the
    // pointer without a check.
    SetSpin(0);
    SetActiveControl(Edit);
  }

private:
  static void AddSeparator(TFormLoader& L, TToolBar* Bar, const std::string& Name) {
    auto* Sep = L.Add<TToolButton>(Name, Bar);
    Sep->SetStyle(tbsSeparator);
    Sep->SetWidth(8);
  }

  // Left and right panels take Size as a width, the others as a height where it is positive; the
  // caption is the alignment's name.
  TPanel* AddAligned(TFormLoader& L, const std::string& Name, TAlign Align, int Size,
                     TColor Color) {
    static const char* const AlignNames[] = {"alNone", "alTop",   "alBottom",
                                             "alLeft", "alRight", "alClient"};
    auto* P = L.Add<TPanel>(Name, this);
    if (Align == alLeft || Align == alRight)
      P->SetWidth(Size);
    else if (Size > 0)
      P->SetHeight(Size);
    P->SetAlign(Align);
    P->SetColor(Color);
    // AlignNames is indexed by the enum's value, so this holds only for TAlign values 0 to 5 in
    // this order.
    P->SetCaption(AlignNames[Align]);
    return P;
  }

  void SetSpin(int Value) {
    FSpin = Value;
    FSpinLabel->SetCaption("Spin: " + std::to_string(Value));
  }

  // Null until the constructor makes the label.
  TLabel* FSpinLabel = nullptr;
  int FSpin = 0;
};

} // namespace

int main(int argc, char** argv) {
  QApplication QtApp(argc, argv);
  QString ShotFile;
  const QStringList Args = QtApp.arguments();
  // Accepts only --screenshot FILE; a bare --screenshot, or any other argument, prints the usage
  // and exits with 2. A second --screenshot replaces the first file.
  for (qsizetype I = 1; I < Args.size(); ++I) {
    if (Args[I] == QLatin1String("--screenshot") && I + 1 < Args.size()) {
      ShotFile = Args[++I];
    } else {
      std::fprintf(stderr, "usage: platform_demo [--screenshot FILE]\n");
      return 2;
    }
  }

  TApplication App;
  Application->Initialize();
  Application->Title = "platform_demo";
  TFormDemo* Form = nullptr;
  // Form is used below, so CreateForm must have set it.
  Application->CreateForm(Form);

  // The lambdas below capture it, ShotFile and Form by reference; they stay valid since these are
  // main's locals and Run comes back before main ends.
  bool ShotFailed = false;
  if (!ShotFile.isEmpty()) {
    // Waits for the window system to map and lay out the form before taking the picture.
    Form->OnShow = [&](TObject*) {
      QTimer::singleShot(300, Form->Widget(), [&] {
        // The picture is of the form's widget; a failed save is reported and gives exit status 1.
        ShotFailed = !Form->Widget()->grab().save(ShotFile);
        if (ShotFailed)
          std::fprintf(stderr, "cannot save %s\n", ShotFile.toLocal8Bit().constData());
        // Closes the form whether or not the save worked.
        Form->Close();
      });
    };
  }
  Application->Run();
  // 0 when no screenshot was asked for, or when it was saved.
  return ShotFailed ? 1 : 0;
}

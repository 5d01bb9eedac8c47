#pragma once

#include "comctrls.h"
#include "extctrls.h"
#include "forms.h"
#include "jumpform.h"
#include "jumplog.h"
#include "kcomp.h"
#include "kparam.h"
#include "menus.h"
#include "savepos.h"
#include "stdctrls.h"
#include "trendhost.h"

#include <cstdint>
#include <string>

// The utility's one window: it starts the card driver, shows counter 1's scaled reading and
// speed every 500 ms while Update is checked and its raw count every 300 ms, marks jumps of the
// raw count by more than 100, and offers Close, Clear, Reset, Swap, Update, Create Driver and the
// Multiplier, edited on the keypad.
class TFormCounterTest : public TForm, private TTrendHost {
public:
  explicit TFormCounterTest(TComponent* AOwner);

  // The driver counts as started exactly while the Create Driver button is hidden.
  virtual bool DriverCreated();
  virtual void SetDriverCreated(bool Value);

  // Starts the driver and sets up counters 1 and 2; raises "IO-card not loaded!" without a card.
  void StartDriver();
  // Applies the Swap box to counter 1's direction, carrying the relative readings across.
  void ApplySwap();
  // Opens the trend of counter 1 in a window of its own, or raises it where it is open.
  void OpenTrend();
  TForm* Trend() const { return FTrend; }
  // Opens the log of the raw count's jumps in a window of its own, or raises it where it is open.
  void OpenJumps();
  TFormJumps* JumpsWindow() const { return FJumpsWindow; }
  // Every jump the raw-count ticks marked since the start, but the first tick's.
  TJumpLog& Jumps() { return FJumps; }

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void Timer2Timer(TObject* Sender);
  void ButtonCloseClick(TObject* Sender);
  void ButtonClearClick(TObject* Sender);
  void ButtonResetClick(TObject* Sender);
  void ButtonCreateDriverClick(TObject* Sender);
  void CBUpdateClick(TObject* Sender);
  void CBSwapEncoderClick(TObject* Sender);
  void kParamMultClick(TObject* Sender);
  bool kParamMultAfterSet(TObject* Sender, double& val);

  // The raw count the last raw-count tick read.
  int32_t LastPhys() const { return FLastPhys; }

  TPanel* Panel1;
  TToolBar* ToolBar1;
  TButton* ButtonClose;
  TToolButton* ToolButton4;
  TCounter* Counter1;
  TCounter* Counter1Speed;
  TToolButton* ToolButton2;
  TButton* ButtonClear;
  TToolButton* ToolButton3;
  TkParam* kParamMult;
  TkCheckBox* CBSwapEncoder;
  TToolButton* ToolButton1;
  TButton* ButtonReset;
  TkCheckBox* CBUpdate;
  TButton* ButtonCreateDriver;
  TLabel* CountPhys;
  TCounter* CounterPhys;
  TLabel* L1;
  TLabel* l2;
  TLabel* l3;
  TTimer* Timer1;
  TTimer* Timer2;
  TSavePos* SavePos1;
  // "Trend..." (Ctrl+T) and "Jumps..." (Ctrl+J) on the reading, the speed and the raw count's
  // panels.
  TPopupMenu* PopupCounter;

private:
  bool CardRunning() override { return DriverCreated(); }
  void TrendClosed() override { FTrend = nullptr; }

  int32_t FLastPhys = 0;
  // The first raw-count tick compares with 0, which is no movement of the encoder.
  bool FRawTicked = false;
  TJumpLog FJumps{WallClockMs()};
  TForm* FTrend = nullptr;
  TFormJumps* FJumpsWindow = nullptr;
};

extern TFormCounterTest* FormCounterTest;

// A raw count as the window shows it: its 32 bits in upper-case hexadecimal, right-aligned in
// eight characters filled with blanks.
std::string PhysText(int32_t Raw);

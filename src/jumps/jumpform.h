#pragma once

#include "comctrls.h"
#include "dialogs.h"
#include "extctrls.h"
#include "forms.h"
#include "jumplog.h"
#include "savepos.h"
#include "stdctrls.h"

#include <functional>

// The log of the raw count's jumps, for hunting an intermittent fault: every jump kept, newest
// first, in a list a screen reader reads as a table; how many since when, the rate an hour and
// the time since the last; "Clear log" (the window's own count of the raw count is not touched)
// and "Save as CSV...". A window of its own beside the main window, whose place and size are kept
// as the main window's are; closing it frees it, not the log.
class TFormJumps : public TForm {
public:
  // The wall clock, in milliseconds since 1970.
  using TWallClock = std::function<int64_t()>;

  TFormJumps(TComponent* AOwner, TJumpLog* Log, TWallClock Clock = WallClockMs);

  // The log changed (a jump came): the list and the figures follow, the row a reader stands on
  // staying under the reader.
  void LogChanged();
  // The jumps kept, to Path, as JumpCsvText writes them; a failure raises "Unable to write to".
  void SaveCsv(const std::string& Path);

  // How long ago a moment was, as the figures say it: "4 s", "2 min 5 s", "3 h 12 min".
  static std::string Ago(int64_t Ms);

  TPanel* PanelTop;
  TLabel* LabelCount;
  TLabel* LabelLast;
  TButton* ButtonClear;
  TButton* ButtonSave;
  TListView* List;
  TTimer* TimerFigures;
  TSavePos* SavePos1;
  TSaveDialog* SaveDialog;

  // Told when the window goes.
  std::function<void()> OnGone;

private:
  std::string Cell(int Row, int Column) const;
  void ShowFigures();
  void ButtonClearClick();
  void ButtonSaveClick();
  static void Write(const std::string& Path, const std::string& Text);

  TJumpLog* FLog;
  TWallClock FClock;
  // What the list shows of the log.
  uint64_t FShownVersion = 0;
  uint64_t FShownTotal = 0;
  int64_t FShownSince = 0;
};

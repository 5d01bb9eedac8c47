/*
 * Builds the jumps window over a log it does not own, and keeps it in step with that log. The list
 * is virtual: it holds only a row count, and Cell makes each text on demand from the log's
 * newest-first order. LogChanged compares the log's Version, Total and SinceMs with the copies
 * kept from its last call. From that it either shifts new rows in at the top or resets the count.
 * A one-second timer refreshes the figures, and clearing and saving go through the log with the
 * clock given at construction.
 */
#include "jumpform.h"

#include "application.h"
#include "filewrite.h"
#include "formloader.h"
#include "numtext.h"
#include "sysutils.h"

namespace {

const char* const Columns[] = {"Time", "Count before", "Count after", "Difference",
                               "Difference (decimal)"};

std::string Plural(uint64_t N, const std::string& One, const std::string& Many) {
  return std::to_string(N) + " " + (N == 1 ? One : Many);
}

} // namespace

TFormJumps::TFormJumps(TComponent* AOwner, TJumpLog* Log, TWallClock Clock)
    : TForm(AOwner), FLog(Log), FClock(std::move(Clock)) {
  TFormLoader L(this, "FormJumps");
  SetCaption("Jumps of the raw count");
  SetBounds(260, 200, 640, 360);
  SetShowHint(true);
  // Closed, it goes; the log stays with the main window. Escape closes it, as the trend.
  OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
  // Key preview lets the form see Escape before the focused control does; setting Key to 0 keeps
  // the control from getting it as well.
  SetKeyPreview(true);
  OnKeyPress = [this](TObject*, char& Key) {
    if (Key == 27) {
      Key = 0;
      Close();
    }
  };
  // caFree destroys the window on close, so OnGone lets whoever keeps a pointer to it let go.
  OnDestroy = [this](TObject*) {
    if (OnGone)
      OnGone();
  };

  PanelTop = L.Add<TPanel>("PanelTop", this);
  PanelTop->SetAlign(alTop);
  PanelTop->SetHeight(48);
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetTabOrder(1);
  LabelCount = L.Add<TLabel>("LabelCount", PanelTop);
  LabelCount->SetAutoSize(false);
  LabelCount->SetBounds(8, 6, 400, 16);
  LabelLast = L.Add<TLabel>("LabelLast", PanelTop);
  LabelLast->SetAutoSize(false);
  LabelLast->SetBounds(8, 26, 400, 16);
  ButtonClear = L.Add<TButton>("ButtonClear", PanelTop);
  ButtonClear->SetCaption("&Clear log");
  ButtonClear->SetHint("Forget the jumps listed; the counter is not touched");
  ButtonClear->SetBounds(412, 12, 96, 24);
  ButtonClear->SetTabOrder(0);
  ButtonClear->SetOnClick([this](TObject*) { ButtonClearClick(); });
  ButtonSave = L.Add<TButton>("ButtonSave", PanelTop);
  ButtonSave->SetCaption("&Save as CSV...");
  ButtonSave->SetHint("Write the jumps listed to a file");
  ButtonSave->SetBounds(516, 12, 116, 24);
  ButtonSave->SetTabOrder(1);
  ButtonSave->SetOnClick([this](TObject*) { ButtonSaveClick(); });

  List = L.Add<TListView>("List", this);
  List->SetAlign(alClient);
  // The list comes before the top panel in the tab order, so it is reached ahead of the buttons.
  List->SetTabOrder(0);
  List->SetAccessibleName("Jumps, the newest first");
  const int Widths[] = {220, 90, 90, 90, 120};
  for (int C = 0; C < 5; ++C)
    List->AddColumn(Columns[C], Widths[C], C == 0 ? taLeftJustify : taRightJustify);
  // The list asks for each cell it shows and stores no texts of its own.
  List->OnData = [this](int Row, int Column) { return Cell(Row, Column); };

  TimerFigures = L.Add<TTimer>("TimerFigures");
  // Once a second, so the rate and the time since the last jump move on even when no jump comes.
  TimerFigures->SetInterval(1000);
  TimerFigures->OnTimer = [this](TObject*) { ShowFigures(); };

  SavePos1 = L.Add<TSavePos>("SavePos1");
  SaveDialog = L.Add<TSaveDialog>("SaveDialog");
  SaveDialog->Title = "Save as CSV";
  SaveDialog->Filter = "CSV files (*.csv);;All files (*)";
  L.Finish();

  // LogChanged runs last, after Finish, so List exists when it is given the log's count.
  SetActiveControl(List);
  LogChanged();
}

std::string TFormJumps::Cell(int Row, int Column) const {
  // A row outside the log gives an empty cell.
  if (Row < 0 || std::size_t(Row) >= FLog->Size())
    return "";
  const TJump& J = FLog->Newest(std::size_t(Row));
  switch (Column) {
  case 0:
    return IsoLocalTime(J.WallMs);
  case 1:
    return JumpHex(J.Before);
  case 2:
    return JumpHex(J.After);
  case 3:
    // Only the difference's low 32 bits go to hexadecimal, so a negative difference shows as its
    // two's complement; the decimal column carries the sign.
    return JumpHex(static_cast<int32_t>(J.Difference()));
  default:
    return JumpDecimal(J.Difference());
  }
}

// New jumps go in at the top and the oldest out at the end, so that the row a reader stands on
// stays under the reader; after a Clear, or more new jumps than the log holds, the list starts
// again.
void TFormJumps::LogChanged() {
  if (FLog->Version() != FShownVersion) {
    const uint64_t New = FLog->Total() - FShownTotal;
    // A changed SinceMs or a smaller Total is what Clear leaves. More new jumps than the log holds
    // leave no shown row standing. In each case the list simply takes the log's size.
    if (FLog->SinceMs() != FShownSince || FLog->Total() < FShownTotal || New > FLog->Size()) {
      List->SetItemCount(int(FLog->Size()));
    } else {
      // The rows pushed off the end are the shown ones plus the new ones, less what the log now
      // holds. With 10 shown, 2 new and Size 12, none drop; with 100000 shown at a bound of
      // 100000, 3 new drop 3.
      const int Dropped = List->ItemCount() + int(New) - int(FLog->Size());
      List->InsertAtTop(int(New), Dropped);
    }
    FShownVersion = FLog->Version();
    FShownTotal = FLog->Total();
    FShownSince = FLog->SinceMs();
  }
  ShowFigures();
}

void TFormJumps::ShowFigures() {
  // One reading of the clock serves both the rate and the time since the last jump, so the two
  // agree.
  const int64_t Now = FClock();
  std::string Count = Plural(FLog->Total(), "jump", "jumps") + " since " +
                      IsoLocalTime(FLog->SinceMs()) + ", " + FormatDesim(1, FLog->PerHour(Now)) +
                      " an hour";
  if (FLog->Dropped() == 1)
    Count += "; the oldest is no longer listed";
  else if (FLog->Dropped() > 1)
    Count += "; the oldest " + std::to_string(FLog->Dropped()) + " are no longer listed";
  LabelCount->SetCaption(Count);
  const std::optional<int64_t> Last = FLog->LastMs();
  LabelLast->SetCaption(Last ? "The last " + Ago(Now - *Last) + " ago" : "No jump yet");
}

std::string TFormJumps::Ago(int64_t Ms) {
  // A clock that went back gives 0 s, not a negative time. Seconds are cut, not rounded: 125400 ms
  // gives 125 s, "2 min 5 s".
  const int64_t S = std::max<int64_t>(Ms, 0) / 1000;
  if (S < 60)
    return std::to_string(S) + " s";
  if (S < 3600)
    return std::to_string(S / 60) + " min " + std::to_string(S % 60) + " s";
  return std::to_string(S / 3600) + " h " + std::to_string(S % 3600 / 60) + " min";
}

void TFormJumps::ButtonClearClick() {
  // An empty log is cleared without asking, which still restarts its count from now.
  if (FLog->Size() > 0 &&
      MessageDlg("Sure to clear the log of " + Plural(FLog->Size(), "jump", "jumps") + "?",
                 mtWarning, mbOKCancel, 0, this) != mrOk)
    return;
  FLog->Clear(FClock());
  LogChanged();
}

void TFormJumps::SaveCsv(const std::string& Path) {
  Write(Path, JumpCsvText(*FLog));
}

void TFormJumps::Write(const std::string& Path, const std::string& Text) {
  // WriteWhole gives an empty reason on success; any other reason becomes the exception the caller
  // sees.
  const std::string Why = WriteWhole(Path, Text);
  if (!Why.empty())
    throw Exception("Unable to write to " + Path + ": " + Why);
}

// What is written is the log at the click: jumps go on coming while the operator chooses the
// file.
void TFormJumps::ButtonSaveClick() {
  const std::string Text = JumpCsvText(*FLog);
  // The suggested name is set again on each click, whatever was chosen last time.
  SaveDialog->FileName = "jumps.csv";
  if (SaveDialog->Execute())
    Write(SaveDialog->FileName, Text);
}

#pragma once

#include "dialogs.h"
#include "extctrls.h"
#include "forms.h"
#include "savepos.h"
#include "stdctrls.h"
#include "trendbuffer.h"
#include "trendhost.h"

#include <functional>
#include <optional>
#include <vector>

class QCustomPlot;
class QCPGraph;
class QCPItemText;

// The plot: a control around QCustomPlot's widget.
class TTrendPlot : public TControl {
public:
  explicit TTrendPlot(TComponent* AOwner);
  QCustomPlot* Plot() const;
  // The jumps' lines: one impulse per jump at its time.
  QCPGraph* JumpGraph() const;
};

// Counter 1's reading and speed against time over the last 10, 30, 60 or 300 s: sampled at 20 Hz
// while the window is open, redrawn at a rate of its own, each jump of the raw count marked with
// its size, with the current value, minimum, maximum and peak-to-peak of the span, its count of
// jumps, autoscale and pause, and an export of the span as CSV. Its place and size are kept as
// the main window's are, its span in a section of its own; closing it frees it, and with it its
// timers and its samples.
class TFormTrend : public TForm {
public:
  // Seconds on a clock that only goes forward.
  using TClock = std::function<double()>;
  static double SteadySeconds();
  // The wall clock, in milliseconds since 1970, which dates the samples.
  using TWallClock = std::function<int64_t()>;

  TFormTrend(TComponent* AOwner, TTrendHost* Host, TClock Clock = SteadySeconds,
             TWallClock WallClock = WallClockMs);

  static constexpr int SampleInterval = 50; // ms
  static constexpr int MaxSpan = 300;       // s
  // The picture's rate: 10 Hz, less over the longest span, where half a second is a pixel of the
  // plot and a faster redraw would move nothing.
  static int RedrawInterval(int Span) { return Span > 60 ? 400 : 100; }

  // The span shown, in seconds; a change is kept in the INI file.
  int Span() const { return FSpan; }
  void SetSpan(int Seconds);

  // One tick of the sampler: a sample of counter 1, or, while the card is not there, a note
  // that it is not and a gap in the lines.
  void Sample();
  // One tick of the picture: the plot, the jump marks and the figures of the span, unless paused.
  void Redraw();
  // The samples of the span shown, to Path.
  void SaveCsv(const std::string& Path);

  // What the picture shows: the samples of its span alone, the span and its end, and the wall
  // clock's time of its first sample (of the opening, when it has none).
  struct TPicture {
    TTrendBuffer Samples;
    int Span;
    double End;
    int64_t StartMs;
  };
  TPicture Picture() const;

  const TTrendBuffer& Buffer() const { return FBuffer; }
  // The end of the span shown: the newest sample at the last redraw.
  double ShownEnd() const { return FShownEnd; }

  TPanel* PanelTop;
  TRadioButton* RadioSpan[4];
  TCheckBox* CBPause;
  TCheckBox* CBAutoscale;
  TButton* ButtonSave;
  TLabel* LabelNoCard;
  TPanel* PanelFigures;
  TLabel* Headers[5];
  TLabel* RowNames[2];
  // Reading and speed: current, minimum, maximum, peak-to-peak.
  TLabel* Figures[2][4];
  TLabel* JumpCount;
  TTrendPlot* Plot;
  TTimer* TimerSample;
  TTimer* TimerRedraw;
  TSavePos* SavePos1;
  TSaveDialog* SaveDialog;

private:
  // Brings the picture up to date, paused or not; the plot is drawn again where Whole, or where
  // something it shows would move by a pixel or more.
  void Draw(bool Whole);
  // The graphs hold the samples of the span: those that came since the last draw appended,
  // those that left it dropped; Whole, all set anew from the samples shown.
  void FillGraphs(bool Whole);
  void ButtonSaveClick();
  static void Write(const std::string& Path, const TPicture& P);
  // The reading's and the speed's figures of the span, and its count of jumps.
  void ShowFigures(const TTrendStats (&Stats)[2], std::size_t Jumps);
  // The sizes of the jumps numbered First to before Last of the buffer shown.
  void MarkJumps(uint64_t First, uint64_t Last);

  // The samples the picture is drawn from: those sampled, or while paused the copy taken then,
  // which sampling round the ring cannot take from.
  const TTrendBuffer& Shown() const { return FFrozen ? *FFrozen : FBuffer; }

  TTrendHost* FHost;
  TClock FClock;
  TWallClock FWallClock;
  TTrendBuffer FBuffer;
  std::optional<TTrendBuffer> FFrozen;
  int FSpan = 60;
  double FShownEnd = 0;
  // The sampling clock and the wall clock when the window opened.
  double FOpenedAt = 0;
  int64_t FOpenedAtMs = 0;
  // A tick found no card since the last sample.
  bool FMissed = false;
  // The labels that write the jumps' sizes, as many as have yet been needed at once.
  std::vector<QCPItemText*> FJumpLabels;
  // The figures of the span ending at the newest sample, kept as samples come and go.
  TTrendSpan FFollowed{double(FSpan)};
  // The graphs hold the sampled samples (not a paused copy) up to these numbers, kept up to date
  // sample by sample.
  bool FGraphsFollow = false;
  uint64_t FGraphedTo = 0, FJumpsGraphedTo = 0;
  // What the plot showed when it was last drawn.
  struct TDrawn {
    double End = 0, Width = 0;
    double Ranges[2][2] = {}; // the reading's and the speed's axis, lower and upper
    uint64_t FirstJump = 0, JumpsEnd = 0;
  } FDrawn;
};

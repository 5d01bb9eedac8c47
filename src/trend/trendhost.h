#pragma once

class TComponent;
class TForm;

// What the trend window needs of the window that opens it.
class TTrendHost {
public:
  // Whether the card's driver runs: without it there is nothing to sample.
  virtual bool CardRunning() = 0;
  // The trend window is going.
  virtual void TrendClosed() = 0;

protected:
  ~TTrendHost() = default;
};

// The trend plug-in's one entry: makes the trend window, owned by Owner and reporting to Host.
using TTrendOpen = TForm* (*)(TComponent* Owner, TTrendHost* Host);
inline constexpr const char* TrendOpenName = "CountertestTrendOpen";
// Its version, which must be the program's own.
using TTrendVersion = const char* (*)();
inline constexpr const char* TrendVersionName = "CountertestTrendVersion";
inline constexpr const char* TrendVersion = COUNTERTEST_VERSION;
// The plug-in, in the program's own library folder.
inline constexpr const char* TrendLibraryName = "libcountertest-trend.so";

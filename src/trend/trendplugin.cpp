// The trend plug-in's one export. The framework it builds on is the program's own.

#include "trendform.h"

extern "C" __attribute__((visibility("default"))) const char* CountertestTrendVersion() {
  return TrendVersion;
}

extern "C" __attribute__((visibility("default"))) TForm* CountertestTrendOpen(TComponent* Owner,
                                                                              TTrendHost* Host) {
  auto* F = new TFormTrend(Owner, Host);
  F->AfterConstruction();
  return F;
}

// The trend plug-in is loaded only by an absolute path and only when it is of the program's own
// version: one left over from another version would read the program's objects wrongly.
#include "sysutils.h"
#include "trendloader.h"

#include <gtest/gtest.h>

namespace {

std::string Refusal(const std::string& Path) {
  try {
    LoadTrendPlugin(Path);
  } catch (const Exception& E) {
    return E.Message;
  }
  return "loaded";
}

TEST(TrendLoader, APluginOfAnotherVersionOrPlaceIsRefusedWithTheReason) {
  const std::string Cannot = "The trend view cannot be loaded: ";
  const std::string Ours = std::string(", the program of version ") + TrendVersion;
  const struct {
    std::string Path, Said;
  } Cases[] = {
      {"libcountertest-trend.so", Cannot + "libcountertest-trend.so is not an absolute path"},
      {"lib/libcountertest-trend.so",
       Cannot + "lib/libcountertest-trend.so is not an absolute path"},
      {"/nonexistent/libcountertest-trend.so",
       Cannot + "/nonexistent/libcountertest-trend.so: cannot open shared object file"},
      {FOREIGN_TREND, Cannot + FOREIGN_TREND + " is of version 0.9.0" + Ours},
      {LACKING_LIBRARY, Cannot + LACKING_LIBRARY + " is of no known version" + Ours},
  };
  for (const auto& C : Cases)
    EXPECT_TRUE(Refusal(C.Path).starts_with(C.Said)) << Refusal(C.Path);
}

} // namespace

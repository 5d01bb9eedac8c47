#include "drivertable.h"

#include <climits>
#include <string_view>
#include <unistd.h>

namespace zelkdrv {
namespace {

struct Row {
  std::string_view Driver;
  // Where not empty, the row holds only when the parent node has this compatible string.
  std::string_view Compatible;
  // Where not negative, the row holds only for this count.
  int Count;
  int Bits;
};

// The first row that holds counts. The drivers whose every count shows a ceiling are here too,
// for when it reads 0 (ti-eqep's does until it is set); stm32-timer-cnt is not, since its
// timers are 16 or 32 bits wide and only their ceiling tells which.
constexpr Row Rows[] = {
    {"104-quad-8", "", -1, 24},
    {"ftm-quaddec", "", -1, 16},
    {"intel-qep", "", -1, 32},
    // A signed 32-bit count, shown sign-extended to 64 bits.
    {"interrupt-cnt", "", -1, 32},
    {"microchip-tcb-capture", "atmel,at91rm9200-tcb", -1, 16},
    {"microchip-tcb-capture", "", -1, 32},
    {"stm32-lptimer-counter", "", -1, 16},
    {"ti-eqep-cnt", "", -1, 32},
    {"ecap-capture", "", -1, 32},
    // Channels 1 and 2 of the MTU3, and both cascaded as count2.
    {"rz-mtu3-counter", "", 2, 32},
    {"rz-mtu3-counter", "", -1, 16},
    // The cards whose i8254 the kernel shows as a counter device of theirs.
    {"104-dio-48e", "", -1, 16},
    {"stx104", "", -1, 16},
};

bool HasCompatible(std::string_view All, std::string_view One) {
  while (!All.empty()) {
    const auto End = All.find('\0');
    if (All.substr(0, End) == One)
      return true;
    if (End == std::string_view::npos)
      break;
    All.remove_prefix(End + 1);
  }
  return false;
}

} // namespace

Parent ParentOf(Files& F, const std::string& Folder) {
  Parent P;
  char Target[PATH_MAX];
  const ssize_t N = ::readlink((Folder + "/../driver").c_str(), Target, sizeof Target - 1);
  if (N > 0) {
    const std::string_view Link(Target, static_cast<std::size_t>(N));
    P.Driver = std::string(Link.substr(Link.rfind('/') + 1));
  }
  if (auto Compatible = ReadLine(F, Folder + "/../of_node/../compatible"))
    P.Compatible = *Compatible;
  return P;
}

std::optional<int> KnownWidth(const Parent& P, unsigned Count) {
  for (const Row& R : Rows)
    if (R.Driver == P.Driver && (R.Count < 0 || unsigned(R.Count) == Count) &&
        (R.Compatible.empty() || HasCompatible(P.Compatible, R.Compatible)))
      return R.Bits;
  return std::nullopt;
}

} // namespace zelkdrv

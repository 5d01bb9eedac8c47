#pragma once

// Which card libzelkdrv.so drives, and which counts of a device: ZELKDRV_DEVICE, else the
// configuration file, else the one Linux counter device present, else the simulated card.

#include <optional>
#include <string>
#include <vector>

#include "notice.h"
#include "simconfig.h"

namespace zelkdrv {

// Which counts of a device are counters 1 and 2, and the width of those without a usable
// ceiling where it is set.
struct CountChoice {
  // count0 and count1 unless the device's name goes on with ":countM" (then counter 2 is the
  // count after it, where there is one) or ":countM,countK".
  unsigned First = 0;
  std::optional<unsigned> Second;
  std::optional<int> Bits;
  // Where the width is set, for the messages.
  std::string BitsSource;
};

struct CardChoice {
  enum class Kind { Sim, Device, None };
  Kind What = Kind::None;
  // For a device: the folder of its files, and its name as chosen (counterN or the folder).
  std::string Folder;
  std::string Name;
  // The folder the counter devices are listed in, where the device is looked for when it has
  // gone: it may come back under another number.
  std::string Devices;
  CountChoice Counts;
  // Where the choice came from, for the message that says which card is driven; for None,
  // why there is no card.
  std::string Reason;
};

// The widths bits = N and ZELKDRV_COUNT_BITS take.
inline constexpr int MinBits = 1;
inline constexpr int MaxBits = 64;

// The tree the counter devices are looked for in: ZELKDRV_SYSFS_ROOT when it is an absolute
// path, else /sys.
std::string SysfsRoot(const EnvLookup& Env, Messages& Say);

// The counter devices present (counter0, counter1, ...), in the order of their numbers: in the
// tree Root, or in the folder Devices.
std::vector<std::string> CounterDevices(const std::string& Root);
std::vector<std::string> CounterDevicesIn(const std::string& Devices);

// The configuration files looked for, after the XDG conventions: the user's first, then the
// system's. The first one that exists counts.
std::vector<std::string> ConfigFiles(const EnvLookup& Env);

// Makes the choice. Bad settings are no card, with the reason.
CardChoice ChooseCard(const EnvLookup& Env, Messages& Say);

} // namespace zelkdrv

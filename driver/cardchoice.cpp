#include "cardchoice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zelkdrv {
namespace {

constexpr const char* DeviceVariable = "ZELKDRV_DEVICE";
constexpr const char* BitsVariable = "ZELKDRV_COUNT_BITS";
constexpr const char* ConfigName = "/zelkdrv/zelkdrv.conf";

std::string_view Trim(std::string_view Text) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  while (!Text.empty() && Blank(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

std::optional<std::string> Variable(const EnvLookup& Env, const char* Name) {
  const char* Value = Env(Name);
  if (Value == nullptr || *Value == '\0')
    return std::nullopt;
  return std::string(Value);
}

// The number N of a name PrefixN (counterN, countN), or nothing for any other name.
std::optional<unsigned> Numbered(std::string_view Name, std::string_view Prefix) {
  if (Name.size() <= Prefix.size() || Name.substr(0, Prefix.size()) != Prefix)
    return std::nullopt;
  const std::string_view Digits = Name.substr(Prefix.size());
  unsigned Number = 0;
  auto [Ptr, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Number);
  if (Ec != std::errc() || Ptr != Digits.data() + Digits.size())
    return std::nullopt;
  return Number;
}

std::optional<unsigned> CounterNumber(std::string_view Name) {
  return Numbered(Name, "counter");
}

// The counts named after a device's name and a colon: "countM" or "countM,countK".
bool ParseCounts(std::string_view Text, CardChoice& C) {
  const auto Comma = Text.find(',');
  const auto First = Numbered(Text.substr(0, Comma), "count");
  if (!First)
    return false;
  std::optional<unsigned> Second;
  if (Comma != std::string_view::npos && !(Second = Numbered(Text.substr(Comma + 1), "count")))
    return false;
  C.Counts.First = *First;
  C.Counts.Second = Second;
  return true;
}

// One count as both counters would have them fight over its enable, each taking the other's
// writes for something else's.
bool Twice(const CountChoice& C) {
  return C.Second == C.First;
}

std::optional<int> ParseBits(std::string_view Text) {
  int Bits = 0;
  auto [Ptr, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Bits);
  if (Text.empty() || Ec != std::errc() || Ptr != Text.data() + Text.size() || Bits < MinBits ||
      Bits > MaxBits)
    return std::nullopt;
  return Bits;
}

// A line of the file as a message may show it: control characters escaped, and not too long.
std::string Shown(std::string_view Text) {
  constexpr std::size_t Most = 80;
  static constexpr char Hex[] = "0123456789abcdef";
  std::string Out;
  for (const char C : Text.substr(0, Most)) {
    const auto U = static_cast<unsigned char>(C);
    if (U < ' ' || U == 127)
      Out += std::string("\\x") + Hex[U >> 4] + Hex[U & 15];
    else
      Out += C;
  }
  return Text.size() > Most ? Out + "..." : Out;
}

bool Exists(const std::string& Path) {
  struct stat St;
  return ::stat(Path.c_str(), &St) == 0;
}

// A configuration file is small and a regular file; anything else at its place (a pipe that
// would block, a link to a device that never ends, a folder) is said to be wrong.
constexpr std::size_t ConfigLimit = 64 * 1024;

bool ReadConfig(const std::string& Path, std::string& Text, std::string& Problem) {
  struct stat St;
  if (::stat(Path.c_str(), &St) == 0 && !S_ISREG(St.st_mode)) {
    Problem = Path + ": not a regular file";
    return false;
  }
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0) {
    Problem = Path + ": " + std::strerror(errno);
    return false;
  }
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    Problem = Path + ": not a regular file";
    return false;
  }
  Text.resize(ConfigLimit + 1);
  std::size_t Size = 0;
  for (ssize_t N; Size < Text.size() && (N = ::read(Fd, &Text[Size], Text.size() - Size)) != 0;) {
    if (N < 0 && errno == EINTR)
      continue;
    if (N < 0) {
      Problem = Path + ": " + std::strerror(errno);
      ::close(Fd);
      return false;
    }
    Size += static_cast<std::size_t>(N);
  }
  ::close(Fd);
  Text.resize(Size);
  if (Size > ConfigLimit) {
    Problem = Path + ": larger than 64 KiB";
    return false;
  }
  return true;
}

struct Setting {
  std::string Value;
  std::string Source;
};

struct Configuration {
  std::optional<Setting> Device;
  std::optional<Setting> Bits;
};

// The settings of the first configuration file there is; a file that cannot be read is no card
// (Problem says why), since its owner meant to choose one.
Configuration ReadConfiguration(const EnvLookup& Env, Messages& Say, std::string& Problem) {
  Configuration Found;
  for (const std::string& Path : ConfigFiles(Env)) {
    if (!Exists(Path))
      continue;
    std::string All;
    if (!ReadConfig(Path, All, Problem))
      return Found;
    // The first line that is no setting, and how many there are: a file of garbage is one line.
    std::string FirstBad;
    int Bad = 0;
    std::istringstream In(All);
    std::string Line;
    for (int Number = 1; std::getline(In, Line); ++Number) {
      const std::string_view Text = Trim(Line);
      if (Text.empty() || Text.front() == '#')
        continue;
      const auto Equals = Text.find('=');
      const std::string_view Key = Trim(Text.substr(0, Equals));
      std::optional<Setting>* Into = Key == "device" ? &Found.Device
                                     : Key == "bits" ? &Found.Bits
                                                     : nullptr;
      if (Equals == std::string_view::npos || Into == nullptr) {
        if (Bad++ == 0)
          FirstBad = std::to_string(Number) + ": ignoring \"" + Shown(Text) + '"';
        continue;
      }
      *Into =
          Setting{std::string(Trim(Text.substr(Equals + 1))), Path + ':' + std::to_string(Number)};
    }
    if (Bad > 0)
      Say.Say(Path + ':' + FirstBad +
              (Bad > 1
                   ? " and " + std::to_string(Bad - 1) + (Bad > 2 ? " more lines" : " more line")
                   : std::string()) +
              "; the settings are device = sim, counterN[:countM[,countK]] or a folder, and "
              "bits = N");
    return Found;
  }
  return Found;
}

constexpr const char* DeviceForms =
    "sim, counterN or the absolute path of a counter device's folder, either of the last two "
    "followed by :countM or :countM,countK";

CardChoice Named(const Setting& S, const std::string& Root) {
  CardChoice C;
  if (S.Value.empty()) {
    C.Reason = S.Source + " gives no device: " + DeviceForms;
    return C;
  }
  // The counts come after the last colon: a folder's own name may hold colons.
  std::string Device = S.Value;
  if (const auto Colon = Device.rfind(':');
      Colon != std::string::npos && ParseCounts(std::string_view(Device).substr(Colon + 1), C))
    Device.erase(Colon);
  if (Twice(C.Counts)) {
    const std::string Count = "count" + std::to_string(C.Counts.First);
    C = CardChoice{};
    C.Reason = S.Source + " gives \"" + S.Value + "\", which names " + Count +
               " twice: counters 1 and 2 must be two counts of the device";
    return C;
  }
  if (Device == "sim" && Device == S.Value) {
    C.What = CardChoice::Kind::Sim;
  } else if (CounterNumber(Device)) {
    C.What = CardChoice::Kind::Device;
    C.Name = S.Value;
    C.Folder = Root + "/bus/counter/devices/" + Device;
  } else if (!Device.empty() && Device.front() == '/') {
    C.What = CardChoice::Kind::Device;
    C.Name = S.Value;
    C.Folder = Device;
  } else {
    C = CardChoice{};
    C.Reason = S.Source + " gives \"" + S.Value + "\", which is not " + DeviceForms;
    return C;
  }
  C.Reason = "chosen by " + S.Source;
  return C;
}

// The one counter device present, else the simulated card; with more, no card, with how to
// choose.
CardChoice Present(const EnvLookup& Env, const std::string& Root) {
  CardChoice C;
  const std::vector<std::string> Devices = CounterDevices(Root);
  if (Devices.empty()) {
    C.What = CardChoice::Kind::Sim;
    C.Reason = "no counter device present";
  } else if (Devices.size() == 1) {
    C.What = CardChoice::Kind::Device;
    C.Name = Devices.front();
    C.Folder = Root + "/bus/counter/devices/" + C.Name;
    C.Reason = "the only counter device present";
  } else {
    C.Reason = std::to_string(Devices.size()) + " counter devices present (";
    for (std::size_t I = 0; I < Devices.size(); ++I)
      C.Reason += (I ? ", " : "") + Devices[I];
    // Without an absolute folder for any of them, the usual place says enough.
    const std::vector<std::string> Files = ConfigFiles(Env);
    C.Reason += "); choose one with ZELKDRV_DEVICE=counterN or a line device = counterN in " +
                (Files.empty() ? std::string("~/.config") + ConfigName : Files.front());
  }
  return C;
}

} // namespace

std::string SysfsRoot(const EnvLookup& Env, Messages& Say) {
  const auto Root = Variable(Env, "ZELKDRV_SYSFS_ROOT");
  if (!Root)
    return "/sys";
  if (Root->front() != '/') {
    Say.Say("ZELKDRV_SYSFS_ROOT=\"" + *Root + "\" is not an absolute path; using /sys");
    return "/sys";
  }
  return *Root;
}

std::vector<std::string> CounterDevices(const std::string& Root) {
  return CounterDevicesIn(Root + "/bus/counter/devices");
}

std::vector<std::string> CounterDevicesIn(const std::string& Devices) {
  std::vector<std::pair<unsigned, std::string>> Found;
  if (DIR* D = ::opendir(Devices.c_str())) {
    while (const dirent* E = ::readdir(D))
      if (auto Number = CounterNumber(E->d_name))
        Found.emplace_back(*Number, E->d_name);
    ::closedir(D);
  }
  std::sort(Found.begin(), Found.end());
  std::vector<std::string> Names;
  for (auto& F : Found)
    Names.push_back(std::move(F.second));
  return Names;
}

std::vector<std::string> ConfigFiles(const EnvLookup& Env) {
  std::vector<std::string> Files;
  if (auto Home = Variable(Env, "XDG_CONFIG_HOME"); Home && Home->front() == '/')
    Files.push_back(*Home + ConfigName);
  else if (auto User = Variable(Env, "HOME"); User && User->front() == '/')
    Files.push_back(*User + "/.config" + ConfigName);
  const std::string Dirs = Variable(Env, "XDG_CONFIG_DIRS").value_or("/etc/xdg");
  for (std::size_t Begin = 0; Begin <= Dirs.size();) {
    const std::size_t End = std::min(Dirs.find(':', Begin), Dirs.size());
    const std::string Dir = Dirs.substr(Begin, End - Begin);
    if (!Dir.empty() && Dir.front() == '/')
      Files.push_back(Dir + ConfigName);
    Begin = End + 1;
  }
  return Files;
}

CardChoice ChooseCard(const EnvLookup& Env, Messages& Say) {
  const std::string Root = SysfsRoot(Env, Say);
  std::optional<Setting> Bits;
  if (auto Value = Variable(Env, BitsVariable))
    Bits = Setting{*Value, BitsVariable};
  CardChoice C;
  if (auto Device = Variable(Env, DeviceVariable)) {
    C = Named(Setting{*Device, DeviceVariable}, Root);
  } else {
    std::string Problem;
    const Configuration File = ReadConfiguration(Env, Say, Problem);
    if (!Problem.empty()) {
      C.Reason = Problem;
      return C;
    }
    // The file's width is its device's, or the one present's: not that of a device the
    // variable names.
    if (!Bits)
      Bits = File.Bits;
    C = File.Device ? Named(*File.Device, Root) : Present(Env, Root);
  }
  C.Devices = Root + "/bus/counter/devices";
  if (C.What == CardChoice::Kind::Device && Bits) {
    C.Counts.Bits = ParseBits(Bits->Value);
    C.Counts.BitsSource = Bits->Source;
    if (!C.Counts.Bits) {
      C = CardChoice{};
      C.Reason = Bits->Source + " gives \"" + Bits->Value +
                 "\", which is not a number of bits from " + std::to_string(MinBits) + " to " +
                 std::to_string(MaxBits);
    }
  }
  return C;
}

} // namespace zelkdrv

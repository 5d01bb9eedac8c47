#pragma once

// A Linux Generic Counter device (/sys/bus/counter/devices/counterN) as the card: its count0
// is counter 1, its count1 counter 2 (where it has none, counter 2 reads 0). The count files stay
// open and are read with pread, so that a read costs one system call and a status check.

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

#include "backend.h"

namespace zelkdrv {

// The first line of a small attribute file, or nothing when it cannot be read or is no regular
// file (then NotFile, where given, is set).
std::optional<std::string> ReadLine(const std::string& Path, bool* NotFile = nullptr);

// Where the example udev rule that gives the rights is described, for the messages.
inline constexpr const char* UdevRuleHint =
    "the udev rule 60-countertest-counter.rules that comes with countertest gives a group "
    "these rights (README, \"On a real encoder\")";

class SysfsCounter final : public Backend {
public:
  SysfsCounter(std::string Folder, Clock Now, std::ostream& Err);
  ~SysfsCounter() override;
  SysfsCounter(const SysfsCounter&) = delete;
  SysfsCounter& operator=(const SysfsCounter&) = delete;

  // Opens the device's files; false, with Why naming the file, the reason and the remedy, when
  // count0's count cannot be read.
  bool Open(std::string& Why);
  // What the message that names the card says about it.
  std::string Describe() const;

  ReadResult Read(int32_t Counter, Sample& Out) override;
  bool Present() const override { return !FGone; }
  void EnableCounter(int32_t Counter, bool Enable) override;
  void EnableIO(bool Enable) override;
  void Reload() override;

private:
  struct Count {
    std::string Dir;
    bool Exists = false;
    int Value = -1;
    int Enable = -1;
    bool EnableWritable = false;
    bool EnableNotFile = false;
    uint64_t Floor = 0;
    uint64_t Modulus = uint64_t{1} << 32;
    bool Bounded = false;
    // The enable last asked for, written again when the device is reopened: a device that
    // comes back (an unbind and bind, a replug) starts with its own.
    std::optional<bool> Wanted;
    // Each message is said once, until the state it reports ends.
    bool SaidGarbage = false;
    bool SaidDisabled = false;
    bool SaidEnableFailed = false;
    bool SaidCeiling = false;
    bool SaidUnreadable = false;
    bool SaidReadFailed = false;
  };

  bool OpenCount(Count& C, bool Required, std::string& Why);
  void Close();
  void SetEnable(Count& C, bool Enable);
  void EnableAsAsked();
  void MarkGone(const std::string& Why);
  bool TryReopen();

  std::string FFolder;
  Clock FNow;
  std::ostream& FErr;
  std::array<Count, 2> FCounts;
  bool FGone = false;
  uint64_t FEpoch = 0;
};

} // namespace zelkdrv

#pragma once

// A Linux Generic Counter device (/sys/bus/counter/devices/counterN) as the card: two of its
// counts are counters 1 and 2, count0 and count1 unless others are named (where the second does
// not exist, counter 2 reads 0). The count files stay open and are read with pread, so that a
// read costs one system call and a status check.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "backend.h"
#include "cardchoice.h"
#include "drivertable.h"
#include "files.h"
#include "notice.h"

namespace zelkdrv {

// What the messages say grants the rights a file needs: writing enable, which the example udev
// rule gives, and reading, which every counter attribute gives everyone unless taken away.
inline constexpr const char* UdevRuleHint =
    "the udev rule 60-countertest-counter.rules that comes with countertest gives a group "
    "these rights (README, \"On a real encoder\")";
inline constexpr const char* ReadRightsHint =
    "the kernel lets everyone read a counter device's attributes, so something on this machine "
    "has taken that right: root gives it back with chmod a+r on the file (the udev rule "
    "60-countertest-counter.rules grants only the writing of enable)";

// How a count wraps: from Floor + Modulus - 1 to Floor and back, a Modulus of 0 meaning 2^64.
struct CountWidth {
  // At its ceiling, else at a width in bits.
  bool Bounded = false;
  uint64_t Floor = 0;
  uint64_t Modulus = uint64_t{1} << 32;
  // For the card's message and the self-check's list: "ceiling 16777215", "16 bits, as
  // ftm-quaddec counts".
  std::string Shown;
  // A ceiling or floor that is there but unusable, said as a message where not empty.
  std::string Problem;
};

// How the count Number in Dir, of a device that belongs to P, wraps: at its ceiling where it
// shows a usable one, else at the width the choice sets, else at the width its driver counts
// in, else at its low 32 bits.
CountWidth WidthOf(Files& F, const std::string& Dir, unsigned Number, const Parent& P,
                   const CountChoice& Choice);

class SysfsCounter final : public Backend {
public:
  // The device Choice names, its reads stamped by Now, its messages said through Say.
  SysfsCounter(const CardChoice& Choice, Clock Now, Messages& Say, Files& F = SystemFiles());
  ~SysfsCounter() override;
  SysfsCounter(const SysfsCounter&) = delete;
  SysfsCounter& operator=(const SysfsCounter&) = delete;

  // Opens the device's files and takes what the device is; false, with Why naming the file,
  // the reason and the remedy, when the first count cannot be read.
  bool Open(std::string& Why);
  // What the message that names the card says about it.
  std::string Describe() const;

  ReadResult Read(int32_t Counter, Sample& Out) override;
  bool Present() const override { return !FGone; }
  void EnableCounter(int32_t Counter, bool Enable) override;
  void EnableIO(bool Enable) override;
  void KeepAsAsked() override;
  // Opens the device afresh where it is now, which may be under another number.
  void Reload() override;

private:
  // What a counter device is, whatever its number: the device it belongs to, as sysfs resolves
  // its folder, and its name. A device unbound and bound again while its old number is still
  // held (an open /dev/counterN keeps it) comes back under another one.
  struct Identity {
    // Empty where the folder is not there.
    std::string Parent;
    std::optional<std::string> Name;
  };

  struct Count {
    unsigned Number = 0;
    std::string Dir;
    // Named as counter 2, not only the count after counter 1's: said when it is missing.
    bool Named = false;
    bool Exists = false;
    int Value = -1;
    int Enable = -1;
    bool EnableWritable = false;
    // Why enable could not be opened: 0 (it is open), ENOENT (the count has none and always
    // counts), NotAFile, or an errno; all but ENOENT and NotAFile are tried again.
    int EnableError = 0;
    CountWidth Width;
    // The enable last asked for, brought about again at each of the library's samples while
    // it differs: the rights may come later, and a device that comes back (an unbind and bind,
    // a replug) or another program may change it.
    std::optional<bool> Wanted;
    // Enable has read Wanted since it was asked for or the device opened, so that a change
    // seen after that is someone else's.
    bool Settled = false;
    // A refused write of enable is tried again after Retry, which doubles up to LongestRetry.
    std::chrono::nanoseconds Retry{};
    std::chrono::nanoseconds NextTry{};
    // Enable is not as asked (it cannot be read or written); its end is said too.
    Notice NotAsAsked;
    Notice ChangedElsewhere;
    Notice Ceiling;
    Notice Unusable;
    Notice Garbage;
    Notice ReadFailed;
  };

  Identity IdentityOf(const std::string& Folder) const;
  // Where the device is now: its folder, or another under the same parent with the same name,
  // or nothing.
  std::optional<std::string> Find(std::chrono::nanoseconds Time);
  std::vector<std::string> TwinsOf(const std::string& Folder) const;
  void MoveTo(const std::string& Folder);
  // Opens the files of the device in FFolder.
  bool OpenHere(std::string& Why);
  // Finds the device and opens it again, or has it gone.
  bool Reopen();
  bool OpenCount(Count& C, bool Required, std::string& Why);
  // Opens enable for writing where the rights allow, else for reading.
  void OpenEnable(Count& C);
  void Close();
  // Whether the count file C holds open is still the one its folder shows.
  bool StillThere(const Count& C) const;
  // Brings enable to Wanted where it reads otherwise; written only then, since a driver may
  // refuse a write of the value it holds (stm32-lptimer-cnt answers EBUSY).
  void Settle(Count& C);
  void Ask(Count& C, bool Enable);
  void EnableAsAsked();
  void MarkGone(std::chrono::nanoseconds Time, const std::string& Why);
  // The line that says the card is back, and where.
  std::string BackLine();

  std::string FFolder;
  // Where the counter devices are listed.
  std::string FDevices;
  CountChoice FChoice;
  Clock FNow;
  Messages& FSay;
  Files& FFiles;
  Parent FParent;
  Identity FIdentity;
  // The folder the messages last named the card by.
  std::string FSaidFolder;
  std::array<Count, 2> FCounts;
  bool FGone = false;
  uint64_t FEpoch = 0;
  Notice FGoneNotice;
  // Another device at the card's folder, or one of its device with another name: not taken.
  Notice FOther;
  Notice FOtherName;
  // Devices of the card's parent and name that were beside it when it was opened: none of them
  // is ever taken for it, nor one of several that could be it.
  std::vector<std::string> FTwins;
  Notice FAmbiguous;
};

} // namespace zelkdrv

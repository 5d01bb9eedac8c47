// A counter device that comes back under another number: the counter core gives the lowest
// free one, so a device unbound and bound again while its old number is still held (by an open
// /dev/counterN, say) comes back as counter1. The library follows the device by what it is, its
// parent device and its name, and never takes another device in its place.

#include <string>

#include <gtest/gtest.h>

#include "sysfs_tree.h"

namespace {

using zelkdrv::Driver;

class ReplugTest : public SysfsTreeTest {
protected:
  static constexpr const char* Parent = "PRP0001:00";

  void SetUp() override {
    SysfsTreeTest::SetUp();
    AddDevice("counter0", 1, "interrupt-counter", Parent);
  }

  std::string Link(const std::string& Name) const { return Dir + "/bus/counter/devices/" + Name; }
  // A parent device's folder, as the library resolves it.
  std::string Of(const std::string& Under) const {
    return fs::canonical(Dir).string() + "/devices/platform/" + Under;
  }
};

// Chosen as the only device, by its number or by its folder, the card is found again as
// counter1 at the next sample: the reading goes on from where it stood, the enable asked for is
// written, the new number is said once, and Create Driver and Clear answer for it.
TEST_F(ReplugTest, TheCardIsFollowedToItsNewNumber) {
  const struct {
    const char* How;
    std::string Device; // ZELKDRV_DEVICE, or none
  } Cases[] = {{"the only device", ""}, {"by number", "counter0"}, {"by folder", Device()}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.How);
    RemoveDevice("counter1", true);
    RemoveDevice("counter0", true);
    AddDevice("counter0", 1, "interrupt-counter", Parent);
    Vars.erase("ZELKDRV_DEVICE");
    if (!C.Device.empty())
      Vars["ZELKDRV_DEVICE"] = C.Device;
    Err.str("");
    Count(500);
    At(0.0);
    Driver D(Env());
    Start(D, 0.5);
    D.Tick();
    At(0.5);
    Count(540);
    D.Tick();
    ASSERT_EQ(D.ReadCounter(1), 20.0) << Err.str();

    RemoveDevice("counter0", true);
    At(0.55);
    D.Tick();
    EXPECT_EQ(D.IsCardOK(), 0);
    // Bound again while counter0 is held: counter1, disabled as a driver starts it.
    AddDevice("counter1", 1, "interrupt-counter", Parent);
    Attr("counter1", "count0/count", "7");
    Attr("counter1", "count0/enable", "0");
    At(0.6);
    D.Tick();
    EXPECT_NE(D.IsCardOK(), 0) << Err.str();
    EXPECT_EQ(D.ReadCounter(1), 20.0);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 7);
    EXPECT_EQ(AttrText("counter1", "count0/enable"), "1\n");
    Attr("counter1", "count0/count", "27");
    At(0.65);
    D.Tick();
    EXPECT_EQ(D.ReadCounter(1), 30.0);
    EXPECT_EQ(Said("zelkdrv: the card has gone"), 1) << Err.str();
    EXPECT_EQ(Said("zelkdrv: the card is back as " + Link("counter1") +
                   " (\"interrupt-counter\", of " + Of(Parent) + "), where it was " +
                   (C.Device.empty() || C.Device == "counter0" ? Link("counter0") : C.Device) +
                   "; the reading goes on from its count"),
              1)
        << Err.str();

    EXPECT_NE(D.CreateDriver(0), 0);
    EXPECT_NE(D.LoadZelkIoCardChips(-1, 0, 0), 0);
    EXPECT_EQ(D.ReadCounter(1), 0.0);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 27);
  }
}

// Create Driver and Clear answer for the card as it is at that moment, without a sample in
// between: no card while it is gone, the card again once it is back under its new number.
TEST_F(ReplugTest, CreateDriverAndClearAnswerForTheCardAsItIsNow) {
  Vars["ZELKDRV_DEVICE"] = "counter0";
  Driver D(Env());
  Start(D);
  RemoveDevice("counter0", true);
  EXPECT_EQ(D.CreateDriver(0), 0);
  EXPECT_EQ(D.LoadZelkIoCardChips(-1, 0, 0), 0);
  EXPECT_EQ(D.IsCardOK(), 0);
  AddDevice("counter1", 1, "interrupt-counter", Parent);
  Attr("counter1", "count0/count", "33");
  EXPECT_NE(D.CreateDriver(0), 0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 33);
  RemoveDevice("counter1", true);
  AddDevice("counter2", 1, "interrupt-counter", Parent);
  Attr("counter2", "count0/count", "44");
  EXPECT_NE(D.LoadZelkIoCardChips(-1, 0, 0), 0);
  EXPECT_EQ(D.ReadCounterPhysValue(1), 44);
}

// A device under the card's parent with another name, or another device at the card's old
// number, is not the card: it is not taken, which is said once however long it stays, and the
// card, when it comes back, is.
TEST_F(ReplugTest, AnotherDeviceIsNeverTakenInItsPlace) {
  const struct {
    const char* What;
    const char* Name;
    const char* Label;
    const char* Under;
    std::string Says;
  } Cases[] = {
      {"the same parent, another name", "counter1", "another-counter", Parent,
       Link("counter1") + " belongs to the card's device " + Of(Parent) +
           " but is named \"another-counter\", not \"interrupt-counter\": not taken as the "
           "card, which stays gone; the program started again chooses afresh"},
      {"another parent at the old number", "counter0", "interrupt-counter", "PRP0001:01",
       Link("counter0") + " is another device now, of " + Of("PRP0001:01") + ", not of " +
           Of(Parent) +
           ": not taken as the card, which stays gone; the program started again chooses "
           "afresh"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    RemoveDevice("counter2", true);
    RemoveDevice("counter1", true);
    RemoveDevice("counter0", true);
    AddDevice("counter0", 1, "interrupt-counter", Parent);
    Vars["ZELKDRV_DEVICE"] = "counter0";
    Err.str("");
    At(0.0);
    Driver D(Env());
    Start(D);
    RemoveDevice("counter0", true);
    AddDevice(C.Name, 1, C.Label, C.Under);
    Attr(C.Name, "count0/count", "99");
    for (int Tick = 1; Tick <= 100; ++Tick) {
      At(Tick * 0.05);
      D.Tick();
      EXPECT_EQ(D.IsCardOK(), 0) << Tick;
    }
    EXPECT_EQ(D.CreateDriver(0), 0);
    EXPECT_EQ(D.ReadCounterPhysValue(1), 0);
    EXPECT_EQ(Said(C.Says), 1) << Err.str();
    EXPECT_EQ(Said("is back"), 0) << Err.str();

    // The card itself, under the next number free.
    AddDevice("counter2", 1, "interrupt-counter", Parent);
    Attr("counter2", "count0/count", "5");
    At(5.05);
    D.Tick();
    EXPECT_NE(D.IsCardOK(), 0) << Err.str();
    EXPECT_EQ(D.ReadCounterPhysValue(1), 5);
    EXPECT_EQ(Said("the card is back as " + Link("counter2")), 1) << Err.str();
  }
}

// A twin of the card's (the same parent, the same name) cannot be told from it: one that was
// beside the card all along, or two that come at once, are not taken, and that is said once.
TEST_F(ReplugTest, ATwinOfTheCardIsNeverTakenForIt) {
  const struct {
    const char* What;
    bool Beside; // counter1 there from the start
    int Come;    // twins that come once the card went
  } Cases[] = {{"a twin beside it all along", true, 0}, {"two that come at once", false, 2}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    for (const char* Name : {"counter2", "counter1", "counter0"})
      RemoveDevice(Name, true);
    AddDevice("counter0", 1, "interrupt-counter", Parent);
    if (C.Beside) {
      AddDevice("counter1", 1, "interrupt-counter", Parent);
      Attr("counter1", "count0/count", "777");
    }
    Vars["ZELKDRV_DEVICE"] = "counter0";
    Err.str("");
    At(0.0);
    Driver D(Env());
    Start(D);
    RemoveDevice("counter0", true);
    for (int I = 1; I <= C.Come; ++I) {
      AddDevice("counter" + std::to_string(I), 1, "interrupt-counter", Parent);
      Attr("counter" + std::to_string(I), "count0/count", "777");
    }
    for (int Tick = 1; Tick <= 100; ++Tick) {
      At(Tick * 0.05);
      D.Tick();
      ASSERT_EQ(D.IsCardOK(), 0) << Tick << Err.str();
    }
    EXPECT_EQ(D.ReadCounterPhysValue(1), 0);
    EXPECT_EQ(Said("like the card"), 1) << Err.str();
    EXPECT_EQ(Said("is back"), 0) << Err.str();
  }
}

// Two devices that swap their numbers: the card is found at its new one, and nothing says that
// it stays gone; an hour later another device at its number is said again.
TEST_F(ReplugTest, ASwapOfNumbersIsSaidAsItIsAndAgainAnHourLater) {
  AddDevice("counter1", 1, "other-counter", "PRP0001:01");
  Vars["ZELKDRV_DEVICE"] = "counter0";
  At(0.0);
  Driver D(Env());
  Start(D);
  RemoveDevice("counter0", true);
  RemoveDevice("counter1", true);
  AddDevice("counter0", 1, "other-counter", "PRP0001:01");
  AddDevice("counter1", 1, "interrupt-counter", Parent);
  At(0.05);
  D.Tick();
  At(0.1);
  D.Tick();
  ASSERT_NE(D.IsCardOK(), 0) << Err.str();
  EXPECT_EQ(Said("the card is back as " + Link("counter1")), 1) << Err.str();
  EXPECT_EQ(Said("which stays gone"), 0) << Err.str();

  // An hour later the card goes again and a third device takes its number.
  RemoveDevice("counter1", true);
  AddDevice("counter1", 1, "third-counter", "PRP0001:02");
  Err.str("");
  for (int Tick = 0; Tick < 20 * 60; ++Tick) {
    At(3600.0 + Tick * 0.05);
    D.Tick();
  }
  EXPECT_EQ(D.IsCardOK(), 0);
  EXPECT_EQ(Said(Link("counter1") + " is another device now"), 1) << Err.str();
}

} // namespace

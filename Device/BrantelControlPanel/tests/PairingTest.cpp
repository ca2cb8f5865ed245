// btpairing against the simulated Bluetooth stack: the paired list from the
// stack's registry values, search, pairing and un-pairing, and the PIN kept
// sealed in the profile.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothStack.h"
#include "PairedDeviceList.h"
#include "PairingWorkers.h"
#include "PanelTestMachine.h"
#include "PinStore.h"
#include "bt/BluetoothStackDriver.h"
#include "standin/clock.h"
#include "win/device.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

constexpr const char16_t* kStackKey = u"comm\\security\\bluetooth";
// Addresses have 48 bits and appear in value names as 12 hexadecimal digits with leading zeros:
// this one as 0019abcdef01, kFar as 0000feedbeef.
constexpr uint64_t kPhone = 0x0019ABCDEF01ull;
constexpr uint64_t kMeter = 0x00112233AABBull;
constexpr uint64_t kFar = 0x0000FEEDBEEFull;

// Keeps the low byte of each character, which is enough for the plain ASCII texts compared here,
// and gives std::string values that GoogleTest prints readably.
std::string Narrow(const CString& text)
{
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i)
    out += static_cast<char>(text[i]);
  return out;
}

// "BTD0:" for the whole test program: the simulated stack, which a test can
// make fail a connection without giving a system error.
class SwitchableStack : public win::StreamDriver {
public:
  std::shared_ptr<BluetoothStackDriver> inner = std::make_shared<BluetoothStackDriver>();
  std::atomic<bool> failConnectionSilently{false};

  // Opening succeeds whatever access is asked for. The open object keeps a reference to this
  // driver, which must therefore outlive it; Stack() holds it in a static.
  std::unique_ptr<win::DeviceOpen> Open(DWORD, DWORD, DWORD&) override { return std::make_unique<OpenOf>(*this); }

private:
  class OpenOf : public win::DeviceOpen {
  public:
    explicit OpenOf(SwitchableStack& stack) : stack_(stack) {}
    BOOL IoControl(DWORD code, void* in, DWORD, void*, DWORD, DWORD*, DWORD& error) override
    {
      // Only the creation of a connection is made to fail, and with ERROR_SUCCESS as the error, so
      // the caller sees a failed call that names no reason. Other codes go on to the inner driver
      // even while the switch is set.
      if (code == BluetoothStackDriver::kCreateConnection && stack_.failConnectionSilently) {
        error = ERROR_SUCCESS;
        return FALSE;
      }
      return stack_.inner->Control(code, static_cast<uint8_t*>(in), error);
    }

  private:
    SwitchableStack& stack_;
  };
};

// The driver is created and registered on the first call only; later calls give the same object,
// so its switch carries over from one test to the next unless it is reset.
SwitchableStack& Stack()
{
  static std::shared_ptr<SwitchableStack> stack = [] {
    auto made = std::make_shared<SwitchableStack>();
    win::RegisterStreamDriver(u"BTD0:", made);
    return made;
  }();
  return *stack;
}

class Pairing : public ::testing::Test {
protected:
  // Stack() is called for its side effect: "BTD0:" must be registered before a test talks to the
  // stack. The manual clock lets a test measure waiting time by its ticks.
  void SetUp() override
  {
    Stack();
    clock_ = std::make_shared<win::ManualClock>();
    win::SetClock(clock_);
  }
  // The clock and the switch both live outside the fixture. If the switch stayed set, the
  // connections of the following tests would fail too.
  void TearDown() override
  {
    win::SetClock(nullptr);
    Stack().failConnectionSilently = false;
  }

  // Runs a worker with a poster that appends to a local vector, so the order of the events is the
  // order of posting. The poster refers to that vector and must not be used after run returns.
  std::vector<PairingEvent> Collect(const std::function<void(const PairingPoster&)>& run)
  {
    std::vector<PairingEvent> events;
    run([&](PairingEvent event) { events.push_back(std::move(event)); });
    return events;
  }

  // Keeps the message boxes only, as "caption: text", so a test can compare what the user would
  // see and leave the other events out.
  static std::vector<std::string> Messages(const std::vector<PairingEvent>& events)
  {
    std::vector<std::string> texts;
    for (const PairingEvent& event : events)
      if (event.kind == PairingEvent::Kind::Message)
        texts.push_back(Narrow(event.caption) + ": " + Narrow(event.text));
    return texts;
  }

  PanelTestMachine machine_{"btpairing"};
  std::shared_ptr<win::ManualClock> clock_;
};

TEST_F(Pairing, PairedListFromTheStacksValues)
{
  struct Case {
    const char16_t* name;
    uint32_t type;
  };
  // A name that counts has 15 characters: the prefix key or pin and 12 hexadecimal digits, with
  // upper and lower case alike. The value must also be REG_BINARY. The rejected rows break one of
  // these rules at a time.
  const Case values[] = {
      {u"key0019ABCDEF01", REG_BINARY},   {u"PIN0019abcdef01", REG_BINARY},  // one device, both marks
      {u"key19abcdef01", REG_BINARY},                                        // too few digits
      {u"pin00112233aabb", REG_SZ},                                          // not binary
      {u"key0000feedbeef00", REG_BINARY},                                    // longer than 15
      {u"abc0000feedbeef", REG_BINARY},                                      // other prefix
      {u"keyZZ00feedbeef", REG_BINARY},                                      // not hexadecimal
      {u"KEY0000000000aa", REG_BINARY},                                      // prefix in any case
  };
  // The data is the same three bytes throughout, so only the name and the type decide whether a
  // value is taken.
  for (const Case& value : values)
    SetBinaryValue(kStackKey, value.name, {1, 2, 3}, value.type);

  CPairedDeviceList list;
  // With true, devices found in the registry but not yet in the list are added; with false, as
  // further down, only those already listed are marked.
  list.MarkPaired(true);
  std::vector<std::string> rows;
  for (const CString& row : list.Rows())
    rows.push_back(Narrow(row));
  // The key and the PIN of one address merge into a single row. Without a known name a row shows
  // just the address, in lower case even where the value name has capitals.
  EXPECT_EQ(rows, (std::vector<std::string>{"(paired)0019abcdef01", "(paired)0000000000aa"}));
  EXPECT_TRUE(list.Devices()[0].hasKey);
  EXPECT_TRUE(list.Devices()[0].hasPin);

  // Known devices keep their names; unknown ones are not added then.
  CPairedDeviceList found;
  found.Add(kPhone, u"Phone");
  found.Add(kMeter, u"Meter");
  found.MarkPaired(false);
  rows.clear();
  for (const CString& row : found.Rows())
    rows.push_back(Narrow(row));
  // The meter's only value is of type REG_SZ, so it stays unmarked. The six spaces are as wide as
  // the word "paired" and keep the rows aligned.
  EXPECT_EQ(rows, (std::vector<std::string>{"(paired)Phone (0019abcdef01)", "(      )Meter (00112233aabb)"}));
}

TEST_F(Pairing, NoStackKeyGivesAnEmptyList)
{
  // A missing registry key counts as no paired devices, not as an error.
  CPairedDeviceList list;
  list.MarkPaired(true);
  EXPECT_TRUE(list.Devices().empty());
}

TEST_F(Pairing, SearchFindsTheDevicesInRangeAndThenTheirNames)
{
  // The last field of a peer tells whether it accepts a connection. The meter refuses one and is
  // still found and named, so a search does not depend on connecting.
  machine_.SetPeers({{kPhone, "Phone", "1234"}, {kMeter, "Meter", "", false}});
  std::atomic<bool> stop{false};
  const auto events = Collect([&](const PairingPoster& post) { RunInquiry(stop, post); });
  // The addresses come together in one event, before the names, so a list can be filled at once
  // and given its names afterwards.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, PairingEvent::Kind::Found);
  EXPECT_EQ(events[0].found, (std::vector<BtAddress>{kPhone, kMeter}));
  ASSERT_EQ(events[1].kind, PairingEvent::Kind::Names);
  ASSERT_EQ(events[1].names.size(), 2u);
  EXPECT_EQ(events[1].names[0].first, kPhone);
  EXPECT_EQ(Narrow(events[1].names[0].second), "Phone");
  EXPECT_EQ(Narrow(events[1].names[1].second), "Meter");
  EXPECT_EQ(events[2].kind, PairingEvent::Kind::SearchEnded);
}

TEST_F(Pairing, AStoppedSearchSkipsTheNames)
{
  machine_.SetPeers({{kPhone, "Phone", "1234"}});
  // The stop is set before the search starts. Found is still posted, with no devices, and
  // SearchEnded still closes the sequence, so a receiver that waits for the end is not left
  // waiting.
  std::atomic<bool> stop{true};
  const auto events = Collect([&](const PairingPoster& post) { RunInquiry(stop, post); });
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, PairingEvent::Kind::Found);
  EXPECT_TRUE(events[0].found.empty());
  EXPECT_EQ(events[1].kind, PairingEvent::Kind::SearchEnded);
}

TEST_F(Pairing, PairingSucceedsOnlyWithThePeersPin)
{
  machine_.SetPeers({{kPhone, "Phone", "1234"}, {kMeter, "Meter", "9999"}, {kFar, "Far", "", false}});
  std::atomic<bool> closing{false};
  // The time is taken from the manual clock, so the ten seconds checked below are ticks of that
  // clock.
  const uint64_t start = clock_->TickMs();
  auto events = Collect([&](const PairingPoster& post) { RunPair(kPhone, u"1234", closing, post); });
  EXPECT_EQ(Messages(events), std::vector<std::string>{"Success: Pairing succeeded!"});
  ASSERT_EQ(events.size(), 1u) << "the outcome's box ends the work";
  EXPECT_TRUE(events.back().endsWork);
  EXPECT_GE(clock_->TickMs() - start, 10000u) << "the peer gets ten seconds";
  // Success leaves two values for the address: a key of 16 bytes and the PIN as plain characters,
  // one byte each, without a terminator.
  EXPECT_EQ(ReadValue(kStackKey, u"key0019abcdef01").size(), 16u);
  EXPECT_EQ(ReadValue(kStackKey, u"pin0019abcdef01"), (std::vector<uint8_t>{'1', '2', '3', '4'}));

  // The meter expects another PIN. The connection succeeds, so there is one box only, and no key
  // is left behind.
  events = Collect([&](const PairingPoster& post) { RunPair(kMeter, u"1234", closing, post); });
  EXPECT_EQ(Messages(events), std::vector<std::string>{"Error: Pairing failed!"});
  EXPECT_FALSE(HasValue(kStackKey, u"key00112233aabb"));

  // This peer refuses the connection, which gives two boxes: the reason first, then the outcome.
  // Only the second may end the work.
  events = Collect([&](const PairingPoster& post) { RunPair(kFar, u"1234", closing, post); });
  EXPECT_EQ(Messages(events), (std::vector<std::string>{"Error: Connection failed", "Error: Pairing failed!"}));
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events.front().endsWork) << "the list is read again after the last box only";
  EXPECT_TRUE(events.back().endsWork);

  // The list is built anew after all three attempts, so the marks come from what the attempts left
  // in the registry.
  CPairedDeviceList list;
  list.Add(kPhone, u"Phone");
  list.Add(kMeter, u"Meter");
  list.MarkPaired(false);
  EXPECT_TRUE(list.Devices()[0].hasKey);
  EXPECT_FALSE(list.Devices()[1].hasKey);
  EXPECT_FALSE(list.Devices()[1].hasPin) << "a failed attempt takes its PIN back";
  EXPECT_EQ(FormatDeviceRow(list.Devices()[1]), CString(u"(      )Meter (00112233aabb)"));
  EXPECT_FALSE(HasValue(kStackKey, u"pin0000feedbeef")) << "also after a connection that failed";
}

TEST_F(Pairing, OnlyTheFirstSixteenPinCharactersGoToTheStack)
{
  // The peer's PIN has 16 digits and the one entered has 20, so pairing can succeed only if the
  // rest is cut off before the PIN reaches the stack.
  machine_.SetPeers({{kPhone, "Phone", "1234567890123456"}});
  std::atomic<bool> closing{false};
  const auto events =
      Collect([&](const PairingPoster& post) { RunPair(kPhone, u"12345678901234567890", closing, post); });
  EXPECT_EQ(Messages(events), std::vector<std::string>{"Success: Pairing succeeded!"});
  EXPECT_EQ(ReadValue(kStackKey, u"pin0019abcdef01").size(), 16u);
  // A PIN of length 0 is refused with an error code, even though the pointer is valid.
  EXPECT_EQ(BtSetPin(kPhone, reinterpret_cast<const uint8_t*>("x"), 0), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Pairing, AConnectionThatFailsWithoutASystemErrorIsAFailure)
{
  machine_.SetPeers({{kPhone, "Phone", "1234"}});
  Stack().failConnectionSilently = true;
  uint16_t connection = 0;
  // BtCreateConnection has to turn a failed call with ERROR_SUCCESS into some other code; passed
  // on unchanged, it would look like a connection to callers that compare with ERROR_SUCCESS.
  EXPECT_NE(BtCreateConnection(kPhone, connection), static_cast<DWORD>(ERROR_SUCCESS));
  std::atomic<bool> closing{false};
  const auto events = Collect([&](const PairingPoster& post) { RunPair(kPhone, u"1234", closing, post); });
  EXPECT_EQ(Messages(events), (std::vector<std::string>{"Error: Connection failed", "Error: Pairing failed!"}));
  // The attempt ends like one with an ordinary connection error: no key, and the PIN it had set is
  // removed.
  EXPECT_FALSE(HasValue(kStackKey, u"key0019abcdef01"));
  EXPECT_FALSE(HasValue(kStackKey, u"pin0019abcdef01"));
}

TEST_F(Pairing, ClosingDuringTheWaitEndsThePairing)
{
  machine_.SetPeers({{kPhone, "Phone", "1234"}});
  // Closing is set from the start, so the attempt is abandoned. No box may appear, since the
  // window that would own it is going away, but the PIN must still be taken back.
  std::atomic<bool> closing{true};
  const auto events = Collect([&](const PairingPoster& post) { RunPair(kPhone, u"1234", closing, post); });
  EXPECT_TRUE(Messages(events).empty());
  EXPECT_FALSE(HasValue(kStackKey, u"key0019abcdef01"));
  EXPECT_FALSE(HasValue(kStackKey, u"pin0019abcdef01")) << "the attempt ended unpaired";
}

TEST_F(Pairing, UnpairingRemovesKeyAndPin)
{
  machine_.SetPeers({{kPhone, "Phone", "1234"}});
  std::atomic<bool> closing{false};
  Collect([&](const PairingPoster& post) { RunPair(kPhone, u"1234", closing, post); });
  // Proves that there is something to remove; otherwise the checks after RunUnpair would pass even
  // if pairing had left nothing.
  ASSERT_TRUE(HasValue(kStackKey, u"key0019abcdef01"));
  const auto events = Collect([&](const PairingPoster& post) { RunUnpair(kPhone, post); });
  EXPECT_TRUE(Messages(events).empty());
  EXPECT_FALSE(HasValue(kStackKey, u"key0019abcdef01"));
  EXPECT_FALSE(HasValue(kStackKey, u"pin0019abcdef01"));
  CPairedDeviceList list;
  list.MarkPaired(true);
  EXPECT_TRUE(list.Devices().empty());
}

// MFC builds the profile path from the registry key and the application name, which gives
// Software\BT_Pairing\btpairing. The section Dialog below it holds the PIN.
class PinApp : public CWinApp {
public:
  PinApp() : CWinApp(u"btpairing") { SetRegistryKey(u"BT_Pairing"); }
};

TEST_F(Pairing, ThePinIsKeptSealedAndAClearOneIsSealedOnReading)
{
  static PinApp app;
  constexpr const char16_t* kProfile = u"Software\\BT_Pairing\\btpairing\\Dialog";
  EXPECT_FALSE(LoadStoredPin(app).has_value());
  // Stores the PIN as a readable string. The next load must return it unchanged and, as a side
  // effect, replace the stored value with the sealed form.
  SetStringValue(kProfile, u"PIN", u"5807", true);
  EXPECT_EQ(Narrow(LoadStoredPin(app).value_or(u"")), "5807");

  HKEY key = nullptr;
  // Reads the value directly, past LoadStoredPin, to see what is really stored. The first query
  // gives the size for the buffer and the second fetches the data.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kProfile, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExW(key, u"PIN", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  std::vector<uint8_t> stored(size);
  RegQueryValueExW(key, u"PIN", nullptr, &type, stored.data(), &size);
  RegCloseKey(key);
  // The value was written as a string, so the binary type shows that loading replaced it.
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  const std::u16string clear = u"5807";
  const auto* clearBytes = reinterpret_cast<const uint8_t*>(clear.data());
  // The four characters take 8 bytes in UTF-16; that sequence must not occur anywhere in the
  // stored data.
  EXPECT_EQ(std::search(stored.begin(), stored.end(), clearBytes, clearBytes + 8), stored.end());

  // A PIN is text, not a number: the leading zeros have to survive storing and loading.
  ASSERT_TRUE(StorePin(app, u"0042"));
  EXPECT_EQ(Narrow(LoadStoredPin(app).value_or(u"")), "0042");
  // The default PIN comes from a value of its own, apart from the stored one: it is empty here
  // although a PIN has just been stored.
  EXPECT_TRUE(DefaultPin().IsEmpty());
  SetStringValue(u"Software\\ZRV", u"BluetoothDefaultPIN", u"5807");
  EXPECT_EQ(Narrow(DefaultPin()), "5807");
}

}  // namespace

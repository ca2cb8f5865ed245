// The Bluetooth stack driver's control calls on their 32-byte blocks.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bt/BluetoothStackDriver.h"
#include "win/TempMachine.h"
#include "win/bluetooth.h"
#include "win/error.h"
#include "win/registry.h"

namespace {

using Block = std::array<uint8_t, 32>;

// Copies the value bytewise, so a field may stand at an offset its type isn't aligned for. T sets
// how many bytes are written, and the offset plus that size must not pass 32.
template <class T>
void Put(Block& b, size_t at, T v)
{
  std::memcpy(b.data() + at, &v, sizeof v);
}
template <class T>
T Get(const Block& b, size_t at)
{
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

// Calls the driver object directly, without registering or opening "BTD0:". Each test gets its own
// machine folder.
class Stack : public ::testing::Test {
protected:
  void SetUp() override
  {
    // PINs and link keys go to the registry, so the hive must lie in the test's folder before the
    // first control call.
    win::SetRegistryHive(machine_.Root() / "hive");
    const auto peer = machine_.Root() / "peer";
    std::filesystem::create_directories(peer);
    std::ofstream(peer / "pin.txt") << "4321\n";
    // Phone has a folder and can be reached; Far has none, so it is listed but can't be connected.
    machine_.Write("Windows/Bluetooth/devices.txt",
                   "local 00:80:98:00:00:01 OTDR\n"
                   "device 00:19:AB:CD:EF:01 Phone \"" +
                       peer.string() +
                       "\"\n"
                       "device 00:00:00:00:00:02 Far\n");
  }
  void TearDown() override { win::SetRegistryHive({}); }

  // Clears the error first, so a code left by an earlier call can't satisfy a later check.
  BOOL Call(DWORD code, Block& block)
  {
    error_ = 0;
    return driver_.Control(code, block.data(), error_);
  }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "btstack"};
  BluetoothStackDriver driver_;
  DWORD error_ = 0;
};

TEST_F(Stack, PinAuthenticationAndLinkKeys)
{
  Block pin{};
  Put<uint64_t>(pin, 0, 0x0019ABCDEF01ull);
  // One more than the longest PIN allowed.
  Put<uint32_t>(pin, 8, 17);
  EXPECT_FALSE(Call(BluetoothStackDriver::kSetPin, pin));
  EXPECT_EQ(error_, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  Put<uint32_t>(pin, 8, 4);
  // The PIN carries no terminating zero; the length at offset 8 bounds it.
  std::memcpy(pin.data() + 12, "4321", 4);
  ASSERT_TRUE(Call(BluetoothStackDriver::kSetPin, pin));

  Block connect{};
  Put<uint64_t>(connect, 0, 0x0019ABCDEF01ull);
  ASSERT_TRUE(Call(BluetoothStackDriver::kCreateConnection, connect));
  const uint16_t handle = Get<uint16_t>(connect, 8);
  EXPECT_NE(handle, 0);
  Block auth{};
  Put<uint64_t>(auth, 0, 0x0019ABCDEF01ull);
  ASSERT_TRUE(Call(BluetoothStackDriver::kAuthenticate, auth));
  Block close{};
  Put<uint16_t>(close, 0, handle);
  EXPECT_TRUE(Call(BluetoothStackDriver::kCloseConnection, close));
  // The first close used up the handle, so the same number is now unknown.
  EXPECT_FALSE(Call(BluetoothStackDriver::kCloseConnection, close));

  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"comm\\security\\bluetooth", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // Address 0x0019ABCDEF01 splits into 0019 and abcdef01, which gives this value name. The null
  // data pointer asks for type and size only.
  EXPECT_EQ(RegQueryValueExW(key, u"key0019abcdef01", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(size, 16u);
  RegCloseKey(key);

  Block revoke{};
  Put<uint64_t>(revoke, 0, 0x0019ABCDEF01ull);
  EXPECT_TRUE(Call(BluetoothStackDriver::kRevokeLinkKey, revoke));
  EXPECT_FALSE(Call(BluetoothStackDriver::kRevokeLinkKey, revoke));
  EXPECT_EQ(error_, static_cast<DWORD>(ERROR_NOT_FOUND));

  Block far{};
  // Address 2 is 00:00:00:00:00:02, the device Far.
  Put<uint64_t>(far, 0, 2);
  EXPECT_FALSE(Call(BluetoothStackDriver::kCreateConnection, far));
  EXPECT_EQ(error_, static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(Stack, LookupsListTheTableAndStartAgain)
{
  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  Block begin{};
  // The block holds only the pointer, so the query must outlive the call.
  Put(begin, 0, &query);
  Put<DWORD>(begin, 8, LUP_CONTAINERS);
  ASSERT_TRUE(Call(BluetoothStackDriver::kLookupBegin, begin));
  const uint64_t lookup = Get<uint64_t>(begin, 16);

  // 625 elements of 8 bytes make the 5000 bytes announced below, aligned for the pointers in the
  // record.
  std::vector<uint64_t> storage(625);
  auto next = [&](DWORD flags) {
    std::fill(storage.begin(), storage.end(), 0);
    auto* set = reinterpret_cast<WSAQUERYSETW*>(storage.data());
    set->dwSize = sizeof(WSAQUERYSETW);
    Block b{};
    Put(b, 0, lookup);
    Put<DWORD>(b, 8, flags);
    Put<DWORD>(b, 12, 5000);
    Put(b, 16, set);
    return Call(BluetoothStackDriver::kLookupNext, b);
  };
  int count = 0;
  // The first failed call ends the loop; the count of 2 shows that the unreachable Far is listed
  // too.
  while (next(LUP_RETURN_ADDR))
    ++count;
  EXPECT_EQ(count, 2);
  Block reset{};
  Put(reset, 0, lookup);
  // Buffer and length stay zero, as a restart needs. The look-up stands at its end here, so the
  // next call would otherwise fail.
  Put<DWORD>(reset, 8, BluetoothStackDriver::kResetIterator);
  ASSERT_TRUE(Call(BluetoothStackDriver::kLookupNext, reset));
  ASSERT_TRUE(next(LUP_RETURN_NAME | LUP_RETURN_ADDR));
  const auto* set = reinterpret_cast<const WSAQUERYSETW*>(storage.data());
  EXPECT_EQ(std::u16string(set->lpszServiceInstanceName), u"Phone");
  Block end{};
  Put(end, 0, lookup);
  EXPECT_TRUE(Call(BluetoothStackDriver::kLookupEnd, end));
  EXPECT_FALSE(Call(BluetoothStackDriver::kLookupEnd, end));

  Block mode{};
  ASSERT_TRUE(Call(BluetoothStackDriver::kGetMode, mode));
  EXPECT_EQ(Get<uint32_t>(mode, 0), 3u);
}

}  // namespace

// Data protection: round trips, tampering, entropy and the machine key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "win/TempMachine.h"
#include "win/dpapi.h"
#include "win/error.h"
#include "win/heap.h"

namespace {

// Uses EXPECT rather than ASSERT because ASSERT returns without a value and cannot stand in a
// function that returns one. The bytes are copied so the LocalAlloc block can be freed here.
std::vector<BYTE> Protect(const std::string& text, DATA_BLOB* entropy = nullptr, LPCWSTR description = u"PIN")
{
  DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  DATA_BLOB out{};
  EXPECT_TRUE(CryptProtectData(&in, description, entropy, nullptr, nullptr, 0, &out));
  std::vector<BYTE> bytes(out.pbData, out.pbData + out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

// Takes the blob by value, as DATA_BLOB wants a pointer to non-const. On failure text keeps its
// old content.
bool Unprotect(std::vector<BYTE> blob, std::string& text, DATA_BLOB* entropy = nullptr)
{
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB out{};
  LPWSTR description = nullptr;
  if (!CryptUnprotectData(&in, &description, entropy, nullptr, nullptr, 0, &out))
    return false;
  text.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  LocalFree(description);
  return true;
}

TEST(DataProtection, RoundTripsAndHidesTheData)
{
  win::testing::TempMachine machine(win::MachineKind::Instrument, "dpapi");
  for (const std::string& text : {std::string("5807"), std::string(), std::string(300, 'x')}) {
    const std::vector<BYTE> blob = Protect(text);
    // Searching for an empty text would match at the beginning, so that case is left out.
    if (!text.empty()) {
      EXPECT_EQ(std::search(blob.begin(), blob.end(), text.begin(), text.end()), blob.end());
    }
    std::string back;
    ASSERT_TRUE(Unprotect(blob, back));
    EXPECT_EQ(back, text);
  }
  EXPECT_NE(Protect("5807"), Protect("5807")) << "each blob takes a nonce of its own";
}

TEST(DataProtection, RefusesChangedBlobsOtherEntropyAndOtherMachines)
{
  std::vector<BYTE> blob;
  {
    win::testing::TempMachine machine(win::MachineKind::Instrument, "dpapi");
    BYTE salt[] = {1, 2, 3};
    DATA_BLOB entropy{3, salt};
    blob = Protect("1234", &entropy);
    std::string back;
    // The entropy is part of what the tag covers, so leaving it out fails like a damaged blob.
    EXPECT_FALSE(Unprotect(blob, back));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    ASSERT_TRUE(Unprotect(blob, back, &entropy));
    EXPECT_EQ(back, "1234");
    std::vector<BYTE> changed = blob;
    // The last 20 bytes are 4 of ciphertext and 16 of tag, so this flips a bit in the first
    // ciphertext byte.
    changed[changed.size() - 20] ^= 1;
    EXPECT_FALSE(Unprotect(changed, back, &entropy));
    // The right magic, but 4 bytes fall short of the 36-byte minimum.
    EXPECT_FALSE(Unprotect({'D', 'P', 'B', '1'}, back));
    // Long enough at 40 bytes, so here the magic check is what refuses it.
    EXPECT_FALSE(Unprotect(std::vector<BYTE>(40, 0), back));
    EXPECT_TRUE(std::filesystem::exists(machine.Root() / "Windows" / "System" / "protect.key"));
    const auto perms = std::filesystem::status(machine.Root() / "Windows" / "System" / "protect.key").permissions();
    // The key file must give no rights to group or others.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
  }
  // The first machine is gone at the end of the block above. With the same entropy repeated here,
  // the key is the one thing left to differ, so a refusal shows that the new machine has its own.
  win::testing::TempMachine other(win::MachineKind::Instrument, "dpapi");
  BYTE salt[] = {1, 2, 3};
  DATA_BLOB entropy{3, salt};
  std::string back;
  EXPECT_FALSE(Unprotect(blob, back, &entropy));
}

TEST(DataProtection, MissingArgumentsAreRefused)
{
  win::testing::TempMachine machine(win::MachineKind::Instrument, "dpapi");
  DATA_BLOB out{};
  EXPECT_FALSE(CryptProtectData(nullptr, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Four bytes announced without a pointer; a count of zero with a null pointer would be accepted.
  DATA_BLOB in{4, nullptr};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
}

}  // namespace

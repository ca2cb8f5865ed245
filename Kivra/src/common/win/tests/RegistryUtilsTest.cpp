// The registry helpers against a fresh desktop hive per test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "common/util/KivraAssert.h"
#include "common/win/registryutils.h"

using namespace Quendor::Windows;

namespace {

// Both levels are absent from a fresh hive, so a test needs createBranch before using it; left
// uncreated, it serves as a missing key.
const std::u16string kClassKey = u"CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}";

// Each test gets its own folder and hive file, so keys made in one test are absent in the next.
class RegistryUtils : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern has to be a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivra-reg-XXXXXX").string();
    m_Folder = mkdtemp(pattern.data());
    win::SetRegistryHive(m_Folder / "desktop.hive");
  }
  void TearDown() override
  {
    // The hive is detached before its folder is deleted, so the registry no longer points at a
    // path that is going away.
    win::SetRegistryHive({});
    std::filesystem::remove_all(m_Folder);
  }

  // Returns the message of the RegistryException the action throws. Other exception types pass
  // through and fail the test.
  static std::string failure(const std::function<void()>& action)
  {
    try {
      action();
    } catch (const RegistryException& e) {
      return e.what();
    }
    // Nothing was thrown; the empty text then fails the comparison with an expected message.
    return "";
  }

  std::filesystem::path m_Folder;
};

// Outlives a single test, so a test clears it before recording.
std::vector<std::string> s_assertions;
// Returns normally, so the helper carries on after a failed check and one test can collect
// several.
void recordAssertion(const char* expression, const char*) { s_assertions.push_back(expression); }

}  // namespace

TEST_F(RegistryUtils, RootNamesAndPathJoin)
{
  const std::pair<HKEY, const char16_t*> roots[] = {{HKEY_CLASSES_ROOT, u"HKCR"},
                                                    {HKEY_CURRENT_CONFIG, u"HKCC"},
                                                    {HKEY_CURRENT_USER, u"HKCU"},
                                                    {HKEY_CURRENT_USER_LOCAL_SETTINGS, u"HKCULS"},
                                                    {HKEY_DYN_DATA, u"HKDD"},
                                                    {HKEY_PERFORMANCE_DATA, u"HKPD"},
                                                    {HKEY_PERFORMANCE_NLSTEXT, u"HKPNT"},
                                                    {HKEY_USERS, u"HKU"},
                                                    {HKEY_LOCAL_MACHINE, u"HKLM"}};
  for (const auto& [root, name] : roots)
    EXPECT_EQ(rootKeyName(root), name);
  // An unknown root is shown as its handle value, zero-padded to 16 upper-case hex digits.
  EXPECT_EQ(rootKeyName(reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234ABCD))), u"<0x000000001234ABCD>");
  EXPECT_EQ(fullKeyName(HKEY_CLASSES_ROOT, u"A\\B"), u"HKCR\\A\\B");
  // An empty key adds no trailing backslash.
  EXPECT_EQ(fullKeyName(HKEY_CLASSES_ROOT, u""), u"HKCR");
}

TEST_F(RegistryUtils, CreateBranchAndKeys)
{
  // A leading or trailing backslash adds no level. Deleting A at the end of each pass makes the
  // next spelling build both levels again.
  for (const char16_t* branch : {u"A\\B", u"\\A\\B", u"A\\B\\"}) {
    createBranch(HKEY_CURRENT_USER, branch);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"A"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, u"A\\B"));
    deleteKey(HKEY_CURRENT_USER, u"A", true);
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, u"A"));
  }
  createKey(HKEY_CLASSES_ROOT, u".sor");
  setStringValue(HKEY_CLASSES_ROOT, u".sor", u"", u"kept");
  createKey(HKEY_CLASSES_ROOT, u".sor");  // exists: nothing changes
  DWORD type = 0;
  // "kept" is 4 characters plus the terminator, 5 x 2 = 10 bytes, so the second createKey left the
  // default value alone.
  EXPECT_EQ(getValue(HKEY_CLASSES_ROOT, u".sor", u"", type).size(), 10u);
  createKey(HKEY_CLASSES_ROOT, u".sor", u"ShellEx");
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u".sor\\ShellEx"));
  // This overload does not create a missing parent; code 2 is ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(failure([] { createKey(HKEY_CLASSES_ROOT, u"Missing", u"Child"); }),
            "Error occurred while accessing registry: could not open a key (HKCR\\Missing, code 2)");
}

TEST_F(RegistryUtils, EmptyArgumentsAreReported)
{
  s_assertions.clear();
  // The handler is process-wide state, so the previous one is put back after the calls.
  const auto previous = Quendor::setAssertionHandler(recordAssertion);
  createKey(HKEY_CURRENT_USER, u"");
  createKey(HKEY_CURRENT_USER, u"", u"x");
  createBranch(HKEY_CURRENT_USER, u"");
  deleteKey(HKEY_CURRENT_USER, u"", true);
  Quendor::setAssertionHandler(previous);
  // One entry per call, in call order. The texts are the checked expressions themselves, so
  // rewording a condition in the helpers changes them.
  EXPECT_EQ(s_assertions, (std::vector<std::string>{"!key.empty()", "(!parentKey.empty()) && (!key.empty())",
                                                    "!branch.empty()", "!key.empty()"}));
}

TEST_F(RegistryUtils, DeleteKeys)
{
  deleteKey(HKEY_CLASSES_ROOT, u"Nothing\\Here", false);  // quietly nothing
  createBranch(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings\\Deep");
  // Settings still holds Deep, so the non-recursive delete is refused with code 5,
  // ERROR_ACCESS_DENIED.
  EXPECT_EQ(failure([] { deleteKey(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings", false); }),
            "Error occurred while accessing registry: could not delete a key (HKCR\\" +
                std::string("CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}\\Settings, code 5)"));
  deleteKey(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings", true);
  EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings"));
  // Recursion only goes downwards; the parent stays.
  EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kClassKey));
}

TEST_F(RegistryUtils, ValuesAndTheirErrors)
{
  createKey(HKEY_CLASSES_ROOT, u"K");
  // A missing key is an error here, unlike a missing value, and this message carries no code.
  EXPECT_EQ(failure([] { valueExists(HKEY_CLASSES_ROOT, kClassKey + u"\\Settings", u"x"); }),
            "Error occurred while accessing registry: could not open a key "
            "(HKCR\\CLSID\\{8309DE88-AA90-496D-A213-7E6967F50AAA}\\Settings)");
  EXPECT_FALSE(valueExists(HKEY_CLASSES_ROOT, u"K", u"missing"));

  // Null data with size 0 stores a value that exists but has no bytes.
  setValue(HKEY_CLASSES_ROOT, u"K", u"empty", REG_BINARY, nullptr, 0);
  DWORD type = 0;
  EXPECT_TRUE(getValue(HKEY_CLASSES_ROOT, u"K", u"empty", type).empty());
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // A non-zero type is a demand: the value exists but is REG_BINARY, so the call fails with code
  // 0, not 2.
  DWORD wrong = REG_SZ;
  EXPECT_EQ(failure([&] { getValue(HKEY_CLASSES_ROOT, u"K", u"empty", wrong); }),
            "Error occurred while accessing registry: could not query a value (HKCR\\K:empty, code 0)");
  EXPECT_EQ(failure([&] { getBinaryValue(HKEY_CLASSES_ROOT, u"K", u"none"); }),
            "Error occurred while accessing registry: could not query a value (HKCR\\K:none, code 2)");
  // setValue does not create the key. The literal is the number 1 as a little-endian DWORD.
  EXPECT_EQ(failure([] { setValue(HKEY_CLASSES_ROOT, u"Nope", u"v", REG_DWORD, "\1\0\0\0", 4); }),
            "Error occurred while accessing registry: could not open a key (HKCR\\Nope, code 2)");

  const uint8_t bytes[] = {1, 2, 3};
  setValue(HKEY_CLASSES_ROOT, u"K", u"bin", REG_BINARY, bytes, 3);
  EXPECT_EQ(getBinaryValue(HKEY_CLASSES_ROOT, u"K", u"bin"), (std::vector<uint8_t>{1, 2, 3}));
  copyValue(HKEY_CLASSES_ROOT, u"K", u"bin", u"copy");
  DWORD copied = 0;
  EXPECT_EQ(getValue(HKEY_CLASSES_ROOT, u"K", u"copy", copied), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(copied, static_cast<DWORD>(REG_BINARY));
  // The empty name means the key's default value, which K never received, so nothing follows the
  // colon.
  EXPECT_EQ(failure([] { copyValue(HKEY_CLASSES_ROOT, u"K", u"", u"backup"); }), "Value does not exist (HKCR\\K:)");

  deleteValue(HKEY_CLASSES_ROOT, u"K", u"copy");
  EXPECT_FALSE(valueExists(HKEY_CLASSES_ROOT, u"K", u"copy"));
  deleteValue(HKEY_CLASSES_ROOT, u"K", u"copy");     // missing value: quiet
  deleteValue(HKEY_CLASSES_ROOT, u"Gone", u"copy");  // missing key: quiet
}

TEST_F(RegistryUtils, StringValues)
{
  createKey(HKEY_CURRENT_USER, u"S");
  // Detect picks REG_EXPAND_SZ for the text with percent signs, while Plain and Expandable
  // override the text. The unknown kind 9 gives REG_SZ despite them.
  const std::tuple<const char16_t*, int32_t, DWORD> cases[] = {{u"%SystemRoot%\\x.dll", Detect, REG_EXPAND_SZ},
                                                               {u"plain", Detect, REG_SZ},
                                                               {u"%x%", Plain, REG_SZ},
                                                               {u"y", Expandable, REG_EXPAND_SZ},
                                                               {u"%z%", 9, REG_SZ}};
  for (const auto& [text, kind, expected] : cases) {
    setStringValue(HKEY_CURRENT_USER, u"S", u"v", text, kind);
    DWORD type = 0;
    const auto data = getValue(HKEY_CURRENT_USER, u"S", u"v", type);
    EXPECT_EQ(type, expected);
    // The terminator is stored too: "plain" takes (5 + 1) x 2 = 12 bytes.
    EXPECT_EQ(data.size(), (std::u16string(text).size() + 1) * 2);
  }
  setStringValue(HKEY_CURRENT_USER, u"S", u"e", u"old", Plain);
  // A string already there is kept, so "old" survives.
  ensureStringValue(HKEY_CURRENT_USER, u"S", u"e", u"new");
  DWORD type = 0;
  auto data = getValue(HKEY_CURRENT_USER, u"S", u"e", type);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data())), u"old");
  setValue(HKEY_CURRENT_USER, u"S", u"e", REG_DWORD, "\1\0\0\0", 4);
  // A value of a non-string type is replaced.
  ensureStringValue(HKEY_CURRENT_USER, u"S", u"e", u"new");
  // type still holds REG_SZ from the earlier read, so this call also demands a string and would
  // throw on a leftover REG_DWORD.
  data = getValue(HKEY_CURRENT_USER, u"S", u"e", type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data())), u"new");
  ensureStringValue(HKEY_CURRENT_USER, u"S", u"fresh", u"made");
  EXPECT_TRUE(valueExists(HKEY_CURRENT_USER, u"S", u"fresh"));
}

// The message is narrow text in the ANSI code page: the four Cyrillic letters become CA EB FE F7,
// one byte each.
TEST_F(RegistryUtils, KeyNamesOutsideTheAnsiPage)
{
  // Cyrillic is in page 1251; CJK is not and becomes '?'.
  EXPECT_EQ(failure([] { getBinaryValue(HKEY_CURRENT_USER, u"\u041a\u043b\u044e\u0447\u4e2d", u"v"); }),
            "Error occurred while accessing registry: could not open a key (HKCU\\\xCA\xEB\xFE\xF7?, code 2)");
}

TEST_F(RegistryUtils, PredefinedRootsWithoutATree)
{
  // keyExists answers false for such a root, whereas createKey reports the failed existence check
  // as an exception.
  EXPECT_FALSE(keyExists(HKEY_DYN_DATA, u"X"));
  const std::string text = failure([] { createKey(HKEY_DYN_DATA, u"X"); });
  // rfind from position 0 tests for a prefix, which leaves the code number open.
  EXPECT_EQ(text.rfind("Error occurred while accessing registry: could not check if a key exists (HKDD\\X, code ", 0),
            0u)
      << text;
}

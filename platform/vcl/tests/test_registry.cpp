// TRegistry over the machine's registry hive.
#include <gtest/gtest.h>

#include "vcl_print.h"

#include "vcl/Classes.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// Points the registry at a hive file under a temporary machine's root for the length of one test.
// The machine member outlives the destructor body, so the hive path is reset before the machine
// goes. Declare it ahead of any TRegistry, so that those are destroyed first.
struct RegistryMachine {
  win::testing::TempMachine machine{win::MachineKind::Desktop, "vclreg"};
  RegistryMachine() { win::SetRegistryHive(machine.Root() / "test.hive"); }
  ~RegistryMachine() { win::SetRegistryHive({}); }
};

}  // namespace

TEST(TRegistry, WritesAndReadsValues)
{
  RegistryMachine m;
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey(u"\\Software\\Maker\\App", false));
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maker\\App", true));
  // The leading backslash means "from the root key" and is dropped from the stored path.
  EXPECT_EQ(reg.CurrentPath(), u"Software\\Maker\\App");
  reg.WriteString(u"Path", u"C:\\Данные");
  reg.WriteInteger(u"Count", -5);
  reg.WriteBool(u"Flag", true);
  reg.WriteFloat(u"Scale", 1.25);
  uint8_t blob[3] = {1, 2, 3};
  reg.WriteBinaryData(u"Blob", blob, 3);
  reg.CloseKey();

  // A second object, so the values must come from the hive and not from state kept in reg.
  TRegistry r2(KEY_READ);
  ASSERT_TRUE(r2.OpenKeyReadOnly(u"Software\\Maker\\App"));
  // Written as "Path": value names ignore case.
  EXPECT_EQ(r2.ReadString(u"path"), u"C:\\Данные");
  EXPECT_EQ(r2.ReadInteger(u"Count"), -5);
  EXPECT_TRUE(r2.ReadBool(u"Flag"));
  EXPECT_DOUBLE_EQ(r2.ReadFloat(u"Scale"), 1.25);
  uint8_t got[8] = {};
  // The result is the 3 bytes stored, not the 8 the buffer could hold.
  EXPECT_EQ(r2.ReadBinaryData(u"Blob", got, 8), 3);
  EXPECT_EQ(got[2], 3);
  EXPECT_TRUE(r2.ValueExists(u"Count"));
  EXPECT_FALSE(r2.ValueExists(u"Nothing"));
  EXPECT_EQ(r2.GetDataType(u"Path"), rdString);
  EXPECT_EQ(r2.GetDataType(u"Count"), rdInteger);
  EXPECT_EQ(r2.GetDataSize(u"Nothing"), -1);

  // A missing string is empty; a missing or mistyped number throws.
  EXPECT_EQ(r2.ReadString(u"Nothing"), u"");
  EXPECT_THROW(r2.ReadInteger(u"Nothing"), ERegistryException);
  EXPECT_THROW(r2.ReadInteger(u"Path"), ERegistryException);
  EXPECT_THROW(r2.ReadString(u"Count"), ERegistryException);
  try {
    // The same call is already required to throw above; this block checks only the message.
    r2.ReadInteger(u"Nothing");
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, u"Invalid data type for 'Nothing'");
  }
  TStringList names;
  r2.GetValueNames(&names);
  // Values are listed in the order they were written, not sorted.
  EXPECT_EQ(names.CommaText(), u"Path,Count,Flag,Scale,Blob");
}

TEST(TRegistry, KeysRelativeAbsoluteAndDeleted)
{
  RegistryMachine m;
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maker", true));
  ASSERT_TRUE(reg.OpenKey(u"Child B", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), u"Software\\Maker\\Child B");
  // The leading backslash leaves Child B, so this key becomes its sibling.
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maker\\Child A", true));
  reg.WriteString(u"v", u"1");
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Maker", false));
  EXPECT_TRUE(reg.HasSubKeys());
  TStringList keys;
  reg.GetKeyNames(&keys);
  // Child B was created first, yet Child A is listed first.
  EXPECT_EQ(keys.CommaText(), u"\"Child A\",\"Child B\"");
  EXPECT_TRUE(reg.KeyExists(u"Child A"));
  EXPECT_TRUE(reg.DeleteKey(u"Child A"));
  EXPECT_FALSE(reg.KeyExists(u"Child A"));
  reg.CloseKey();
  // With no key open, the path is resolved from the root key, still HKEY_LOCAL_MACHINE.
  EXPECT_TRUE(reg.KeyExists(u"\\Software\\Maker\\Child B"));
  // Roots are separate trees.
  TRegistry user;
  EXPECT_FALSE(user.KeyExists(u"\\Software\\Maker"));
}

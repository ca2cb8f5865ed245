// PropSys.dll: schema files recorded in the machine's registry, and values
// brought to the types the recorded schemas give their keys.
#include <gtest/gtest.h>

#include <fstream>

#include "ComFixture.h"
#include "standin/text.h"
#include "win/heap.h"
#include "win/propsys.h"
#include "win/shlwapi.h"

namespace {

// Loads the property system library, calls its register, unregister and coerce functions by
// exported name, and checks the results in the registry and in the values. The tests write schema
// files below a temporary machine root, register them by Windows path and read the records back
// from the registry. Coercion then looks a key up in the registered schemas, so registering has to
// come first. The format identifier here must equal the one spelled as text in the generated
// descriptions, or no key would match.
constexpr GUID kFormat = {0x0F4D0058, 0xC333, 0x494D, {0xBF, 0x61, 0x00, 0x1E, 0x6C, 0xF7, 0x17, 0x7C}};
const char16_t* kSchemaKey = u"Software\\Microsoft\\Windows\\CurrentVersion\\PropertySystem\\PropertySchema";

class PropSysTest : public ComTest {
protected:
  void SetUp() override
  {
    ComTest::SetUp();
    library_ = LoadLibraryW(win::ToWindowsPath(PROPSYS_PATH).c_str());
    ASSERT_NE(library_, nullptr);
    register_ = reinterpret_cast<PFN_PSRegisterPropertySchema>(GetProcAddress(library_, "PSRegisterPropertySchema"));
    unregister_ =
        reinterpret_cast<PFN_PSUnregisterPropertySchema>(GetProcAddress(library_, "PSUnregisterPropertySchema"));
    coerce_ = reinterpret_cast<PFN_PSCoerceToCanonicalValue>(GetProcAddress(library_, "PSCoerceToCanonicalValue"));
    ASSERT_TRUE(register_ && unregister_ && coerce_);
  }
  void TearDown() override
  {
    // The three function pointers point into the library and are dead after this call. The base
    // fixture goes last, the reverse of SetUp.
    FreeLibrary(library_);
    ComTest::TearDown();
  }
  std::u16string Write(const std::string& name, const std::string& text)
  {
    // The file goes into the host folder that serves as drive C, while the result is the Windows
    // spelling: "sor.propdesc" comes back as "C:\sor.propdesc".
    machine_.Write(std::filesystem::path("C") / name, text);
    return u"C:\\" + win::Utf8ToUtf16(name);
  }
  static std::string Schema(const std::string& descriptions)
  {
    return "<?xml version=\"1.0\"?>\n<schema xmlns=\"http://schemas.microsoft.com/windows/2006/propertydescription\""
           " schemaVersion=\"1.0\">\n<propertyDescriptionList publisher=\"Q\" product=\"K\">\n" +
           descriptions + "</propertyDescriptionList>\n</schema>\n";
  }
  static std::string Description(const char* name, int pid, const char* type)
  {
    return std::string("<propertyDescription name=\"") + name +
           "\" formatID=\"{0F4D0058-C333-494D-BF61-001E6CF7177C}\" propID=\"" + std::to_string(pid) +
           "\"><typeInfo type=\"" + type + "\"/></propertyDescription>\n";
  }
  // The recorded paths.
  static std::vector<std::u16string> Records()
  {
    std::vector<std::u16string> uris;
    HKEY root = nullptr;
    // No key means that nothing was recorded, so the list is empty and the test does not fail
    // here.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSchemaKey, 0, KEY_READ, &root) != ERROR_SUCCESS)
      return uris;
    for (DWORD i = 0;; ++i) {
      WCHAR name[64];
      // Set anew in each round, because RegEnumKeyExW replaces it with the length of the name it
      // found.
      DWORD n = 64;
      if (RegEnumKeyExW(root, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      WCHAR uri[512] = {};
      // Two bytes are held back from the zeroed buffer, so the text stays terminated even if the
      // stored value has no terminator of its own.
      DWORD size = sizeof uri - 2;
      HKEY sub = nullptr;
      RegOpenKeyExW(root, name, 0, KEY_READ, &sub);
      // The full path as the default value, the file's name in "URI".
      RegQueryValueExW(sub, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(uri), &size);
      WCHAR fileName[512] = {};
      size = sizeof fileName - 2;
      RegQueryValueExW(sub, u"URI", nullptr, nullptr, reinterpret_cast<LPBYTE>(fileName), &size);
      RegCloseKey(sub);
      const std::u16string path(uri);
      // For "C:\sor.propdesc" the last separator is at index 2, so the name starts at 3. Without a
      // separator, npos + 1 wraps to 0 and the whole path is compared.
      EXPECT_EQ(std::u16string(fileName), path.substr(path.find_last_of(u"\\/") + 1)) << "URI of " << i;
      uris.emplace_back(path);
    }
    RegCloseKey(root);
    return uris;
  }

  HMODULE library_ = nullptr;
  PFN_PSRegisterPropertySchema register_ = nullptr;
  PFN_PSUnregisterPropertySchema unregister_ = nullptr;
  PFN_PSCoerceToCanonicalValue coerce_ = nullptr;
};

TEST_F(PropSysTest, SchemaIsRecordedOnceAndRemoved)
{
  const std::u16string path = Write("sor.propdesc", Schema(Description("Q.K.Wavelength", 300, "UInt32")));
  EXPECT_EQ(register_(path.c_str()), S_OK);
  // Paths are compared without regard to case, and the record keeps the spelling of the first
  // registration.
  EXPECT_EQ(register_(u"c:\\SOR.PROPDESC"), S_OK);  // the same file under another spelling
  EXPECT_EQ(Records(), (std::vector<std::u16string>{path}));

  const std::u16string other = Write("other.propdesc", Schema(Description("Q.K.Other", 7, "String")));
  EXPECT_EQ(register_(other.c_str()), S_OK);
  EXPECT_EQ(Records().size(), 2u);

  EXPECT_EQ(unregister_(path.c_str()), S_OK);
  EXPECT_EQ(Records(), (std::vector<std::u16string>{other}));
  EXPECT_EQ(unregister_(path.c_str()), S_OK);  // nothing left to remove
}

TEST_F(PropSysTest, FilesThatAreNoSchemaAreRefused)
{
  EXPECT_EQ(register_(u"C:\\missing.propdesc"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(register_(Write("plain.txt", "no xml here").c_str()), E_FAIL);
  EXPECT_EQ(register_(Write("other.xml", "<other/>").c_str()), E_FAIL);
  // Well-formed XML with the right root is still refused when a type name is unknown.
  EXPECT_EQ(register_(Write("badtype.propdesc", Schema(Description("Q.K.X", 1, "Colour"))).c_str()), E_FAIL);
  EXPECT_EQ(register_(nullptr), E_INVALIDARG);
  // A refused file must leave no partial record behind.
  EXPECT_TRUE(Records().empty());
}

TEST_F(PropSysTest, ValuesTakeTheRegisteredTypes)
{
  // Four keys under one format, told apart by their property number: 300, 101, 303 and 9. Number
  // 555, used further down, is left out on purpose.
  const std::u16string path = Write(
      "sor.propdesc", Schema(Description("Q.K.Wavelength", 300, "UInt32") + Description("Q.K.Cable", 101, "String") +
                             Description("Q.K.Range", 303, "Double") + Description("Q.K.Any", 9, "Any")));
  ASSERT_EQ(register_(path.c_str()), S_OK);

  // One variant serves all the steps, so each step depends on the state the one before left: a
  // string must be cleared or consumed before its pointer is overwritten.
  PROPVARIANT v;
  PropVariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = 1550;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 300}, &v), S_OK);
  EXPECT_EQ(v.vt, VT_UI4);
  EXPECT_EQ(v.ulVal, 1550u);

  v.vt = VT_R8;
  v.dblVal = 1550.5;  // no whole number
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 300}, &v), DISP_E_OVERFLOW);
  // A failed conversion clears the value instead of leaving the old double in place.
  EXPECT_EQ(v.vt, VT_EMPTY);

  PropVariantInit(&v);
  ASSERT_EQ(SHStrDupW(u"12.5", &v.pwszVal), S_OK);
  // The type is set only after the copy succeeded, so the variant never claims a string it does
  // not own.
  v.vt = VT_LPWSTR;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 303}, &v), S_OK);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(v.dblVal, 12.5);

  v.vt = VT_R8;
  v.dblVal = 0.25;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 101}, &v), S_OK);
  ASSERT_EQ(v.vt, VT_LPWSTR);
  EXPECT_EQ(std::u16string(v.pwszVal), u"0.25");
  // The coerced text belongs to the variant and is freed here, before the next copy overwrites the
  // pointer.
  PropVariantClear(&v);

  ASSERT_EQ(SHStrDupW(u"", &v.pwszVal), S_OK);
  v.vt = VT_LPWSTR;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 101}, &v), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);  // an empty text has no canonical value

  ASSERT_EQ(SHStrDupW(u"cable", &v.pwszVal), S_OK);
  v.vt = VT_LPWSTR;
  // Text that is no number is a type mismatch, whereas 1550.5 above was a number that did not fit
  // and gave an overflow.
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 300}, &v), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(v.vt, VT_EMPTY);

  v.vt = VT_FILETIME;
  v.filetime = {1, 2};
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 9}, &v), S_OK);  // "Any" keeps the value
  EXPECT_EQ(v.vt, VT_FILETIME);

  v.vt = VT_R8;
  v.dblVal = 3;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 555}, &v), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(v.vt, VT_R8);  // a key no schema describes: untouched

  // A schema changed after it was recorded is read again.
  Write("sor.propdesc", Schema(Description("Q.K.Wavelength", 300, "Double")));
  // Moving the time three seconds ahead makes the file look changed even if both writes fall
  // within one tick of the file system's clock.
  std::filesystem::last_write_time(machine_.Root() / "C" / "sor.propdesc",
                                   std::filesystem::file_time_type::clock::now() + std::chrono::seconds(3));
  v.vt = VT_R8;
  v.dblVal = 1550;
  EXPECT_EQ(coerce_(PROPERTYKEY{kFormat, 300}, &v), S_OK);
  // The first schema would have turned this same 1550 into VT_UI4, so a double here shows that the
  // new text was read without registering again.
  EXPECT_EQ(v.vt, VT_R8);
}

TEST(ShellHelpers, StringCopiesPathTestsAndStorageMedia)
{
  LPWSTR copy = nullptr;
  EXPECT_EQ(SHStrDupW(u"trace", &copy), S_OK);
  EXPECT_EQ(std::u16string(copy), u"trace");
  CoTaskMemFree(copy);
  EXPECT_EQ(SHStrDupW(nullptr, &copy), E_INVALIDARG);
  // The variable still held the freed address, so null shows that the failing call wrote to it.
  EXPECT_EQ(copy, nullptr);

  // This test runs without the fixture and needs a machine root of its own before any path is
  // looked up.
  win::testing::TempMachine machine;
  std::filesystem::create_directories(machine.Root() / "C" / "folder");
  machine.Write("C/file.sor", "x");
  EXPECT_TRUE(PathIsDirectoryW(u"C:\\folder"));
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\file.sor"));
  EXPECT_FALSE(PathIsDirectoryW(u"C:\\missing"));

  STGMEDIUM medium = {};
  medium.tymed = TYMED_HGLOBAL;
  medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 16);
  // With no pUnkForRelease set, the call frees the block itself, so no GlobalFree follows.
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.tymed, static_cast<DWORD>(TYMED_NULL));
  EXPECT_EQ(medium.hGlobal, nullptr);
}

}  // namespace

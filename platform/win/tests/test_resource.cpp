// Resources as Win32 documents them: string loading, finding and sizing
// resources, language choice, enumeration, and the binary template forms
// the resource compiler stores; plus the compiler's error reports.
#include <dlfcn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixture_ids.h"
#include "standin/path.h"
#include "win/error.h"
#include "win/module.h"
#include "win/rsrc.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes match the file exactly. A file that cannot be opened gives an
// empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture library, loaded once for the whole program.
HMODULE FixtureLibrary()
{
  // The static local makes dlopen run on the first call only; later calls return the same handle.
  // The library is not closed here, so pointers into its resources stay valid between tests.
  // HMODULE is simply the dlopen handle.
  static void* handle = dlopen(FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  return static_cast<HMODULE>(handle);
}

// Every test runs against the resource-only library and against the test
// program itself (module NULL), which carries the same script.
class ResourceTest : public ::testing::TestWithParam<bool> {
protected:
  // The library is checked even when the parameter selects the program itself. A failed ASSERT in
  // SetUp keeps the test body from running with an unusable module.
  void SetUp() override
  {
    ASSERT_NE(FixtureLibrary(), nullptr) << dlerror();
    module = GetParam() ? FixtureLibrary() : nullptr;
  }
  // Returns a copy of the resource's bytes. A resource that is not found gives an empty vector,
  // the same result as one of size zero, so tests that care about the difference call
  // FindResourceW themselves.
  std::vector<uint8_t> Data(LPCWSTR name, LPCWSTR type)
  {
    HRSRC r = FindResourceW(module, name, type);
    if (!r)
      return {};
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
    return std::vector<uint8_t>(p, p + SizeofResource(module, r));
  }
  // Like Data, but for one language. FindResourceExW takes the type before the name, the reverse
  // of FindResourceW. The result of LoadResource is used directly as the data address, without
  // LockResource, so this also checks that the two agree.
  std::vector<uint8_t> DataEx(LPCWSTR name, LPCWSTR type, WORD language)
  {
    HRSRC r = FindResourceExW(module, type, name, language);
    if (!r)
      return {};
    const uint8_t* p = static_cast<const uint8_t*>(LoadResource(module, r));
    return std::vector<uint8_t>(p, p + SizeofResource(module, r));
  }
  // Built from the returned count rather than up to the terminator, so an embedded null would not
  // shorten the text. The buffer has room for 255 characters and the terminator.
  std::u16string String(UINT id)
  {
    WCHAR buffer[256];
    int n = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(n));
  }

  // Null stands for the running program, as in the Win32 calls.
  HMODULE module = nullptr;
};

// The lambda supplies the suffix of the test name, so a failure reads "Library" or "Program"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Modules, ResourceTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Library" : "Program"; });

TEST_P(ResourceTest, LoadStringReadsTheScriptsTexts)
{
  struct Row {
    UINT id;
    std::u16string text;
  };
  const Row rows[] = {
      {IDS_HELLO, u"Hello"},
      {IDS_CYRILLIC, u"Волокно не обнаружено!"},
      {IDS_ESCAPES, u"Line1\nTab\there \"quoted\" back\\slash A end"},
      {IDS_WIDE, u"Жж wide"},
      {IDS_FEATURE, u"feature on"},
      {IDS_UNDEFINED, u"undefined now"},
      {IDS_SECOND_BUNDLE, u"0123456789"},
      {IDS_LANGUAGE, u"Язык приложения..."},  // from a script in code page 1251
      {IDS_QUOTES, u"«Ё» №"},
      {IDS_MARKER, u"Активный\nмаркер"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(String(r.id), r.text) << "id " << r.id;
}

TEST_P(ResourceTest, LoadStringTruncatesAndTerminates)
{
  // `size` counts the terminator and `result` does not: a size of 5 leaves room for "Hell" only,
  // and 6 is the first that holds all of "Hello".
  struct Row {
    int size;
    int result;
    std::u16string text;
  };
  // "Hello" has 5 characters.
  const Row rows[] = {
      {1, 0, u""}, {3, 2, u"He"}, {5, 4, u"Hell"}, {6, 5, u"Hello"}, {64, 5, u"Hello"},
  };
  for (const Row& r : rows) {
    // Four spare characters follow the stated size, all filled with '#'. For size 3 the call may
    // touch indexes 0 to 2 ("He" and the terminator), and index 3 must still be '#'.
    std::vector<WCHAR> buffer(static_cast<size_t>(r.size) + 4, u'#');
    int n = LoadStringW(module, IDS_HELLO, buffer.data(), r.size);
    EXPECT_EQ(n, r.result) << "size " << r.size;
    EXPECT_EQ(std::u16string(buffer.data()), r.text) << "size " << r.size;
    // Nothing is written past the buffer.
    EXPECT_EQ(buffer[static_cast<size_t>(r.size)], u'#') << "size " << r.size;
  }
}

TEST_P(ResourceTest, LoadStringWithNoBufferGivesThePointerIntoTheResource)
{
  LPCWSTR text = nullptr;
  // With a size of 0 the buffer argument is taken as the address of a pointer, which receives the
  // location of the text; hence the cast of &text. The return value is the full length.
  int n = LoadStringW(module, IDS_CYRILLIC, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(n, 22);
  ASSERT_NE(text, nullptr);
  // The length is passed explicitly because strings in a bundle are stored with a count, not a
  // terminator.
  EXPECT_EQ(std::u16string(text, 22), u"Волокно не обнаружено!");
  // The same text is found in the string bundle itself.
  std::vector<uint8_t> bundle = Data(MAKEINTRESOURCEW(IDS_CYRILLIC / 16 + 1), RT_STRING);
  // Strings are stored in bundles of 16: string id is entry id % 16 of bundle id / 16 + 1. Id 20,
  // for example, is entry 4 of bundle 2.
  HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(IDS_CYRILLIC / 16 + 1), RT_STRING);
  const uint8_t* start = static_cast<const uint8_t*>(LoadResource(module, r));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  EXPECT_GE(p, start);
  // `bundle` is a copy and supplies only the size; the range check has to use `start`, the address
  // inside the module.
  EXPECT_LT(p, start + bundle.size());
}

TEST_P(ResourceTest, EmptyAndMissingStringsGiveZero)
{
  // The buffer starts with text in it, so a zero in the first place shows that the call wrote the
  // terminator.
  WCHAR buffer[16] = u"garbage";
  EXPECT_EQ(LoadStringW(module, IDS_EMPTY, buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);
  // Missing from a bundle that exists, and from one that does not.
  for (UINT id : {UINT{IDS_MISSING}, UINT{IDS_NEVER}, UINT{5000}, UINT{70000}}) {
    // Refilled for each id, otherwise the terminator left by the previous call would satisfy the
    // check below.
    buffer[0] = u'x';
    EXPECT_EQ(LoadStringW(module, id, buffer, 16), 0) << id;
    EXPECT_EQ(buffer[0], 0) << id;
  }
  SetLastError(0);
  // Id 5000 belongs to bundle 5000 / 16 + 1 = 313. The lookup for that bundle sets the error that
  // LoadStringW leaves for its caller.
  EXPECT_EQ(LoadStringW(module, 5000, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  LPCWSTR text = nullptr;
  EXPECT_EQ(LoadStringW(module, IDS_EMPTY, reinterpret_cast<LPWSTR>(&text), 0), 0);
  // A null buffer is accepted only as a failed call: with a nonzero size there is nowhere to copy
  // to, and the result is 0.
  EXPECT_EQ(LoadStringW(module, IDS_HELLO, nullptr, 16), 0);
}

TEST_P(ResourceTest, LoadStringAConvertsToTheAnsiPage)
{
  char buffer[64];
  int n = LoadStringA(module, IDS_LANGUAGE, buffer, sizeof buffer);
  // "Язык приложения..." in code page 1251.
  const char expected[] = "\xDF\xE7\xFB\xEA \xEF\xF0\xE8\xEB\xEE\xE6\xE5\xED\xE8\xFF...";
  // The array size includes the terminator, which the returned count leaves out: 18 characters,
  // one byte each in this code page.
  EXPECT_EQ(n, static_cast<int>(sizeof expected - 1));
  EXPECT_STREQ(buffer, expected);
  // A size of 4 holds three bytes and the terminator.
  EXPECT_EQ(LoadStringA(module, IDS_LANGUAGE, buffer, 4), 3);
  EXPECT_STREQ(buffer, "\xDF\xE7\xFB");
  // The buffer still holds three letters from the call before, so the empty string below proves
  // that a missing id clears it.
  EXPECT_EQ(LoadStringA(module, IDS_MISSING, buffer, 4), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_P(ResourceTest, DataResourcesHoldWhatTheScriptGave)
{
  // Compared byte for byte, so this fixes the byte order of the numbers and the absence of padding
  // between the items, not just their values.
  const std::vector<uint8_t> inline_ = {'A', 'B', 0x43, 0x44, 0x78, 0x56, 0x34, 0x12, 0x16, 0x04, 9, 0};
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDR_DATA), RT_RCDATA), inline_);
  const fs::path dir = FIXTURE_SOURCE_DIR;
  // File-based resources are expected to equal the whole file. That includes the bitmap's file
  // header and the icon file's own directory, so code that reads these resources must expect the
  // file layout.
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDR_FILE), RT_RCDATA), ReadFile(dir / "blob.bin"));
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDB_LOGO), RT_BITMAP), ReadFile(dir / "logo.bmp"));
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDI_APP), RT_GROUP_ICON), ReadFile(dir / "app.ico"));
  // String names match without regard to case; "#n" names ordinal n.
  EXPECT_EQ(Data(u"Logo_PNG", RT_RCDATA), ReadFile(dir / "blob.bin"));
  // The "#n" form works for the type as well as the name: "#10" below is RT_RCDATA.
  EXPECT_EQ(Data(u"#302", RT_RCDATA), ReadFile(dir / "blob.bin"));
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDR_DATA), u"#10"), inline_);
}

TEST_P(ResourceTest, FindResourceReportsWhatIsMissing)
{
  struct Row {
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  };
  // The type is looked up first, so a row where both are unknown reports the type. "LOGO" is only
  // the beginning of LOGO_PNG and must not match, since names are compared whole. A null name is
  // refused as a bad parameter.
  const Row rows[] = {
      {MAKEINTRESOURCEW(1), RT_CURSOR, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"NOSUCH", u"NOTYPE", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCEW(999), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"LOGO", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, RT_RCDATA, ERROR_INVALID_PARAMETER},
  };
  for (const Row& r : rows) {
    // Neighbouring rows expect the same code, so without this reset an error left by the previous
    // row could pass for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(module, r.name, r.type), nullptr);
    EXPECT_EQ(GetLastError(), r.error);
  }
}

TEST(Resource, ModuleWithoutResources)
{
  // Loaded separately from the shared fixture, and closed at the end of this test.
  void* handle = dlopen(NO_RESOURCE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  HMODULE m = static_cast<HMODULE>(handle);
  SetLastError(0);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  // A module with no resources at all has its own error, distinct from an unknown type or name in
  // a module that has some.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
  WCHAR buffer[8] = u"x";
  EXPECT_EQ(LoadStringW(m, 1, buffer, 8), 0);
  EXPECT_EQ(buffer[0], 0);
  dlclose(handle);
}

// The way programs reach their language library: LoadLibrary by its
// Windows name, then the resource calls on the handle it gives.
TEST(Resource, LibraryLoadedByItsWindowsName)
{
  fs::path library = FIXTURE_LIBRARY;
  fs::path oldFolder = win::ProgramFolder();
  // The program folder is shared by the whole process. It is pointed at the fixture's folder so
  // that the bare library name can be found there.
  win::SetProgramFolder(library.parent_path());
  // The two loads spell the name in different case, and both must reach the same file even where
  // file names are case-sensitive.
  HMODULE h = LoadLibraryW(u"FIXTURE_RES.DLL");
  HMODULE data = LoadLibraryExW(u"fixture_res.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Restored before the assertions: a failed ASSERT returns from the test at once and would leave
  // the changed folder to later tests.
  win::SetProgramFolder(oldFolder);
  ASSERT_NE(h, nullptr) << GetLastError();
  ASSERT_NE(data, nullptr) << GetLastError();
  WCHAR buffer[64];
  // 15 is 8 letters, the line feed and 6 letters; the terminator is not counted.
  EXPECT_EQ(LoadStringW(h, IDS_MARKER, buffer, 64), 15);
  EXPECT_EQ(std::u16string(buffer), u"Активный\nмаркер");
  HRSRC r = FindResourceW(data, MAKEINTRESOURCEW(IDB_LOGO), RT_BITMAP);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(data, r), fs::file_size(fs::path(FIXTURE_SOURCE_DIR) / "logo.bmp"));
  // Each of the two loads is matched by its own FreeLibrary, after the last use of its handle.
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_P(ResourceTest, LanguageChoice)
{
  struct Row {
    WORD language;
    std::string data;
  };
  // Exact, then the primary language with SUBLANG_NEUTRAL, then LANG_NEUTRAL.
  const Row rows[] = {
      {MAKELANGID(0x07, 0x01), "german"},
      {MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT), "russian"},
      {MAKELANGID(LANG_RUSSIAN, SUBLANG_NEUTRAL), "russian"},
      {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "neutral"},
      {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), "neutral"},
  };
  // MAKELANGID puts the sublanguage above the low 10 bits, so Russian with its default sublanguage
  // is 0x0419 and with the neutral one 0x0019. US English, 0x0409, has neither an exact nor a
  // primary-language entry here and ends at the neutral one.
  for (const Row& r : rows) {
    std::vector<uint8_t> d = DataEx(MAKEINTRESOURCEW(IDR_BY_LANGUAGE), RT_RCDATA, r.language);
    EXPECT_EQ(std::string(d.begin(), d.end()), r.data) << std::hex << r.language;
  }
  // FindResourceW, which takes no language, picks the neutral entry as well.
  EXPECT_EQ(Data(MAKEINTRESOURCEW(IDR_BY_LANGUAGE), RT_RCDATA),
            std::vector<uint8_t>({'n', 'e', 'u', 't', 'r', 'a', 'l'}));

  // Without any of those, the first language there is (English before Russian).
  auto bundleText = [&](WORD language) {
    // A bundle is a run of entries, each a 16-bit length followed by that many UTF-16 units. To
    // reach entry n the n entries before it are stepped over, 2 bytes for the length plus 2 for
    // each unit; an empty entry still takes its 2 bytes.
    std::vector<uint8_t> d = DataEx(MAKEINTRESOURCEW(IDS_BY_LANGUAGE / 16 + 1), RT_STRING, language);
    size_t at = 0;
    for (int k = 0; k < IDS_BY_LANGUAGE % 16; ++k)
      at += 2 + 2 * static_cast<size_t>(d[at] | (d[at + 1] << 8));
    size_t n = static_cast<size_t>(d[at] | (d[at + 1] << 8));
    return std::u16string(reinterpret_cast<const char16_t*>(d.data() + at + 2), n);
  };
  EXPECT_EQ(bundleText(MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)), u"Русский");
  EXPECT_EQ(bundleText(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), u"English");
  // 0x0C0C matches no entry of this bundle and there is no neutral one, so the first language is
  // used. The call without a language below ends the same way.
  EXPECT_EQ(bundleText(MAKELANGID(0x0C, 0x03)), u"English");
  EXPECT_EQ(String(IDS_BY_LANGUAGE), u"English");
}

// Names as "#n" for ordinals, else the text.
std::vector<std::u16string> Names(HMODULE module, LPCWSTR type)
{
  std::vector<std::u16string> names;
  // The callback is a plain function pointer, so the lambda cannot capture; the address of `names`
  // travels through the LONG_PTR parameter instead. If the enumeration fails, the list stays empty
  // and the last error is left for the caller to check.
  EnumResourceNamesW(
      module, type,
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
        auto* out = reinterpret_cast<std::vector<std::u16string>*>(param);
        // An ordinal arrives as a small number in place of a pointer. The test must come before
        // any use as text, because reading from such an address would crash.
        if (IS_INTRESOURCE(name)) {
          std::string n = "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
          out->emplace_back(n.begin(), n.end());
        } else {
          // The text is copied into the list, so it does not depend on the pointer after the
          // callback returns.
          out->push_back(name);
        }
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&names));
  return names;
}

TEST_P(ResourceTest, EnumResourceNamesListsEachNameOnce)
{
  // 303 exists in three languages.
  EXPECT_EQ(Names(module, RT_RCDATA), (std::vector<std::u16string>{u"#301", u"#302", u"#303", u"LOGO_PNG"}));
  // The expected order matters as well: ordinals ascending, then the text names, as in the list
  // above.
  EXPECT_EQ(Names(module, RT_DIALOG), (std::vector<std::u16string>{u"#101", u"#102"}));

  // Returning FALSE from the callback ends the enumeration after one name. The function then fails
  // too, and this error code tells a stop by the caller from a real failure.
  int calls = 0;
  SetLastError(0);
  EXPECT_FALSE(EnumResourceNamesW(
      module, RT_RCDATA,
      [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR param) -> BOOL {
        ++*reinterpret_cast<int*>(param);
        return FALSE;
      },
      reinterpret_cast<LONG_PTR>(&calls)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_ENUM_USER_STOP));

  SetLastError(0);
  EXPECT_TRUE(Names(module, RT_CURSOR).empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
}

TEST_P(ResourceTest, EnumResourceTypesListsEachType)
{
  std::vector<ULONG_PTR> types;
  EXPECT_TRUE(EnumResourceTypesW(
      module,
      [](HMODULE, LPWSTR type, LONG_PTR param) -> BOOL {
        // The type is kept as a bare number. That suits this fixture, whose types are all
        // predefined ordinals; a type named by text would show up as an address.
        reinterpret_cast<std::vector<ULONG_PTR>*>(param)->push_back(reinterpret_cast<ULONG_PTR>(type));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&types)));
  // In ascending order: bitmap, menu, dialog, string, raw data, group icon and version. RT_ICON
  // (3) is absent because the icon file is stored whole under its group.
  EXPECT_EQ(types, (std::vector<ULONG_PTR>{2, 4, 5, 6, 10, 14, 16}));
}

// A reader of the little-endian template forms, written from their Win32
// description.
class Reader {
public:
  explicit Reader(std::vector<uint8_t> data) : data_(std::move(data)) {}
  // Low byte first: the bytes 34 12 give 0x1234. The position moves on by 2.
  uint16_t U16()
  {
    EXPECT_LE(at_ + 2, data_.size());
    uint16_t v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  uint32_t U32()
  {
    // The low half is read in a statement of its own. In a single expression the compiler could
    // make the two U16 calls in either order and swap the halves.
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  // Reinterprets the 16 bits as signed, so 0xFFFF is -1, a coordinate that the dialog test
  // expects.
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint8_t U8() { return data_[at_++]; }
  // Reads up to and including the terminating zero, so the position ends just after it. An empty
  // string still takes 2 bytes.
  std::u16string Wide()
  {
    std::u16string s;
    for (uint16_t c = U16(); c != 0; c = U16())
      s.push_back(c);
    return s;
  }
  // sz_Or_Ord: "" for none, "#n" for an ordinal, else the text.
  std::u16string SzOrOrd()
  {
    // The first word decides the form: 0 ends the field, 0xFFFF is followed by one word with the
    // ordinal, and any other value is already the first character of a text.
    uint16_t first = U16();
    if (first == 0)
      return u"";
    if (first == 0xFFFF)
      return u"#" + Number(U16());
    // The first character has been consumed, so it is put back in front of the rest.
    std::u16string s(1, first);
    return s + Wide();
  }
  // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. The alignment counts from the start
  // of the template, not from a memory address.
  void Align4() { at_ = (at_ + 3) & ~size_t{3}; }
  bool AtEnd() const { return at_ >= data_.size(); }
  size_t Offset() const { return at_; }

  static std::u16string Number(uint32_t v)
  {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
  }

private:
  std::vector<uint8_t> data_;
  // Offset of the next unread byte; every read advances it.
  size_t at_ = 0;
};

// The members follow the order of an extended dialog item in the template. The expected tables
// fill them by position, so reordering them would change what those tables mean.
struct Control {
  uint32_t helpId, exStyle, style;
  int16_t x, y, cx, cy;
  uint32_t id;
  std::u16string windowClass, title;
};

bool operator==(const Control& a, const Control& b)
{
  // EXPECT_EQ on vectors of controls relies on this. A member added to the struct must be added
  // here too, or differences in it go unnoticed.
  return a.helpId == b.helpId && a.exStyle == b.exStyle && a.style == b.style && a.x == b.x && a.y == b.y &&
         a.cx == b.cx && a.cy == b.cy && a.id == b.id && a.windowClass == b.windowClass && a.title == b.title;
}

// Found by GoogleTest when it prints a failed comparison. Help id, class and title are not
// printed, so two controls that look alike in the output may differ in those.
void PrintTo(const Control& c, std::ostream* os)
{
  *os << "{style " << std::hex << c.style << " ex " << c.exStyle << " id " << c.id << std::dec << " at " << c.x << ","
      << c.y << " " << c.cx << "x" << c.cy << "}";
}

// `count` comes from the dialog header, since the template has no end mark. The reader must stand
// just after the header's last field.
std::vector<Control> ReadControls(Reader& r, uint16_t count)
{
  std::vector<Control> out;
  for (uint16_t i = 0; i < count; ++i) {
    // Each item starts on a 4-byte boundary, and the texts before it can end on any even offset.
    // There is no alignment after the last item, so the reader is left exactly at its end.
    r.Align4();
    EXPECT_EQ(r.Offset() % 4, 0u);
    Control c;
    c.helpId = r.U32();
    c.exStyle = r.U32();
    c.style = r.U32();
    c.x = r.I16();
    c.y = r.I16();
    c.cx = r.I16();
    c.cy = r.I16();
    c.id = r.U32();
    c.windowClass = r.SzOrOrd();
    c.title = r.SzOrOrd();
    // A zero count means that no creation bytes follow, so the next item needs only the alignment.
    EXPECT_EQ(r.U16(), 0);  // creation data
    out.push_back(c);
  }
  return out;
}

TEST_P(ResourceTest, DialogIsAnExtendedTemplate)
{
  Reader r(Data(MAKEINTRESOURCEW(IDD_MAIN), RT_DIALOG));
  // Version 1 and the signature 0xFFFF mark the extended form; a classic template has its style in
  // this place.
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U16(), 0xFFFF);
  EXPECT_EQ(r.U32(), 77u);          // help id
  EXPECT_EQ(r.U32(), 0x00000080u);  // WS_EX_TOOLWINDOW
  // DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, and DS_SETFONT for FONT.
  EXPECT_EQ(r.U32(), 0x80C800C0u);
  // Kept for later: the number of controls comes here, but the controls themselves follow the
  // menu, class, title and font.
  uint16_t count = r.U16();
  EXPECT_EQ(count, 7);
  EXPECT_EQ(r.I16(), 10);
  EXPECT_EQ(r.I16(), 20);
  EXPECT_EQ(r.I16(), 200);
  EXPECT_EQ(r.I16(), 100);
  EXPECT_EQ(r.SzOrOrd(), u"#201");  // menu
  EXPECT_EQ(r.SzOrOrd(), u"");      // class
  EXPECT_EQ(r.Wide(), u"Настройки");
  // Point size, weight (700 is bold), italic flag and character set, then the face name. These
  // fields are present only because DS_SETFONT is in the style.
  EXPECT_EQ(r.U16(), 8);
  EXPECT_EQ(r.U16(), 700);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.U8(), 204);
  EXPECT_EQ(r.Wide(), u"Tahoma");
  // The leading 0x50000000 in each style is WS_CHILD | WS_VISIBLE, which every control here has.
  // Class ordinals are 128 for a button, 129 for an edit field and 130 for a static control.
  const std::vector<Control> expected = {
      // LTEXT: SS_LEFT | WS_GROUP; IDC_STATIC is -1.
      {0, 0, 0x50020000, 5, 5, 40, 8, 0xFFFFFFFFu, u"#130", u"Name:"},
      // EDITTEXT: ES_LEFT | WS_BORDER | WS_TABSTOP, ES_AUTOHSCROLL added, WS_BORDER taken off.
      {0, 0, 0x50010080, 50, 5, 100, 12, 1001, u"#129", u""},
      {0, 0, 0x50010001, 50, 80, 40, 14, 1, u"#128", u"OK"},
      {5, 0x200, 0x5000010E, 5, 30, 20, 20, 1002, u"#130", u"#566"},
      {0, 0, 0x50010000, 5, 60, 80, 12, 1003, u"msctls_trackbar32", u"Slider"},
      {0, 0, 0x50000003, 100, 30, 0, 0, 1004, u"#130", u"#1"},
      {0, 0, 0x50010003, -1, 50, 60, 10, 1005, u"#128", u"Check"},
  };
  EXPECT_EQ(ReadControls(r, count), expected);
  // The last control ends the data, with no padding after it.
  EXPECT_TRUE(r.AtEnd());
}

TEST_P(ResourceTest, ClassicDialogIsStoredInTheExtendedForm)
{
  Reader r(Data(MAKEINTRESOURCEW(IDD_SMALL), RT_DIALOG));
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U16(), 0xFFFF);
  // Help id and extended style, both zero for this dialog.
  EXPECT_EQ(r.U32(), 0u);
  EXPECT_EQ(r.U32(), 0u);
  // The default WS_POPUP | WS_BORDER | WS_SYSMENU, with WS_CAPTION and DS_SETFONT.
  EXPECT_EQ(r.U32(), 0x80C80040u);
  // WS_BORDER has no separate digit in the style above, because its bit is part of WS_CAPTION
  // (0x00C00000).
  uint16_t count = r.U16();
  EXPECT_EQ(count, 1);
  for (int16_t v : {0, 0, 100, 50})
    EXPECT_EQ(r.I16(), v);
  EXPECT_EQ(r.SzOrOrd(), u"");
  EXPECT_EQ(r.SzOrOrd(), u"SmallClass");
  EXPECT_EQ(r.Wide(), u"Small");
  EXPECT_EQ(r.U16(), 8);
  // Weight 0, not italic, and character set 1, DEFAULT_CHARSET: the extended form has these fields
  // even when the dialog gives no values for them.
  EXPECT_EQ(r.U16(), 0);
  EXPECT_EQ(r.U8(), 0);
  EXPECT_EQ(r.U8(), 1);
  EXPECT_EQ(r.Wide(), u"MS Sans Serif");
  const std::vector<Control> expected = {
      {0, 0, 0x50010000, 10, 10, 40, 14, 2, u"#128", u"Cancel"},
  };
  EXPECT_EQ(ReadControls(r, count), expected);
}

// One menu entry. The tree is flattened into a list in stored order, with `depth` keeping the
// nesting: 0 for the menu bar, 1 for the entries of its popups.
struct Item {
  uint32_t type, state, id;
  // Bit 0x01 marks a popup and bit 0x80 the last entry of its level; 0x81 is both.
  uint16_t info;
  std::u16string text;
  uint32_t helpId;  // popups
  int depth;
};

bool operator==(const Item& a, const Item& b)
{
  return a.type == b.type && a.state == b.state && a.id == b.id && a.info == b.info && a.text == b.text &&
         a.helpId == b.helpId && a.depth == b.depth;
}

// The text is left out of the output, so entries that print alike may differ in it.
void PrintTo(const Item& i, std::ostream* os)
{
  *os << "{type " << std::hex << i.type << " state " << i.state << " id " << std::dec << i.id << " info " << std::hex
      << i.info << " help " << std::dec << i.helpId << " depth " << i.depth << "}";
}

// Reads one level, and calls itself for each popup met on the way. The level ends at an entry with
// the 0x80 bit, as no count is stored.
void ReadItems(Reader& r, int depth, std::vector<Item>& out)
{
  for (;;) {
    r.Align4();
    Item i;
    i.type = r.U32();
    i.state = r.U32();
    i.id = r.U32();
    i.info = r.U16();
    i.text = r.Wide();
    i.helpId = 0;
    i.depth = depth;
    // Only popups carry a help id, on the next 4-byte boundary after the text.
    if (i.info & 0x01) {
      r.Align4();
      i.helpId = r.U32();
    }
    out.push_back(i);
    // The children come before the end-of-level test, because a popup can itself be the last of
    // its level. "&View" with 0x81 is such a case: its two entries are read first, then the outer
    // level ends.
    if (i.info & 0x01)
      ReadItems(r, depth + 1, out);
    if (i.info & 0x80)
      return;
  }
}

TEST_P(ResourceTest, MenusAreExtendedTemplates)
{
  struct Case {
    UINT id;
    std::vector<Item> items;
  };
  // State 0x0B is grayed (0x03) with checked (0x08). Type 0x800 is a separator and 0x200 a radio
  // check mark.
  const Case cases[] = {
      {IDR_MENU,
       {
           {0, 0, 0, 0x01, u"&File", 0, 0},
           {0, 0, 40001, 0, u"&Open\tCtrl+O", 0, 1},
           {0x800, 0, 0, 0, u"", 0, 1},
           {0, 0x0B, 40002, 0x80, u"E&xit", 0, 1},    // GRAYED and CHECKED
           {0x4000, 0, 40003, 0x80, u"&Help", 0, 0},  // HELP: right-justified
       }},
      {IDR_MENUEX,
       {
           {0, 0, 500, 0x81, u"&View", 9, 0},
           {0x200, 0x08, 40004, 0, u"Zoom", 0, 1},
           {0x800, 0, 0, 0x80, u"", 0, 1},
       }},
  };
  for (const Case& c : cases) {
    Reader r(Data(MAKEINTRESOURCEW(c.id), RT_MENU));
    EXPECT_EQ(r.U16(), 1);  // version
    // Counted from the end of this field: the 4 bytes skipped are the help id read next, so the
    // items begin at byte 8.
    EXPECT_EQ(r.U16(), 4);  // offset to the items
    EXPECT_EQ(r.U32(), 0u);
    std::vector<Item> items;
    ReadItems(r, 0, items);
    EXPECT_EQ(items, c.items) << "menu " << c.id;
    EXPECT_TRUE(r.AtEnd());
  }
}

// rcc run on a script written into a fresh folder.
class RccTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/rcc_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Binary mode keeps line ends and byte order marks as the row spells them. The temporary stream
  // is closed at the end of the statement, so the file is complete before rcc runs.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
  // Exit status and what the program printed on stderr.
  int Run(const std::string& script, std::string& errors, const std::string& options = "")
  {
    // The paths are quoted for the shell, but `options` is not, so that one string can hold
    // several arguments.
    std::string command = std::string("'") + RCC_PROGRAM + "' " + options + " --depfile '" + (dir / "out.d").string() +
                          "' -o '" + (dir / "out.cpp").string() + "' '" + (dir / script).string() + "' 2>'" +
                          (dir / "err.txt").string() + "'";
    int status = std::system(command.c_str());
    std::ifstream in(dir / "err.txt");
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // -1 lies outside the range of exit statuses, so an abnormal end cannot be taken for one of
    // them.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir;
};

TEST_F(RccTest, MalformedScriptsAreReportedWithFileAndLine)
{
  struct Row {
    std::string script;
    std::string where;  // "file:line"
    std::string message;
  };
  // The line is the one where the trouble starts: an unterminated #if is reported at the #if, and
  // a duplicate at its second appearance. A missing END is reported at the last line with text. An
  // error inside an include file names that file.
  const Row rows[] = {
      {"STRINGTABLE\nBEGIN\n  1 \"open\nEND\n", "t.rc:3", "unterminated string"},
      {"1 WIDGET \"x.bin\"\n", "t.rc:1", "unknown resource type 'WIDGET'"},
      {"1 DIALOGEX 0, 0, 10, 10\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 5, 5\n", "t.rc:3", "missing END"},
      {"STRINGTABLE\nBEGIN\n  1 \"a\"\n  1 \"b\"\nEND\n", "t.rc:4", "duplicate string id 1"},
      {"#include \"nowhere.h\"\n", "t.rc:1", "cannot open include file 'nowhere.h'"},
      {"\n5 BITMAP \"missing.bmp\"\n", "t.rc:2", "cannot open 'missing.bmp'"},
      {"1 DIALOG 0, 0, WIDTH, 10\nBEGIN\nEND\n", "t.rc:1", "undefined symbol 'WIDTH'"},
      {"#if 1\nSTRINGTABLE { 1 \"a\" }\n", "t.rc:1", "unterminated #if"},
      {"#pragma code_page(866)\n", "t.rc:1", "unsupported code page '866'"},
      {"#include \"bad.h\"\n", "bad.h:2", "macros with arguments are not supported"},
      {"1 MENU\nBEGIN\n  MENUITEM \"a\", 1, SHINY\nEND\n", "t.rc:3", "unknown menu option 'SHINY'"},
      {"1 RCDATA { 1 }\n1 RCDATA { 2 }\n", "t.rc:2", "duplicate resource 1"},
      {"1 VERSIONINFO\nFILEVERSION 1,2\nBEGIN\n  VALUE \"a\", \"x\", 2\nEND\n", "t.rc:4", "mixes text and numbers"},
      {"/* open comment\n", "t.rc:1", "unterminated comment"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  LTEXT TYPO, 1, 0, 0, 5, 5\nEND\n", "t.rc:3", "undefined symbol 'TYPO'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER \"a\", 1, 0, 0, 5, 5\nEND\n", "t.rc:3",
       "unknown control statement 'SLIDER'"},
      {"STRINGTABLE\nBEGIN\n  70000 \"a\"\nEND\n", "t.rc:3", "does not fit in 16 bits"},
      // Thousands of brackets once overflowed the compiler's stack.
      {"1 DIALOG 0, 0, " + std::string(100000, '(') + "1, 10, 10\nBEGIN\nEND\n", "t.rc:1",
       "expression nested too deeply"},
      {"1 DIALOG 0, 0, " + std::string(100000, '-') + "1, 10, 10\nBEGIN\nEND\n", "t.rc:1",
       "expression nested too deeply"},
  };
  // The first line is valid, so the expected position, bad.h:2, shows that lines are counted
  // within the included file.
  Write("bad.h", "#define OK 1\n#define F(x) x\n");
  for (const Row& r : rows) {
    Write("t.rc", r.script);
    // The rows share one folder; removing the output first makes the check at the end of the loop
    // speak for this run alone.
    fs::remove(dir / "out.cpp");
    std::string errors;
    EXPECT_EQ(Run("t.rc", errors), 1) << r.script;
    std::string prefix = (dir / r.where).string() + ": error: ";
    // rfind with position 0 can match only at the start, so the message must be the first thing
    // printed.
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    EXPECT_NE(errors.find(r.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir / "out.cpp")) << r.script;
  }
}

// The directory block of a compiled script, read back from the generated
// source.
std::vector<uint8_t> GeneratedBlock(const fs::path& source)
{
  std::ifstream in(source);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> block;
  // Takes the first "= {" in the source as the start of the byte array. Without one the block is
  // empty.
  size_t at = text.find("= {");
  if (at == std::string::npos)
    return block;
  const char* p = text.c_str() + at + 3;
  while (*p && *p != '}') {
    char* end = nullptr;
    // Reads decimal numbers up to the closing brace. Where no number starts, such as at a comma,
    // strtol leaves `end` at `p` and the loop steps over one character: "1, 2}" gives 1 and 2.
    long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    block.push_back(static_cast<uint8_t>(v));
    p = end;
  }
  return block;
}

// String `id` of a directory block (any language).
std::u16string BlockString(const std::vector<uint8_t>& block, UINT id)
{
  // Searches the block directly, with no module loaded. Language 0 matches no particular language,
  // so the lookup's fallback picks the entry.
  win::detail::ResourceLookup r =
      win::detail::FindInDirectory(block.data(), block.size(), RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), 0);
  // A marker text, so that a missing bundle differs from an empty string. An id absent from a
  // bundle that exists still gives "".
  if (!r.data)
    return u"<missing>";
  const uint8_t* d = static_cast<const uint8_t*>(r.data);
  size_t at = 0;
  for (UINT k = 0; k < id % 16; ++k)
    at += 2 + 2 * static_cast<size_t>(d[at] | (d[at + 1] << 8));
  size_t n = static_cast<size_t>(d[at] | (d[at + 1] << 8));
  return std::u16string(reinterpret_cast<const char16_t*>(d + at + 2), n);
}

TEST_F(RccTest, PreprocessorAndStringRules)
{
  struct Row {
    std::string what;
    std::string script;  // defines string 1
    std::u16string text;
  };
  // In the escape row \101 is octal for 'A', \q is unknown and keeps its backslash, and \xC0
  // becomes U+00C0. The wide escape takes four hex digits and leaves the "!". The id expression
  // works out as (10 + 6) / 16 = 1.
  const Row rows[] = {
      {"byte order mark and CRLF", "\xEF\xBB\xBFSTRINGTABLE\r\nBEGIN\r\n 1 \"crlf\"\r\nEND\r\n", u"crlf"},
      {"comment marks inside a string", "STRINGTABLE { 1 \"http://x/*y*/\" }", u"http://x/*y*/"},
      {"block comment over lines", "STRINGTABLE /* a\nb */ BEGIN 1 /* c */ \"d\" END", u"d"},
      {"#elif chain",
       "#define V 2\n#if V == 1\nSTRINGTABLE { 1 \"one\" }\n#elif V == 2\n"
       "STRINGTABLE { 1 \"two\" }\n#else\nSTRINGTABLE { 1 \"other\" }\n#endif\n",
       u"two"},
      {"nested #if in a skipped branch",
       "#if 0\n#if 1\nSTRINGTABLE { 1 \"bad\" }\n#endif\n#else\n"
       "STRINGTABLE { 1 \"good\" }\n#endif\n",
       u"good"},
      {"defined()", "#define X\n#if defined(X) && !defined Y\nSTRINGTABLE { 1 \"yes\" }\n#endif\n", u"yes"},
      {"macro chain", "#define A B\n#define B 1\nSTRINGTABLE { A \"chained\" }", u"chained"},
      {"id expression", "STRINGTABLE { (10 + 6) / 16, \"sum\" }", u"sum"},
      {"continued #define", "#define ID \\\n  1\nSTRINGTABLE { ID \"continued\" }", u"continued"},
      {"octal, unknown and byte escapes", "STRINGTABLE { 1 \"\\101\\q\\xC0\" }", u"A\\q\u00C0"},
      {"quote doubling", "STRINGTABLE { 1 \"say \"\"hi\"\"\" }", u"say \"hi\""},
      {"wide escape", "STRINGTABLE { 1 L\"\\x263A!\" }", u"\u263A!"},
      {"keywords in any case", "stringtable Begin 1 \"lower\" end", u"lower"},
      {"system header skipped", "#include <windows.h>\n#include \"afxres.h\"\nSTRINGTABLE { 1 \"ok\" }", u"ok"},
  };
  for (const Row& r : rows) {
    Write("t.rc", r.script);
    std::string errors;
    // ASSERT rather than EXPECT: out.cpp is not removed between rows, so after a failed run the
    // next check could read the result of the row before.
    ASSERT_EQ(Run("t.rc", errors), 0) << r.what << ": " << errors;
    EXPECT_EQ(BlockString(GeneratedBlock(dir / "out.cpp"), 1), r.text) << r.what;
  }
}

TEST_F(RccTest, CommandLineDefinesAndLanguage)
{
  Write("t.rc",
        "#ifdef EXTRA\nSTRINGTABLE { ID \"defined\" }\n#endif\n"
        "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\nSTRINGTABLE { 20 \"english\" }\n");
  std::string errors;
  // Covers both spellings, -DNAME joined and -D NAME=value apart. The script has string ID only
  // under EXTRA, so both definitions must arrive for string 1 to exist.
  ASSERT_EQ(Run("t.rc", errors, "-DEXTRA -D ID=1 -l 0x419"), 0) << errors;
  std::vector<uint8_t> block = GeneratedBlock(dir / "out.cpp");
  EXPECT_EQ(BlockString(block, 1), u"defined");
  EXPECT_EQ(BlockString(block, 20), u"english");
  // (type, name, language) of each entry: before any LANGUAGE statement
  // resources take the -l language.
  std::vector<std::vector<uint32_t>> entries;
  uint32_t count;
  // The entry count is at byte 12 and the entries start at byte 16, 24 bytes apart; only the first
  // three 32-bit fields of each are read. memcpy avoids reading integers through a byte pointer.
  std::memcpy(&count, block.data() + 12, 4);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e[3];
    std::memcpy(e, block.data() + 16 + i * 24, sizeof e);
    entries.push_back({e[0], e[1], e[2]});
  }
  // Type 6 is RT_STRING. String 1 falls in bundle 1 and string 20 in bundle 20 / 16 + 1 = 2, so
  // each language shows up in its own entry.
  EXPECT_EQ(entries, (std::vector<std::vector<uint32_t>>{{6, 1, 0x419}, {6, 2, 0x409}}));
  // 0x12345 does not fit in the 16 bits of a language id. A bad command line exits with 2, while
  // an error in a script exits with 1.
  EXPECT_EQ(Run("t.rc", errors, "-l 0x12345"), 2);
  EXPECT_NE(errors.find("bad language"), std::string::npos) << errors;
}

TEST_F(RccTest, DependencyFileListsEveryInput)
{
  Write("ids.h", "#define IDB_X 5\n");
  Write("x.bmp", "BM");
  // Created first, because writing a file does not create its folder.
  fs::create_directory(dir / "sub");
  // The path is relative to the folder of the script that names it, so it leads to the same x.bmp
  // that t.rc uses.
  Write("sub/more.rc", "6 RCDATA \"../x.bmp\"\n");
  Write("t.rc", "#include \"ids.h\"\nIDB_X BITMAP \"x.bmp\"\n#include \"sub/more.rc\"\n");
  std::string errors;
  ASSERT_EQ(Run("t.rc", errors), 0) << errors;
  std::ifstream in(dir / "out.d");
  std::string deps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file has the form of a make rule: the output, a colon, then the inputs.
  EXPECT_EQ(deps.rfind((dir / "out.cpp").string() + ":", 0), 0u) << deps;
  for (const char* f : {"t.rc", "ids.h", "x.bmp", "sub/more.rc"})
    EXPECT_NE(deps.find(" " + (dir / f).string()), std::string::npos) << f << " in " << deps;
  // The first and last occurrence coincide only if there is exactly one. The bitmap is reached
  // from two folders, so both spellings must be reduced to one path.
  EXPECT_EQ(deps.find("x.bmp"), deps.rfind("x.bmp")) << "listed once: " << deps;
}

}  // namespace

// Shell links written and read back, and the special folders.
#include <fstream>

#include "ComFixture.h"
#include "standin/path.h"
#include "win/ComPtr.h"
#include "win/fileapi.h"
#include "win/shfolder.h"
#include "win/shobjidl.h"

namespace {

using win::com::Ptr;

// Exercises shell links and special folders against a temporary machine root. One test fills a
// link through IShellLinkW, saves it through IPersistFile, checks the raw bytes on the host, then
// loads the file into a second object, so nothing can come from the first one's memory. The others
// cover the refusals of a link and the mapping of folder numbers to paths, with creation on
// request. The byte reader here returns an empty vector for a file that cannot be opened, which
// the size check then catches.
std::vector<uint8_t> ReadHost(const std::filesystem::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST_F(ComTest, LinkFileIsWrittenAndReadBack)
{
  // The seven bytes of "program" are the target size expected in the link's header later.
  machine_.Write("C/Program Files/Reflect/lumivex.exe", "program");
  WCHAR desktop[MAX_PATH];
  // TRUE creates the desktop folder; Save does not make missing folders, as the error test shows.
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, TRUE));
  std::u16string linkFile = std::u16string(desktop) + u"\\lumivex.lnk";

  Ptr<IShellLinkW> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid()), S_OK);
  ASSERT_EQ(link->SetPath(u"C:\\Program Files\\Reflect\\lumivex.exe"), S_OK);
  ASSERT_EQ(link->SetDescription(u"Рефлектометр"), S_OK);
  ASSERT_EQ(link->SetArguments(u"-m \"C:\\Data\\a b.sor\""), S_OK);
  ASSERT_EQ(link->SetWorkingDirectory(u"C:\\Program Files\\Reflect\\"), S_OK);
  auto file = link.As<IPersistFile>();
  // S_OK means there are unsaved changes and S_FALSE means there are none, so the two answers must
  // swap across Save.
  ASSERT_EQ(file->IsDirty(), S_OK);
  ASSERT_EQ(file->Save(linkFile.c_str(), TRUE), S_OK);
  EXPECT_EQ(file->IsDirty(), S_FALSE);

  // The file is a shell link: its header, class and flags.
  auto bytes = ReadHost(win::ToHostPath(linkFile));
  // The header is 0x4C = 76 bytes long; stopping here on a shorter file keeps the fixed offsets
  // below within the vector.
  ASSERT_GE(bytes.size(), 76u);
  EXPECT_EQ(bytes[0], 0x4C);
  const uint8_t clsid[] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  // The class identifier fills bytes 4 to 19, its first three fields in little-endian order, so
  // the flags start at 20.
  EXPECT_TRUE(std::equal(std::begin(clsid), std::end(clsid), bytes.begin() + 4));
  uint32_t flags = bytes[20] | bytes[21] << 8;
  // The sum is 0xB6 and the match is exact, so an extra flag in the low 16 bits fails as well as a
  // missing one.
  EXPECT_EQ(flags, 0x02u | 0x04u | 0x10u | 0x20u | 0x80u);  // link info, name, folder, arguments, Unicode
  uint32_t size = bytes[52] | bytes[53] << 8;
  EXPECT_EQ(size, 7u);  // the target's size is recorded

  // Read back through another link object, by the ANSI interface too.
  Ptr<IPersistFile> reader;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, reader.OutVoid()), S_OK);
  ASSERT_EQ(reader->Load(linkFile.c_str(), STGM_READ), S_OK);
  auto wide = reader.As<IShellLinkW>();
  WCHAR text[INFOTIPSIZE];
  WIN32_FIND_DATAW found{};
  ASSERT_EQ(wide->GetPath(text, MAX_PATH, &found, 0), S_OK);
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\Reflect\\lumivex.exe");
  EXPECT_EQ(std::u16string(found.cFileName), u"lumivex.exe");
  ASSERT_EQ(wide->GetDescription(text, INFOTIPSIZE), S_OK);
  EXPECT_EQ(std::u16string(text), u"Рефлектометр");
  ASSERT_EQ(wide->GetArguments(text, INFOTIPSIZE), S_OK);
  EXPECT_EQ(std::u16string(text), u"-m \"C:\\Data\\a b.sor\"");
  ASSERT_EQ(wide->GetWorkingDirectory(text, MAX_PATH), S_OK);
  // The closing backslash comes back as it was set; the folder is not normalized.
  EXPECT_EQ(std::u16string(text), u"C:\\Program Files\\Reflect\\");
  auto narrow = reader.As<IShellLinkA>();
  char ansi[MAX_PATH];
  ASSERT_EQ(narrow->GetDescription(ansi, MAX_PATH), S_OK);
  // The twelve Cyrillic letters become one byte each.
  EXPECT_EQ(std::string(ansi), "\xD0\xE5\xF4\xEB\xE5\xEA\xF2\xEE\xEC\xE5\xF2\xF0");  // code page 1251
  // Eight characters hold seven of the path and the terminator, and the cut is still reported as
  // success.
  ASSERT_EQ(narrow->GetPath(ansi, 8, nullptr, 0), S_OK);
  EXPECT_EQ(std::string(ansi), "C:\\Prog");  // cut to the buffer
  LPOLESTR current = nullptr;
  ASSERT_EQ(reader->GetCurFile(&current), S_OK);
  EXPECT_EQ(std::u16string(current), linkFile);
  // GetCurFile allocates the text and the caller frees it.
  CoTaskMemFree(current);
}

TEST_F(ComTest, LinkErrors)
{
  Ptr<IShellLinkW> link;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.OutVoid()), S_OK);
  // 261 characters, one more than MAX_PATH.
  std::u16string tooLong(MAX_PATH + 1, u'x');
  EXPECT_EQ(link->SetPath(tooLong.c_str()), E_INVALIDARG);
  WCHAR text[MAX_PATH];
  // This also shows that the refused SetPath stored nothing.
  EXPECT_EQ(link->GetPath(text, MAX_PATH, nullptr, 0), S_FALSE);  // no target yet
  auto file = link.As<IPersistFile>();
  // Null means the current file, and this object has neither loaded nor saved one.
  EXPECT_EQ(file->Save(nullptr, TRUE), E_INVALIDARG);  // no file to save to
  machine_.Write("C/bad.lnk", "not a link at all, but long enough to have a header...................");
  EXPECT_EQ(file->Load(u"C:\\none.lnk", STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(file->Load(u"C:\\bad.lnk", STGM_READ), E_FAIL);
  EXPECT_EQ(file->Save(u"C:\\Missing\\x.lnk", TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // A link may not be aggregated.
  Ptr<IUnknown> outer;
  // IUnknown is the one interface COM allows in a request for aggregation, so the refusal comes
  // from the class and not from the identifier.
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, link.Get(), CLSCTX_INPROC_SERVER, IID_IUnknown, outer.OutVoid()),
            CLASS_E_NOAGGREGATION);
}

TEST_F(ComTest, SpecialFoldersBelowTheMachineRoot)
{
  // The user name is part of the expected paths, so it is fixed before the first lookup.
  setenv("USER", "tester", 1);
  WCHAR path[MAX_PATH];
  // Missing folders are made only when asked for.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  struct Case {
    int csidl;
    const char16_t* path;
  } cases[] = {
      {CSIDL_DESKTOP, u"C:\\Users\\tester\\Desktop"},
      {CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, u"C:\\Users\\tester\\Desktop"},
      {CSIDL_PROGRAMS, u"C:\\Users\\tester\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
      {CSIDL_APPDATA, u"C:\\Users\\tester\\AppData\\Roaming"},
      {CSIDL_PERSONAL, u"C:\\Users\\tester\\Documents"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, c.csidl, TRUE)) << c.csidl;
    EXPECT_EQ(std::u16string(path), c.path);
    EXPECT_TRUE(std::filesystem::is_directory(win::ToHostPath(path)));
  }
  char ansi[MAX_PATH];
  // Succeeds without creation because the loop has already made the folder.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, ansi, CSIDL_APPDATA, FALSE));
  EXPECT_EQ(std::string(ansi), "C:\\Users\\tester\\AppData\\Roaming");
  // A folder number that is not supported fails differently from a missing folder, even when
  // creation is asked for.
  EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, 0x0027 /* CSIDL_MYPICTURES */, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  win::SetMachineKind(win::MachineKind::Instrument);
  ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOP, TRUE));
  EXPECT_EQ(std::u16string(path), u"\\Windows\\Desktop");
  EXPECT_TRUE(std::filesystem::is_directory(machine_.Root() / "Windows" / "Desktop"));
  // The kind is set by a free function and not by the fixture, so it is put back for the tests
  // that follow.
  win::SetMachineKind(win::MachineKind::Desktop);
}

}  // namespace

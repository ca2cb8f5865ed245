// File helpers, streams and ini files on a machine of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "vcl_print.h"

#include <fstream>
#include <iterator>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"
#include "vcl/TBitmap.h"
#include "win/TempMachine.h"

using namespace vcl;

namespace {

// Reads through the host file system instead of the vcl classes under test, so expectations see
// the bytes that really reached the disk. A file that cannot be opened gives an empty string and
// no error.
std::string HostBytes(const win::testing::TempMachine& m, const char* rel)
{
  std::ifstream f(m.Root() / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(PathFunctions, SplitWindowsPaths)
{
  // name and ext follow the last delimiter and the last dot after it, so "C:\dir.x\file" has no
  // extension. filePath keeps its closing backslash or colon. dir drops the backslash except at a
  // root: "C:\trace" gives "C:\" for both.
  struct Case {
    const char16_t* path;
    const char16_t *name, *filePath, *dir, *ext;
  } cases[] = {
      {u"C:\\Data\\trace.sor", u"trace.sor", u"C:\\Data\\", u"C:\\Data", u".sor"},
      {u"C:\\trace", u"trace", u"C:\\", u"C:\\", u""},
      {u"\\Hard Disk\\a.b.c", u"a.b.c", u"\\Hard Disk\\", u"\\Hard Disk", u".c"},
      {u"C:\\dir.x\\file", u"file", u"C:\\dir.x\\", u"C:\\dir.x", u""},
      {u"name.txt", u"name.txt", u"", u"", u".txt"},
      {u"C:name.txt", u"name.txt", u"C:", u"C:", u".txt"},
      {u"\\a", u"a", u"\\", u"\\", u""},
  };
  for (const Case& c : cases) {
    std::string p = UnicodeString(c.path).ToUtf8();
    EXPECT_EQ(ExtractFileName(c.path), c.name) << p;
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << p;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << p;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << p;
  }
  EXPECT_EQ(ChangeFileExt(u"C:\\a\\b.sor", u".pdf"), u"C:\\a\\b.pdf");
  // The only dot belongs to the folder a.d, so the new extension is appended instead of cutting
  // the path there.
  EXPECT_EQ(ChangeFileExt(u"C:\\a.d\\b", u".pdf"), u"C:\\a.d\\b.pdf");
  EXPECT_EQ(ChangeFileExt(u"b.sor", u""), u"b");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"C:\\a"), u"C:\\a\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"C:\\a\\"), u"C:\\a\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"C:\\a\\"), u"C:\\a");
  EXPECT_EQ(ExtractFileDrive(u"C:\\a"), u"C:");
  // For a network path the server together with the share takes the place of the drive letter.
  EXPECT_EQ(ExtractFileDrive(u"\\\\server\\share\\x"), u"\\\\server\\share");
}

TEST(FileFunctions, CreateFindRenameDelete)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  // Drive C: is the folder C under the machine's root. Write and HostBytes take host paths such as
  // "C/Data/a.sor", the vcl calls take "C:\Data\a.sor", and both mean the same file.
  std::filesystem::create_directories(machine.Root() / "C");
  EXPECT_THROW(ForceDirectories(u""), EInOutError);
  EXPECT_TRUE(ForceDirectories(u"C:\\Data\\Sub\\Deep\\"));
  EXPECT_TRUE(DirectoryExists(u"C:\\Data\\Sub\\Deep"));
  EXPECT_TRUE(ForceDirectories(u"C:\\Data\\Sub"));  // already there
  machine.Write("C/Data/a.sor", "12345");
  machine.Write("C/Data/b.sor", "1");
  machine.Write("C/Data/c.txt", "1");
  EXPECT_TRUE(FileExists(u"C:\\data\\A.SOR"));  // names match without case
  EXPECT_FALSE(FileExists(u"C:\\Data\\Sub"));   // a folder is not a file
  EXPECT_FALSE(DirectoryExists(u"C:\\Data\\a.sor"));
  EXPECT_EQ(FileSizeOf(u"C:\\Data\\a.sor"), 5);

  std::vector<std::u16string> found;
  TSearchRec rec;
  // FindFirst already fills rec with the first match, so the body runs before FindNext is called.
  // Zero means a match, and anything else ends the loop.
  for (int r = FindFirst(u"C:\\Data\\*.sor", faAnyFile, rec); r == 0; r = FindNext(rec))
    found.push_back(rec.Name.u16());
  FindClose(rec);
  EXPECT_EQ(found, (std::vector<std::u16string>{u"a.sor", u"b.sor"}));

  // Folders only come when asked for.
  found.clear();
  for (int r = FindFirst(u"C:\\Data\\*", 0, rec); r == 0; r = FindNext(rec))
    found.push_back(rec.Name.u16());
  FindClose(rec);
  EXPECT_EQ(found, (std::vector<std::u16string>{u"a.sor", u"b.sor", u"c.txt"}));
  found.clear();
  // faDirectory adds folders to the plain files instead of selecting folders alone, so the loop
  // still has to test Attr itself.
  for (int r = FindFirst(u"C:\\Data\\*", faDirectory, rec); r == 0; r = FindNext(rec))
    if (rec.Attr & faDirectory)
      found.push_back(rec.Name.u16());
  FindClose(rec);
  EXPECT_EQ(found, (std::vector<std::u16string>{u".", u"..", u"Sub"}));
  EXPECT_NE(FindFirst(u"C:\\Data\\*.none", faAnyFile, rec), 0);
  // A search without a match leaves no open handle behind, so no FindClose follows here.
  EXPECT_EQ(rec.FindHandle, INVALID_HANDLE_VALUE);

  EXPECT_TRUE(RenameFile(u"C:\\Data\\c.txt", u"C:\\Data\\d.txt"));
  EXPECT_FALSE(FileExists(u"C:\\Data\\c.txt"));
  // The source was renamed away just above. The failure comes back as false, not as an exception,
  // and the second DeleteFile below behaves the same way.
  EXPECT_FALSE(RenameFile(u"C:\\Data\\c.txt", u"C:\\Data\\e.txt"));
  EXPECT_TRUE(DeleteFile(UnicodeString(u"C:\\Data\\d.txt")));
  EXPECT_FALSE(DeleteFile(UnicodeString(u"C:\\Data\\d.txt")));
  EXPECT_TRUE(RemoveDir(u"C:\\Data\\Sub\\Deep\\"));
  EXPECT_FALSE(DirectoryExists(u"C:\\Data\\Sub\\Deep"));
}

TEST(Streams, MemoryAndFileStreams)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  std::filesystem::create_directories(machine.Root() / "C");
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  EXPECT_EQ(m.Size(), 6);
  m.SetPosition(2);
  // Zero-filled, so the four bytes read below are followed by a terminator and can be compared as
  // a C string.
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "cdef");
  // The position is now at the end. Read returns a short count there, while ReadBuffer throws
  // unless it gets every byte asked for.
  EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
  // One before the end of six bytes is position 5. Three bytes written there replace the "f" and
  // grow the stream to 5 + 3 = 8.
  m.Seek(-1, soEnd);
  m.WriteBuffer("XYZ", 3);
  EXPECT_EQ(m.Size(), 8);
  m.SaveToFile(u"C:\\m.bin");
  EXPECT_EQ(HostBytes(machine, "C/m.bin"), "abcdeXYZ");

  {
    // The inner scope closes this stream, and with it the exclusive hold on the file, before
    // LoadFromFile opens the same file below.
    TFileStream f(u"C:\\m.bin", fmOpenReadWrite | fmShareExclusive);
    EXPECT_EQ(f.Size(), 8);
    f.Seek(0, soEnd);
    f.WriteBuffer("!", 1);
    // Another open of an exclusively opened file fails.
    EXPECT_THROW(TFileStream(u"C:\\m.bin", fmOpenRead), EFOpenError);
  }
  TMemoryStream back;
  back.LoadFromFile(u"C:\\m.bin");
  EXPECT_EQ(std::string(static_cast<char*>(back.Memory()), back.Size()), "abcdeXYZ!");
  try {
    TFileStream f(u"C:\\nope\\x.bin", fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    // Pos counts from 1, so the message has to begin with this text. Whatever follows the file
    // name is left open.
    EXPECT_EQ(e.Message.Pos(u"Cannot open file \"C:\\nope\\x.bin\""), 1);
  }
  EXPECT_THROW(TFileStream(u"C:\\nope\\x.bin", fmCreate), EFCreateError);
  TMemoryStream copy;
  // A count of 0 asks for the whole source, not for nothing, so all nine bytes arrive.
  EXPECT_EQ(copy.CopyFrom(&back, 0), 9);
  EXPECT_EQ(copy.Size(), 9);
}

TEST(IniFiles, TIniFileRoundTripOnDisk)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  std::filesystem::create_directories(machine.Root() / "C");
  // The format settings are global and decide how floats are written. They are kept here and put
  // back at the end, so later tests do not inherit the point as separator.
  TFormatSettings saved = FormatSettings;
  DecimalSeparator = u'.';
  {
    // The object can be made while its folder is still missing. The folder has to be there by the
    // first write, because TIniFile goes to disk on each one.
    TIniFile ini(u"C:\\Prog\\settings.ini");
    ForceDirectories(u"C:\\Prog");
    ini.WriteString(u"Main", u"Name", u"Рефлектограмма");
    ini.WriteInteger(u"Main", u"Count", -12);
    ini.WriteBool(u"Main", u"On", true);
    ini.WriteFloat(u"View", u"Scale", 2.5);
    // The quotes protect the outer blanks: reading takes the pair off and keeps the blanks inside
    // it.
    ini.WriteString(u"View", u"Quoted", u"\"  spaced  \"");
  }
  // Every write is on disk at once, in the ANSI code page.
  std::string bytes = HostBytes(machine, "C/Prog/settings.ini");
  // These are the first three letters of the Cyrillic value in Windows-1251, one byte each. UTF-8
  // would need two bytes a letter.
  EXPECT_NE(bytes.find("[Main]\r\nName=\xD0\xE5\xF4"), std::string::npos);
  EXPECT_NE(bytes.find("Count=-12\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("[View]\r\nScale=2.5\r\n"), std::string::npos);

  // A second object, so the values below come from the file and not from anything the writer
  // remembered.
  TIniFile ini(u"C:\\Prog\\settings.ini");
  EXPECT_EQ(ini.ReadString(u"main", u"NAME", u""), u"Рефлектограмма");
  EXPECT_EQ(ini.ReadInteger(u"Main", u"Count", 0), -12);
  EXPECT_TRUE(ini.ReadBool(u"Main", u"On", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat(u"View", u"Scale", 0), 2.5);
  EXPECT_EQ(ini.ReadString(u"View", u"Quoted", u""), u"  spaced  ");
  EXPECT_EQ(ini.ReadString(u"View", u"Missing", u"def"), u"def");
  EXPECT_EQ(ini.ReadInteger(u"Main", u"Name", 7), 7);  // not a number
  EXPECT_TRUE(ini.SectionExists(u"view"));
  EXPECT_TRUE(ini.ValueExists(u"Main", u"on"));
  TStringList keys;
  ini.ReadSection(u"Main", &keys);
  EXPECT_EQ(keys.CommaText(), u"Name,Count,On");
  ini.DeleteKey(u"Main", u"Count");
  ini.EraseSection(u"View");
  TStringList sections;
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.CommaText(), u"Main");
  EXPECT_FALSE(ini.ValueExists(u"Main", u"Count"));

  // Hand-written files: comments stay, blanks around names and values go.
  machine.Write("C/Prog/hand.ini", "; comment\r\n[S]\r\n  Key  =  value with spaces  \r\n\r\n[T]\r\nx=0x1F\r\n");
  TIniFile hand(u"C:\\Prog\\hand.ini");
  EXPECT_EQ(hand.ReadString(u"S", u"Key", u""), u"value with spaces");
  // The 0x prefix is read as hexadecimal: 0x1F is 16 + 15 = 31.
  EXPECT_EQ(hand.ReadInteger(u"T", u"x", 0), 31);
  hand.WriteString(u"S", u"New", u"1");
  // The new key goes behind the last key of its section and before the blank line, so the gap in
  // front of [T] survives. The write also trims the Key line.
  EXPECT_EQ(HostBytes(machine, "C/Prog/hand.ini"),
            "; comment\r\n[S]\r\nKey=value with spaces\r\nNew=1\r\n\r\n[T]\r\nx=0x1F\r\n");
  FormatSettings = saved;
}

TEST(IniFiles, TMemIniFileWritesOnlyOnUpdate)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  std::filesystem::create_directories(machine.Root() / "C");
  machine.Write("C/m.ini", "\xEF\xBB\xBF[A]\r\nk=значение\r\n");
  TMemIniFile ini(u"C:\\m.ini");
  EXPECT_EQ(ini.ReadString(u"A", u"k", u""), u"значение");
  ini.WriteString(u"A", u"k2", u"ещё");
  ini.WriteString(u"B", u"z", u"1");
  // Both new values exist only in memory so far, and the file still has its first contents.
  EXPECT_EQ(HostBytes(machine, "C/m.ini"), "\xEF\xBB\xBF[A]\r\nk=значение\r\n");
  ini.UpdateFile();
  // The file keeps its UTF-8 encoding.
  EXPECT_EQ(HostBytes(machine, "C/m.ini"), "\xEF\xBB\xBF[A]\r\nk=значение\r\nk2=ещё\r\n[B]\r\nz=1\r\n");
  TMemIniFile again(u"C:\\m.ini");
  TStringList values;
  again.ReadSectionValues(u"A", &values);
  EXPECT_EQ(values.Values(u"k2"), u"ещё");

  // Neither opening nor writing touches the missing folder. The error appears only when UpdateFile
  // tries to save.
  TMemIniFile bad(u"C:\\no\\such\\dir\\x.ini");
  bad.WriteString(u"A", u"b", u"c");
  EXPECT_THROW(bad.UpdateFile(), EFCreateError);
}

namespace {

// Runs f with writes past limit bytes failing, as on a full disk.
template <class F>
void WithFileSizeLimit(rlim_t limit, F f)
{
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered. With the hard limit untouched, an ordinary process may raise
  // the soft one again afterwards.
  small.rlim_cur = limit;
  // A write past the limit raises SIGXFSZ, which by default ends the process. Once it is ignored,
  // the write simply returns an error.
  void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // f has to return normally, because the limit and the signal handler are put back only after it.
  f();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, previous);
}

// Sorted because directory iteration has no fixed order. Temporary files left in the folder would
// show up in this list.
std::vector<std::string> Names(const std::filesystem::path& folder)
{
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Whole-file saves (ini files behind the preferences, string lists, memory
// streams, images) replace the file only when all of it is written: a full
// disk leaves the old file, and a saved file keeps its mode and its link.
TEST(WholeFileSaves, AFailedSaveLeavesTheOldFile)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  std::filesystem::create_directories(machine.Root() / "C");
  const std::string old = "[Old]\r\nkept=1\r\n";
  const std::string big(64 * 1024, 'x');
  // Each saver writes more than the limit used below, by a different class, and all of them have
  // to report the failure with the same exception.
  const struct {
    const char* what;
    std::function<void(const UnicodeString&)> save;
  } savers[] = {
      {"memory ini",
       [&](const UnicodeString& name) {
         TMemIniFile ini(name);
         ini.WriteString(u"New", u"big", UnicodeString(big.c_str()));
         ini.UpdateFile();
       }},
      {"string list",
       [&](const UnicodeString& name) {
         TStringList list;
         list.Add(UnicodeString(big.c_str()));
         list.SaveToFile(name);
       }},
      {"memory stream",
       [&](const UnicodeString& name) {
         TMemoryStream stream;
         stream.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
         stream.SaveToFile(name);
       }},
      {"bitmap",
       [&](const UnicodeString& name) {
         TBitmap bitmap;
         // Even at one bit a pixel, rows padded to four bytes take 28 * 200 = 5600 bytes, more
         // than the 4096 allowed.
         bitmap.SetSize(200, 200);
         bitmap.SaveToFile(name);
       }},
  };
  for (const auto& saver : savers) {
    // Written anew in each round, since the successful save at the end of the round before has
    // replaced it.
    machine.Write("C/keep.ini", old);
    // EXPECT_THROW catches the exception inside the lambda, so it cannot pass through
    // WithFileSizeLimit and skip the restoring of the limit.
    WithFileSizeLimit(4096, [&] { EXPECT_THROW(saver.save(u"C:\\keep.ini"), EFCreateError) << saver.what; });
    EXPECT_EQ(HostBytes(machine, "C/keep.ini"), old) << saver.what;
    EXPECT_EQ(Names(machine.Root() / "C"), std::vector<std::string>{"keep.ini"}) << saver.what;
    // Without the limit the same save goes through.
    saver.save(u"C:\\keep.ini");
    EXPECT_NE(HostBytes(machine, "C/keep.ini"), old) << saver.what;
  }
}

TEST(WholeFileSaves, AnIniFileKeepsItsModeAndItsLink)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vcl");
  const std::filesystem::path folder = machine.Root() / "C";
  std::filesystem::create_directories(folder / "real");
  machine.Write("C/real/Cloud.ini", "[Account]\r\nuser=a\r\n");
  ::chmod((folder / "real" / "Cloud.ini").c_str(), 0600);
  // A relative target is resolved from the link's own folder, so C/Cloud.ini leads to
  // C/real/Cloud.ini.
  std::filesystem::create_symlink(std::filesystem::path("real") / "Cloud.ini", folder / "Cloud.ini");
  {
    TIniFile ini(u"C:\\Cloud.ini");
    ini.WriteString(u"Account", u"user", u"b");
  }
  // Made after the TIniFile has written, so it loads user=b. Loaded earlier, it would put the old
  // user back on UpdateFile.
  TMemIniFile mem(u"C:\\Cloud.ini");
  mem.WriteString(u"Account", u"server", u"s");
  mem.UpdateFile();
  // A rename onto the link's own path would put a plain file in its place and leave the real file
  // with the old contents.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "Cloud.ini"));
  EXPECT_EQ(HostBytes(machine, "C/real/Cloud.ini"), "[Account]\r\nuser=b\r\nserver=s\r\n");
  EXPECT_EQ(std::filesystem::status(folder / "real" / "Cloud.ini").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(Names(folder / "real"), std::vector<std::string>{"Cloud.ini"});
}

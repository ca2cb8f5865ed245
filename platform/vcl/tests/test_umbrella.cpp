// Product code includes <vcl.h> and uses the library's names unqualified,
// beside the Win32 names of <windows.h> (some of which are macros).
#include <gtest/gtest.h>

#include "vcl_print.h"

#include <vcl.h>

#include <filesystem>

#include "win/TempMachine.h"

// Uses the library through its umbrella header, with files, drawing, resources, lists and ini
// files side by side. The tests that touch files first make a TempMachine and create the folders
// behind its drive C, so that a path such as C:\x.txt is found under the machine's root. The
// others need no such setup.
TEST(Umbrella, LibraryAndWin32NamesLiveTogether)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclumb");
  std::filesystem::create_directories(machine.Root() / "C");
  machine.Write("C/x.txt", "1");
  // DeleteFile is a Win32 macro; both overloads are reachable.
  EXPECT_TRUE(DeleteFile(UnicodeString(u"C:\\x.txt")));
  machine.Write("C/y.txt", "1");
  EXPECT_TRUE(DeleteFile(u"C:\\y.txt"));
  TSearchRec rec;
  // A result other than 0 means that nothing matched, so both files are really gone.
  EXPECT_NE(FindFirst(u"C:\\*.txt", faAnyFile, rec), 0);
  FindClose(rec);

  std::unique_ptr<TBitmap> bmp(new TBitmap());
  bmp->SetSize(20, 10);
  bmp->Canvas()->TextOut(0, 0, u"x");  // TextOut is a macro too
  // Drawing text moves the pen to the right, so a position above 0 shows that the call reached the
  // canvas.
  EXPECT_GT(bmp->Canvas()->PenPos().X, 0);
  TRect r = Rect(1, 2, 3, 4);
  RECT w = r;
  EXPECT_EQ(w.right, 3);
  EXPECT_EQ(Format(u"%s-%d", u"a", 1), u"a-1");
  EXPECT_EQ(bmp->ClassName(), u"TBitmap");
}

TEST(Umbrella, ResourcesThatAreMissingThrow)
{
  EXPECT_THROW(TResourceStream(nullptr, 4242, RT_RCDATA), EResNotFound);
  TPngImage png;
  EXPECT_THROW(png.LoadFromResourceID(nullptr, 4242), EResNotFound);
  TBitmap bmp;
  EXPECT_THROW(bmp.LoadFromResourceID(nullptr, 4242), EResNotFound);
}

TEST(Umbrella, AssignBetweenUnrelatedClassesFails)
{
  TStringList list;
  TBitmap bmp;
  try {
    list.Assign(&bmp);
    // Reached if Assign returns without throwing.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, u"Cannot assign a TBitmap to a TStringList");
  }
  TStringList other;
  other.SetCommaText(u"b,a");
  other.Delimiter = u';';
  list.Assign(&other);
  // Assign copies the delimiter along with the items: the semicolon was set on the other list
  // alone.
  EXPECT_EQ(list.DelimitedText(), u"b;a");
  // The comparison receives two indexes, not texts, and must read the items from the list it is
  // given.
  list.CustomSort([](TStringList* l, int a, int b) { return CompareStr(l->Strings(a), l->Strings(b)); });
  EXPECT_EQ(list.CommaText(), u"a,b");
  bool called = false;
  TNotifyEvent ev = [&](TObject* sender) { called = sender == &list; };
  list.OnChange = ev;
  list.Add(u"c");
  EXPECT_TRUE(called);
}

TEST(Umbrella, IniFileWithoutFolderIsInTheWindowsFolder)
{
  win::testing::TempMachine machine(win::MachineKind::Desktop, "vclumb");
  std::filesystem::create_directories(machine.Root() / "C" / "Windows");
  // The name has no folder, so the file goes to the Windows folder, which must exist before the
  // write.
  TIniFile ini(u"bare.ini");
  ini.WriteString(u"S", u"k", u"v");
  EXPECT_TRUE(FileExists(u"C:\\Windows\\bare.ini"));
}

// The property pages in a Properties window: the fields of one, two and
// three selected files, the key-event list, and Apply writing the user's
// changes and nothing else.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "Kivra/KivraMakerText.h"
#include "KivraServerFixture.h"
#include "TestDropData.h"
#include "common/sor/ZrvSorData.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "standin/MessageBoxScript.h"
#include "win/commctrl.h"
#include "win/process.h"
#include "win/shobjidl.h"
#include "win/userctl.h"

using Quendor::Sor::ZrvSorData;

namespace {

// Drives the server's property-sheet extension through COM as a shell host would: Initialize takes
// the selection, AddPages hands its pages to a callback, and PropertySheetW shows them in a
// modeless window. Open sets sheet_, pages_ and frame_, and the helpers that find, type into and
// apply fields work on that window, so it has to run before them. Expected values are read from
// the trace files on disk, apart from what the window holds. The tests then compare both sides,
// and count message boxes and the module's unload state.
BOOL CALLBACK collect(HPROPSHEETPAGE page, LPARAM lParam)
{
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(lParam)->push_back(page);
  return TRUE;
}

// Counts each offer in the int behind lParam and returns FALSE, which leaves the page with the
// extension to free.
BOOL CALLBACK refuse(HPROPSHEETPAGE, LPARAM lParam)
{
  ++*reinterpret_cast<int*>(lParam);
  return FALSE;
}

class PropertyPagesTest : public KivraServerTest {
protected:
  void SetUp() override
  {
    KivraServerTest::SetUp();
    // The script is reached through static calls, so answers and recorded boxes would carry over
    // from one test to the next without a reset at both ends.
    win::user::MessageBoxScript::Reset();
  }
  void TearDown() override
  {
    // The window goes before the interface that supplied its pages. IsWindow covers a window that
    // was closed while frame_ still held its handle.
    if (frame_ && IsWindow(frame_))
      DestroyWindow(frame_);
    if (sheet_)
      sheet_->Release();
    win::user::MessageBoxScript::Reset();
    KivraServerTest::TearDown();
  }
  // Returns the path of a trace made from demo_ab.sor. A change is made by reading the file,
  // editing it and writing it back, so the pages meet it on disk like any other file.
  std::u16string Trace(const std::string& name, const std::function<void(ZrvSorData&)>& change = {})
  {
    const std::u16string path = InteropTrace("demo_ab.sor", name);
    if (change) {
      ZrvSorData trace;
      trace.read(path);
      change(trace);
      trace.write(path);
    }
    return path;
  }
  // Parses the file anew on each call, so a check sees what was really written.
  static std::unique_ptr<ZrvSorData> Read(const std::u16string& path)
  {
    auto trace = std::make_unique<ZrvSorData>();
    trace->read(path);
    return trace;
  }
  // Every property's text.
  static std::map<int, std::string> Texts(const std::u16string& path)
  {
    const auto trace = Read(path);
    std::map<int, std::string> texts;
    // Comparing the whole map shows a change to a property nobody touched, too. The ids are those
    // of getPropertyText; the cable ID, for one, is 3.
    for (int prop = 2; prop <= 42; ++prop)
      texts[prop] = Quendor::Sor::getPropertyText(prop, *trace);
    return texts;
  }
  // The pages of the selection in a Properties window of their own.
  size_t Open(const std::vector<std::u16string>& files)
  {
    IShellExtInit* init = server_.create<IShellExtInit>(IID_IShellExtInit);
    TestDropData selection(files);
    EXPECT_EQ(init->Initialize(nullptr, &selection, nullptr), S_OK);
    init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet_));
    // From here sheet_ holds the reference that keeps the extension object alive.
    init->Release();
    pages_.clear();
    EXPECT_EQ(sheet_->AddPages(collect, reinterpret_cast<LPARAM>(&pages_)), S_OK);
    if (pages_.empty())
      return 0;
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // PSH_MODELESS makes PropertySheetW return the window handle at once. Without it the call
    // would run its own message loop until somebody closed the window.
    header.dwFlags = PSH_PROPTITLE | PSH_MODELESS;
    header.pszCaption = u"trace";
    header.nPages = static_cast<UINT>(pages_.size());
    header.phpage = pages_.data();
    frame_ = reinterpret_cast<HWND>(PropertySheetW(&header));
    Pump();
    return pages_.size();
  }
  static void Pump()
  {
    // PeekMessageW returns FALSE on an empty queue, so this drains what is waiting and never
    // blocks the test.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
  }
  // A page's window is created when the page is first shown, and GetDlgItem looks at direct
  // children only, so each page is selected in turn. The page that holds the control stays
  // selected; null means no page has it.
  HWND Field(int id)
  {
    for (size_t i = 0; i < pages_.size(); ++i) {
      PropSheet_SetCurSel(frame_, nullptr, i);
      if (HWND control = GetDlgItem(PropSheet_GetCurrentPageHwnd(frame_), id))
        return control;
    }
    return nullptr;
  }
  std::u16string Text(int id)
  {
    HWND w = Field(id);
    // A marker text tells a missing control from an empty field.
    if (!w)
      return u"(none)";
    // One unit more for the terminator, which the returned length leaves out: "CABLE-7" gets a
    // buffer of 8 and is cut back to 7.
    std::u16string t(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, u'\0');
    t.resize(static_cast<size_t>(GetWindowTextW(w, t.data(), static_cast<int>(t.size()))));
    return t;
  }
  // Typed into a field as a user does: focus, text, focus elsewhere.
  void Type(int id, const std::u16string& text)
  {
    HWND w = Field(id);
    // In a helper this assertion leaves only Type; the calling test goes on.
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    SetWindowTextW(w, text.c_str());
    // Taking the focus away ends the edit, which is when a user's typing would count as finished.
    SetFocus(GetDlgItem(frame_, IDCANCEL));
  }
  // Reads the outcome from the button: the property sheet disables Apply once the pages accept,
  // and leaves it enabled when one refuses. The result therefore means something only if the
  // button was enabled before.
  bool Apply()
  {
    PropSheet_PressButton(frame_, PSBTN_APPLYNOW);
    Pump();
    return !IsWindowEnabled(GetDlgItem(frame_, ID_APPLY_NOW));
  }
  // Row and column count from 0. The row travels in wParam and the column in iSubItem; text beyond
  // 63 characters is cut by the buffer.
  std::u16string Cell(int row, int column)
  {
    WCHAR buffer[64] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(Field(288), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  // Members are destroyed after TearDown, so the window and sheet_ are gone before the server
  // object is.
  LoadedServer server_;
  IShellPropSheetExt* sheet_ = nullptr;
  // The sheet takes over these handles once the window is made; afterwards only their number is
  // used, to walk the pages.
  std::vector<HPROPSHEETPAGE> pages_;
  HWND frame_ = nullptr;
};

TEST_F(PropertyPagesTest, OneFileShowsItsValuesAndItsKeyEvents)
{
  const std::u16string file = Trace("a.sor", [](ZrvSorData& t) { t.GenParams.CID = "CABLE-7"; });
  ASSERT_EQ(Open({file}), 4u);
  const auto read = Read(file);
  const ZrvSorData& trace = *read;
  EXPECT_EQ(Text(202), u"CABLE-7");
  EXPECT_EQ(Text(212), u"Cable ID:");
  EXPECT_EQ(Text(269), Quendor::Sor::getPropertyTextW(20, trace));
  EXPECT_EQ(Text(272), u"nm");
  EXPECT_EQ(Text(227), Quendor::Sor::getPropertyTextW(13, trace));
  HWND list = Field(288);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowEnabled(list));
  const auto& events = trace.KeyEvents.events;
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), static_cast<LRESULT>(events.size()));
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(Cell(0, 0), u"0");
  // Row 0 has columns 4 and 5 blank, which is why the loop looks at column 4 from row 1 on.
  EXPECT_EQ(Cell(0, 4), u"");
  EXPECT_EQ(Cell(0, 5), u"");
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    // The first character of EC decides: '0' gives S and a blank column 3, any other gives R and a
    // filled one.
    const bool reflective = events[i].EC[0] != '0';
    EXPECT_EQ(Cell(static_cast<int>(i), 1), reflective ? u"R" : u"S");
    EXPECT_EQ(Cell(static_cast<int>(i), 3).empty(), !reflective);
    if (i > 0 && (events[i].EC[1] == 'E' || events[i].EC[1] == 'D')) {
      // Index 0 of an empty string is the null character, so a blank cell fails here as a plain
      // mismatch.
      EXPECT_EQ(Cell(static_cast<int>(i), 4)[0], u'>');
    }
  }
  // Nothing typed: Apply writes the file back without changing a property.
  const auto before = Texts(file);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame_, IDOK)));
  // No edit has been made, so the message goes straight to the frame and not through Apply(),
  // whose answer depends on the button's state.
  SendMessageW(frame_, PSM_APPLY, 0, 0);
  EXPECT_EQ(Texts(file), before);
}

// On every page the logo stands above the slogan, both inside the page,
// and the event list shows its columns whole.
TEST_F(PropertyPagesTest, TheCornerAndTheEventListFitTheirPages)
{
  // Even an empty change makes Trace read and rewrite the file.
  const std::u16string file = Trace("a.sor", [](ZrvSorData&) {});
  ASSERT_EQ(Open({file}), 4u);
  auto placed = [](HWND page, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // GetWindowRect answers in screen coordinates; the 2 treats the rectangle as two points, so
    // both corners move into the page's coordinates.
    MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  for (size_t i = 0; i < pages_.size(); ++i) {
    SCOPED_TRACE(i);
    PropSheet_SetCurSel(frame_, nullptr, i);
    HWND page = PropSheet_GetCurrentPageHwnd(frame_);
    RECT area{};
    GetClientRect(page, &area);
    // The page keeps its designed size of 244 x 240 dialog units.
    RECT designed{0, 0, 244, 240};
    // Dialog units depend on the page's font, so the expected size is converted through the page
    // itself and not written in pixels.
    MapDialogRect(page, &designed);
    EXPECT_EQ(area.right, designed.right);
    EXPECT_EQ(area.bottom, designed.bottom);
    HWND logo = nullptr, slogan = nullptr;
    // The two controls are found by what they are: the logo by its icon style, the slogan by its
    // exact text.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      WCHAR text[128] = {};
      GetWindowTextW(child, text, 128);
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        logo = child;
      else if (std::u16string(text) == u"" KIVRA_MAKER_SLOGAN)
        slogan = child;
    }
    ASSERT_TRUE(logo && slogan);
    const RECT l = placed(page, logo), t = placed(page, slogan);
    EXPECT_LE(l.bottom, t.top) << "the logo covers the slogan";
    EXPECT_GE(l.left, 0);
    EXPECT_LE(l.right, area.right);
    EXPECT_LE(t.right, area.right);
    EXPECT_GT(l.right - l.left, 60) << "the logo at its own size";
  }
  HWND list = Field(288);
  ASSERT_NE(list, nullptr);
  // The number of columns comes from the list's header control.
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int columns = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(columns, 6);
  int total = 0;
  for (int c = 0; c < columns; ++c)
    total += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
  RECT client{};
  GetClientRect(list, &client);
  EXPECT_LE(total, client.right) << "the last column is cut at the list's edge";
}

TEST_F(PropertyPagesTest, TwoFilesShareCommonValuesAndApplyWritesOnlyTheUsersChange)
{
  const std::u16string a = Trace("a.sor", [](ZrvSorData& t) {
    t.GenParams.CID = "SAME";
    t.GenParams.OP = "Ann";
  });
  const std::u16string b = Trace("b.sor", [](ZrvSorData& t) {
    t.GenParams.CID = "SAME";
    t.GenParams.OP = "Bob";
  });
  ASSERT_EQ(Open({a, b}), 4u);
  EXPECT_EQ(Text(202), u"SAME");
  EXPECT_EQ(Text(207), u"<Multiple values>");
  EXPECT_FALSE(IsWindowEnabled(Field(288)));
  EXPECT_EQ(SendMessageW(Field(288), LVM_GETITEMCOUNT, 0, 0), 0);

  // Both snapshots are taken before typing. Only entry 3 is altered in them later, so any other
  // difference on disk fails the comparison.
  auto beforeA = Texts(a), beforeB = Texts(b);
  Type(202, u"NEW-CABLE");
  Type(207, u"Typed over several");  // multi-valued: never written
  // Once the focus has left, the field shows the placeholder again in place of the typed text.
  EXPECT_EQ(Text(207), u"<Multiple values>");
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(frame_, ID_APPLY_NOW)));
  EXPECT_TRUE(Apply());
  beforeA[3] = beforeB[3] = "NEW-CABLE";
  EXPECT_EQ(Texts(a), beforeA);
  EXPECT_EQ(Texts(b), beforeB);
  EXPECT_EQ(Read(a)->GenParams.OP, "Ann");
  EXPECT_EQ(Read(b)->GenParams.OP, "Bob");
  EXPECT_TRUE(win::user::MessageBoxScript::Asked().empty());
}

TEST_F(PropertyPagesTest, UnreadableFileIsLeftOutAndOnlyTheOthersAreWritten)
{
  const std::u16string a = Trace("a.sor");
  const std::u16string broken = WriteFile("broken.sor", "this is no trace");
  const std::u16string b = Trace("b.sor");
  // The box comes up during Open, so its answer has to be queued first. The broken file stands
  // between two good ones, which shows that reading goes on after it.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  ASSERT_EQ(Open({a, broken, b}), 4u);
  auto asked = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Could not read some files");
  EXPECT_EQ(asked[0].caption, u"Kivra Shell Extension: file read error");
  // The type also carries the button bits, so the icon is masked out before comparing.
  EXPECT_EQ(asked[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  // Two files read: the list stays off as for several files.
  EXPECT_FALSE(IsWindowEnabled(Field(288)));
  Type(204, u"FIBRE-2");
  EXPECT_TRUE(Apply());
  EXPECT_EQ(Read(a)->GenParams.FID, "FIBRE-2");
  EXPECT_EQ(Read(b)->GenParams.FID, "FIBRE-2");
  std::ifstream in(machine_.Root() / "C" / "traces" / "broken.sor");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "this is no trace");

  // No readable file: no page and a box.
  win::user::MessageBoxScript::Reset();
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  // Open is about to overwrite both members, so the first window and interface are closed by hand.
  DestroyWindow(frame_);
  frame_ = nullptr;
  sheet_->Release();
  sheet_ = nullptr;
  EXPECT_EQ(Open({broken}), 0u);
  EXPECT_EQ(win::user::MessageBoxScript::Asked().size(), 1u);
}

TEST_F(PropertyPagesTest, ApplyKeepsChangesMadeToTheFileSinceThePagesWereFilled)
{
  const std::u16string file = Trace("a.sor", [](ZrvSorData& t) { t.GenParams.OP = "Ann"; });
  ASSERT_EQ(Open({file}), 4u);
  // Another program changes the file while the window is open.
  auto outside = Read(file);
  outside->GenParams.OP = "Changed meanwhile";
  outside->GenParams.CMT = "a longer comment than before";
  outside->write(file);
  // The pages still hold "Ann" from Open. Only the edited cable ID may go into the file as it
  // stands now, or the other program's operator and comment would be lost.
  Type(202, u"MINE");
  EXPECT_TRUE(Apply());
  const auto after = Read(file);
  EXPECT_EQ(after->GenParams.CID, "MINE");
  EXPECT_EQ(after->GenParams.OP, "Changed meanwhile");
  EXPECT_EQ(after->GenParams.CMT, "a longer comment than before");
}

TEST_F(PropertyPagesTest, FailedWriteKeepsTheWindowOpenAndTheFileAsItWas)
{
  const std::u16string file = Trace("a.sor");
  ASSERT_EQ(Open({file}), 4u);
  const std::filesystem::path host = machine_.Root() / "C" / "traces" / "a.sor";
  Type(202, u"LOST");
  // The file goes, a folder takes its place.
  std::filesystem::remove(host);
  // The inner folder keeps the path from being replaced: a file cannot be renamed over a folder
  // that has contents.
  std::filesystem::create_directories(host / "inside");
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  // The refused page leaves the change pending and the button enabled, which Apply() reports as
  // false.
  EXPECT_FALSE(Apply());
  auto asked = win::user::MessageBoxScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, u"Could not write some files");
  EXPECT_EQ(asked[0].caption, u"Write error");
  EXPECT_TRUE(IsWindow(frame_));
  // OK is refused as well: the window stays.
  win::user::MessageBoxScript::QueueAnswer(IDOK);
  // OK tries the write again and raises a second box, hence the second queued answer.
  PropSheet_PressButton(frame_, PSBTN_OK);
  Pump();
  EXPECT_TRUE(IsWindow(frame_));
}

TEST_F(PropertyPagesTest, PagesAreReleasedWithTheWindowAndRefusedPagesAtOnce)
{
  const std::u16string file = Trace("a.sor");
  auto canUnload = [&] { return server_.canUnloadNow(); };
  ASSERT_EQ(Open({file}), 4u);
  EXPECT_EQ(canUnload(), S_FALSE);  // live pages hold the module
  // With the interface gone first, the pages are what is left to be freed by closing the window.
  sheet_->Release();
  sheet_ = nullptr;
  PropSheet_PressButton(frame_, PSBTN_CANCEL);
  Pump();
  EXPECT_FALSE(IsWindow(frame_));
  frame_ = nullptr;
  EXPECT_EQ(canUnload(), S_OK);

  // A host that takes no page: every record is freed at once.
  IShellExtInit* init = server_.create<IShellExtInit>(IID_IShellExtInit);
  TestDropData selection({file});
  init->Initialize(nullptr, &selection, nullptr);
  IShellPropSheetExt* sheet = nullptr;
  init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet));
  init->Release();
  int refused = 0;
  // Built by hand because Open takes each page. Refusals do not fail the call, and all four pages
  // are still offered after the first is turned down.
  EXPECT_EQ(sheet->AddPages(refuse, reinterpret_cast<LPARAM>(&refused)), S_OK);
  EXPECT_EQ(refused, 4);
  EXPECT_EQ(sheet->ReplacePage(0, collect, 0), E_NOTIMPL);
  sheet->Release();
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(PropertyPagesTest, TheLinkOpensTheMakersWebSite)
{
  ASSERT_EQ(Open({Trace("a.sor")}), 4u);
  HWND link = Field(290);
  ASSERT_NE(link, nullptr);
  // The record may hold entries from before, so only the growth is counted.
  const size_t before = win::ShellOpened().size();
  NMLINK nm = {};
  nm.hdr.hwndFrom = link;
  nm.hdr.idFrom = 290;
  nm.hdr.code = NM_CLICK;
  // A control reports to its parent, so the notifications go to the page. A click and the Enter
  // key must each open the address once.
  SendMessageW(GetParent(link), WM_NOTIFY, 290, reinterpret_cast<LPARAM>(&nm));
  nm.hdr.code = NM_RETURN;
  SendMessageW(GetParent(link), WM_NOTIFY, 290, reinterpret_cast<LPARAM>(&nm));
  const auto opened = win::ShellOpened();
  ASSERT_EQ(opened.size(), before + 2);
  EXPECT_TRUE(opened.back().address);
  EXPECT_EQ(opened.back().verb, u"open");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(opened.back().target.rfind("https://", 0), 0u);
}

}  // namespace

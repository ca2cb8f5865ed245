// The print dialogs on a machine with two printers: the printer chosen comes
// back in DEVNAMES and a DEVMODE of its own; print ranges (all, selection,
// current page, pages) come back in the flags and the page fields; bad
// structures and bad pages are refused as the Win32 dialogs refuse them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "standin/text.h"
#include "user_fixture.h"
#include "win/TempMachine.h"
#include "win/commdlg.h"
#include "win/heap.h"
#include "win/registry.h"
#include "win/winspool.h"

namespace {

using usertest::UserTest;
using win::user::CommonDialogAnswer;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;
using win::user::PrintRange;

using Ranges = std::vector<std::pair<DWORD, DWORD>>;

// PD_ALLPAGES is zero, so it has no bit of its own: "all pages" shows as none of these three set.
// Masking with this leaves PD_COLLATE and the other flags out of the comparison.
constexpr DWORD kRangeFlags = PD_PAGENUMS | PD_SELECTION | PD_CURRENTPAGE;

// What the dialog gave back in its two blocks.
struct Returned {
  std::u16string device;  // DEVMODE dmDeviceName
  DWORD fields = 0;
  short orientation = 0;
  short paper = 0;
  short quality = 0;
  short yResolution = 0;
  std::u16string driver;  // DEVNAMES
  std::u16string name;
  WORD isDefault = 0;
};

// Copies what the tests compare out of both blocks and unlocks them, so the result stays good
// after the blocks are freed or handed to another call. A handle that cannot be locked leaves its
// half of the result at zero and empty.
Returned Read(HGLOBAL devMode, HGLOBAL devNames)
{
  Returned r;
  if (auto* mode = static_cast<const DEVMODEW*>(GlobalLock(devMode))) {
    r.device = mode->dmDeviceName;
    r.fields = mode->dmFields;
    r.orientation = mode->dmOrientation;
    r.paper = mode->dmPaperSize;
    r.quality = mode->dmPrintQuality;
    r.yResolution = mode->dmYResolution;
    GlobalUnlock(devMode);
  }
  // DEVNAMES offsets count characters, not bytes, from the start of the block. That is why they
  // are added to a char16_t pointer, and the header is read through a second pointer to the same
  // place.
  if (auto* text = static_cast<const char16_t*>(GlobalLock(devNames))) {
    auto* head = reinterpret_cast<const DEVNAMES*>(text);
    r.driver = text + head->wDriverOffset;
    r.name = text + head->wDeviceOffset;
    r.isDefault = head->wDefault;
    GlobalUnlock(devNames);
  }
  return r;
}

// A caller's DEVMODE as input for a dialog; whoever takes the handle must free it. Landscape is
// set as a mark: finding it again after the dialog shows that this block was read. GHND fills the
// block with zeros, which ends the copied name, so the name must be shorter than dmDeviceName's
// array.
HGLOBAL MakeDevMode(const std::u16string& device)
{
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEW));
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(block));
  mode->dmSize = sizeof(DEVMODEW);
  std::copy(device.begin(), device.end(), mode->dmDeviceName);
  mode->dmFields = DM_ORIENTATION;
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(block);
  return block;
}

// A caller's DEVNAMES naming one printer; whoever takes the handle must free it.
HGLOBAL MakeDevNames(const std::u16string& device)
{
  // The four zero characters hold the place of DEVNAMES's four WORDs. "winspool" and its
  // terminator take nine more, so the device name starts at 4 + 9 = 13. For "Office" the output
  // name is at 13 + 6 + 1 = 20, the last of the 21 characters. wDefault keeps its zero.
  std::u16string text = std::u16string(4, u'\0') + u"winspool" + u'\0' + device + u'\0' + u'\0';
  HGLOBAL block = GlobalAlloc(GHND, text.size() * sizeof(char16_t));
  auto* out = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), out);
  auto* head = reinterpret_cast<DEVNAMES*>(out);
  head->wDriverOffset = 4;
  head->wDeviceOffset = static_cast<WORD>(4 + 9);
  head->wOutputOffset = static_cast<WORD>(4 + 9 + device.size() + 1);
  GlobalUnlock(block);
  return block;
}

// Pages typed and the words of the box that refuses them.
struct Refusal {
  std::u16string typed;
  std::u16string says;
};

// Once the box that refuses the pages has been answered, types the
// correction into the dialog still open and presses OK, as a person would.
struct Correction {
  // Goes into edt1: the Pages field of PrintDlgEx, the From field of PrintDlg.
  std::u16string from;
  std::u16string to;  // PrintDlg's To field; unused when empty
  // Keeps later timer ticks from typing and pressing OK a second time.
  bool done = false;
};

// A timer procedure gets no pointer from its caller, so RefuseThenMend leaves the correction here
// for CorrectPages to find.
Correction& TheCorrection()
{
  static Correction c;
  return c;
}

// Runs every 20 ms from the message loop of the dialog while RefuseThenMend waits in it. A tick
// that comes too early returns and leaves the work to the next one.
void CALLBACK CorrectPages(HWND, UINT, UINT_PTR, DWORD)
{
  Correction& c = TheCorrection();
  auto boxes = MessageBoxScript::Asked();
  // The pages may be corrected once a refusal box has been asked for and closed again. Boxes left
  // from an earlier case would pass this test at once, so RefuseThenMend resets the box script
  // first.
  if (c.done || boxes.empty() || boxes.back().open)
    return;
  for (const auto& request : CommonDialogScript::Asked()) {
    // Asked() also lists the dialogs of earlier cases, which are closed by now.
    if (!request.open || !request.dialog)
      continue;
    SetDlgItemTextW(request.dialog, edt1, c.from.c_str());
    if (!c.to.empty())
      SetDlgItemTextW(request.dialog, edt2, c.to.c_str());
    // Posted, not sent: the dialog handles the click after this callback has returned, when done
    // is already set.
    PostMessageW(GetDlgItem(request.dialog, IDOK), BM_CLICK, 0, 0);
    c.done = true;
  }
}

// A dialog or box still waiting for input long after it was opened means the
// script could not end it: fail the test and close them, so a fault is a
// failure and not a hang.
void CALLBACK Watchdog(HWND, UINT, UINT_PTR, DWORD)
{
  bool waiting = false;
  for (const auto& box : MessageBoxScript::Asked())
    if (box.open && box.box) {
      waiting = true;
      PostMessageW(GetDlgItem(box.box, IDOK), BM_CLICK, 0, 0);
    }
  for (const auto& request : CommonDialogScript::Asked())
    if (request.open && request.dialog) {
      waiting = true;
      // Cancel rather than OK, because OK on bad pages would bring up another refusal box instead
      // of ending the dialog.
      PostMessageW(GetDlgItem(request.dialog, IDCANCEL), BM_CLICK, 0, 0);
    }
  // Reported after the clicks are posted. ADD_FAILURE does not end the test, so the dialogs can
  // close and the calls waiting in them return.
  if (waiting)
    ADD_FAILURE() << "a dialog was left waiting for input";
}

// Gives each test a registry hive of its own, a second printer beside the simulated one, and an
// owner window for dialogs and timers. The structures ex and pd live through the whole test: Ex()
// and Dlg() refill the settings but leave the DEVMODE and DEVNAMES handles alone, so one call's
// result is the next call's input.
class PrintDialogTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    // The hive lies in this test's own TempMachine directory and is set before the printer is
    // added. TearDown takes it away again with an empty path.
    win::SetRegistryHive(machine.Root() / "registry.hive");
    // The 300 comes back as the printer's dots per inch. The simulated printer has 600, so the
    // quality in a returned DEVMODE tells the two apart.
    ASSERT_TRUE(win::print::AddPrinter({u"Office", 300, u"", 0}));
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
    usertest::Pump();
  }
  void TearDown() override
  {
    // Stopped while the owner window still exists, before the base class's TearDown.
    KillTimer(owner, kWatchdog);
    // Frees what the last calls left. Each handle must be in one structure at a time: tests swap
    // handles between pd and ex rather than copy them, and clear the fields when they free blocks
    // themselves, or a block would be freed twice here.
    for (HGLOBAL block : {ex.hDevMode, ex.hDevNames, pd.hDevMode, pd.hDevNames})
      if (block)
        GlobalFree(block);
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    win::SetRegistryHive({});
    UserTest::TearDown();
  }
  // The extended dialog over pages 1 to 20, at most three ranges.
  // Each dialog set up is watched from then on.
  void Watch() { SetTimer(owner, kWatchdog, 5000, Watchdog); }
  // Fills the shared ex and returns it, so a test can pass it on or spoil a field in the same
  // expression. The initial ranges must fit the four entries of the buffer. Setting the watchdog
  // again under the same id restarts its five seconds.
  PRINTDLGEXW& Ex(DWORD flags, const Ranges& initial = {})
  {
    Watch();
    ex.lStructSize = sizeof(ex);
    ex.hwndOwner = owner;
    ex.Flags = flags;
    // One less than the buffer holds, so that a case can claim four ranges and be refused while
    // the array really has four.
    ex.nMaxPageRanges = 3;
    ex.lpPageRanges = ranges;
    ex.nPageRanges = static_cast<DWORD>(initial.size());
    for (size_t i = 0; i < initial.size(); ++i)
      ranges[i] = {initial[i].first, initial[i].second};
    ex.nMinPage = 1;
    ex.nMaxPage = 20;
    ex.nCopies = 1;
    // Asks for the General page first. A zero here would be an index into property pages instead.
    ex.nStartPage = START_PAGE_GENERAL;
    return ex;
  }
  // The older dialog over pages 1 to 10.
  PRINTDLGW& Dlg(DWORD flags, WORD from = 1, WORD to = 1)
  {
    // As in Ex(), the watchdog starts afresh and the block handles in pd are kept from the call
    // before.
    Watch();
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.Flags = flags;
    pd.nMinPage = 1;
    pd.nMaxPage = 10;
    pd.nFromPage = from;
    pd.nToPage = to;
    pd.nCopies = 1;
    return pd;
  }
  // Reads as many ranges as the dialog counted in nPageRanges; entries beyond that may be left
  // from an earlier case.
  Ranges RangesBack() const
  {
    Ranges out;
    for (DWORD i = 0; i < ex.nPageRanges; ++i)
      out.emplace_back(ranges[i].nFromPage, ranges[i].nToPage);
    return out;
  }
  static void QueuePages(PrintRange range, std::u16string pages = {})
  {
    CommonDialogScript::QueuePages(range, std::move(pages));
  }
  // Types `typed` as the pages and presses OK; the box that refuses them is
  // answered, then `mended` is typed and OK pressed. The one box's text.
  template <class Run>
  std::u16string RefuseThenMend(const std::u16string& typed, const Correction& mended, Run run)
  {
    // Forgets the boxes of earlier cases, for CorrectPages and for the count of one below.
    MessageBoxScript::Reset();
    // The new correction comes with done false, which arms CorrectPages again.
    TheCorrection() = mended;
    QueuePages(PrintRange::Pages, typed);
    MessageBoxScript::QueueAnswer(IDOK);
    // Set before the dialog opens, because run() does not return until the dialog is closed. From
    // then on the timer is what gets the correction typed.
    SetTimer(owner, kMend, 20, CorrectPages);
    bool accepted = run();
    KillTimer(owner, kMend);
    EXPECT_TRUE(accepted);
    auto boxes = MessageBoxScript::Asked();
    // One box means that the bad pages were refused once and the mended ones accepted at the first
    // try.
    EXPECT_EQ(boxes.size(), 1u);
    return boxes.empty() ? std::u16string() : boxes[0].text;
  }

  // Both timers belong to the owner window, so their ids must differ or one would replace the
  // other.
  static constexpr UINT_PTR kMend = 1;
  static constexpr UINT_PTR kWatchdog = 2;
  win::testing::TempMachine machine;
  HWND owner = nullptr;
  PRINTPAGERANGE ranges[4] = {};
  PRINTDLGEXW ex{};
  PRINTDLGW pd{};
};

TEST_F(PrintDialogTest, TheChosenPrinterComesBackWithItsOwnDevModeAndNames)
{
  // With PD_RETURNDC the caller also gets a printer DC and has to delete it.
  Dlg(PD_PRINTSETUP | PD_RETURNDC);
  CommonDialogScript::QueuePrinter(DMORIENT_LANDSCAPE, DMPAPER_A5, u"office");  // names ignore case
  ASSERT_TRUE(PrintDlgW(&pd));
  Returned r = Read(pd.hDevMode, pd.hDevNames);
  EXPECT_EQ(r.device, u"Office");
  EXPECT_EQ(r.name, u"Office");
  EXPECT_EQ(r.driver, u"winspool");
  EXPECT_EQ(r.isDefault, 0);
  EXPECT_EQ(r.fields & (DM_PRINTQUALITY | DM_YRESOLUTION), static_cast<DWORD>(DM_PRINTQUALITY | DM_YRESOLUTION));
  EXPECT_EQ(r.quality, 300);
  EXPECT_EQ(r.yResolution, 300);
  EXPECT_EQ(r.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(r.paper, DMPAPER_A5);
  // The DC is the chosen printer's: A5 landscape is 210 mm across, at 300 dpi.
  ASSERT_TRUE(pd.hDC);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 300);
  // 210 mm at 300 dpi is 210 * 300 / 25.4 dots. Both factors are taken times ten to stay in whole
  // numbers: 630000 / 254 gives 2480.
  EXPECT_EQ(GetDeviceCaps(pd.hDC, HORZRES), MulDiv(210, 3000, 254));
  DeleteDC(pd.hDC);
  // pd is used again below, so the deleted DC must not stay in it.
  pd.hDC = nullptr;

  // The next dialog starts on the printer the blocks name.
  CommonDialogScript::QueuePrinter(0, 0);
  pd.Flags = PD_PRINTSETUP;
  ASSERT_TRUE(PrintDlgW(&pd));
  EXPECT_EQ(Read(pd.hDevMode, pd.hDevNames).name, u"Office");

  // Back to the default in PrintDlgEx: a DEVMODE of that printer, keeping
  // the orientation and paper chosen before.
  Ex(0);
  // Hands the blocks for Office over to ex and leaves pd with none, so TearDown frees them once.
  std::swap(ex.hDevMode, pd.hDevMode);
  std::swap(ex.hDevNames, pd.hDevNames);
  CommonDialogScript::QueuePrinter(0, 0, SimulatedPrinterName);
  ASSERT_EQ(PrintDlgExW(&ex), S_OK);
  // PrintDlgEx returns S_OK for Cancel too; dwResultAction is what tells that Print was pressed.
  EXPECT_EQ(ex.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
  r = Read(ex.hDevMode, ex.hDevNames);
  EXPECT_EQ(r.device, SimulatedPrinterName);
  EXPECT_EQ(r.name, SimulatedPrinterName);
  EXPECT_EQ(r.isDefault, DN_DEFAULTPRN);
  // 600 after the 300 of Office: the quality follows the new printer, while orientation and paper
  // are carried over.
  EXPECT_EQ(r.quality, 600);
  EXPECT_EQ(r.orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(r.paper, DMPAPER_A5);
}

TEST_F(PrintDialogTest, TheDialogStartsOnThePrinterTheCallerNames)
{
  struct Case {
    const char* what;
    const char16_t* devMode;  // nullptr: no block
    const char16_t* devNames;
    std::u16string shown;
  } cases[] = {
      {"nothing named", nullptr, nullptr, SimulatedPrinterName},
      {"the DEVMODE's printer", u"Office", nullptr, u"Office"},
      {"the DEVNAMES's printer", nullptr, u"office", u"Office"},
      {"both name it", u"OFFICE", u"Office", u"Office"},
  };
  // Blocks may spell the name in another case, as "OFFICE" and "office" do. Both names still come
  // back in the printer's own spelling.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg(PD_PRINTSETUP);
    pd.hDevMode = c.devMode ? MakeDevMode(c.devMode) : nullptr;
    pd.hDevNames = c.devNames ? MakeDevNames(c.devNames) : nullptr;
    CommonDialogScript::QueuePrinter(0, 0);  // OK on what is shown
    ASSERT_TRUE(PrintDlgW(&pd));
    Returned r = Read(pd.hDevMode, pd.hDevNames);
    EXPECT_EQ(r.name, c.shown);
    EXPECT_EQ(r.device, c.shown);
    // Landscape can come from MakeDevMode here, as the script chooses no orientation. Without a
    // caller's DEVMODE the result is portrait.
    EXPECT_EQ(r.orientation, c.devMode ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    // Freed through pd, since these are the handles the dialog gave back. Clearing them keeps
    // TearDown from freeing them again.
    GlobalFree(pd.hDevMode);
    GlobalFree(pd.hDevNames);
    pd.hDevMode = pd.hDevNames = nullptr;
  }
  // Blocks naming two printers are refused before any dialog.
  size_t asked = CommonDialogScript::Asked().size();
  Dlg(PD_PRINTSETUP);
  pd.hDevMode = MakeDevMode(u"Office");
  pd.hDevNames = MakeDevNames(SimulatedPrinterName);
  EXPECT_FALSE(PrintDlgW(&pd));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_DNDMMISMATCH));
  Ex(0);
  std::swap(ex.hDevMode, pd.hDevMode);
  std::swap(ex.hDevNames, pd.hDevNames);
  EXPECT_EQ(PrintDlgExW(&ex), E_FAIL);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_DNDMMISMATCH));
  // An unchanged count shows that both calls failed before a dialog was opened.
  EXPECT_EQ(CommonDialogScript::Asked().size(), asked);
}

TEST_F(PrintDialogTest, PrintersThatAreNotThereFailTheDialog)
{
  // The script names a printer the dialog does not list.
  CommonDialogScript::QueuePrinter(0, 0, u"Nowhere");
  EXPECT_FALSE(PrintDlgW(&Dlg(PD_PRINTSETUP)));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
  EXPECT_TRUE(CommonDialogScript::Asked().back().answerMissing);
  CommonDialogScript::QueuePrinter(0, 0, u"Nowhere");
  EXPECT_EQ(PrintDlgExW(&Ex(0)), E_FAIL);

  // Blocks naming a printer removed since: refused before any dialog.
  CommonDialogScript::QueuePrinter(0, 0, u"Office");
  ASSERT_TRUE(PrintDlgW(&Dlg(PD_PRINTSETUP)));
  ASSERT_EQ(Read(pd.hDevMode, pd.hDevNames).name, u"Office");
  ASSERT_TRUE(win::print::RemovePrinter(u"Office"));
  size_t asked = CommonDialogScript::Asked().size();
  // Dlg() leaves the handles from the call above in pd, so this call names the printer just
  // removed.
  EXPECT_FALSE(PrintDlgW(&Dlg(PD_PRINTSETUP)));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
  EXPECT_TRUE(pd.hDevMode && pd.hDevNames);  // still the caller's
  Ex(0);
  std::swap(ex.hDevMode, pd.hDevMode);
  std::swap(ex.hDevNames, pd.hDevNames);
  EXPECT_EQ(PrintDlgExW(&ex), E_FAIL);
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_PRINTERNOTFOUND));
  EXPECT_EQ(CommonDialogScript::Asked().size(), asked);

  // A machine without printers has no defaults to give.
  ASSERT_TRUE(win::print::RemovePrinter(SimulatedPrinterName));
  // PD_RETURNDEFAULT wants both handles empty on entry. They are: the swap above moved the blocks
  // to ex. No answer is queued, as this call shows no dialog.
  EXPECT_FALSE(PrintDlgW(&Dlg(PD_RETURNDEFAULT)));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
  EXPECT_EQ(pd.hDevMode, nullptr);
}

TEST_F(PrintDialogTest, PrintDlgExGivesBackTheRangeChosen)
{
  struct Case {
    const char* what;
    DWORD flagsIn;
    Ranges initial;
    PrintRange range;
    std::u16string pages;
    DWORD flagsOut;
    Ranges rangesOut;
  } cases[] = {
      {"typed ranges", 0, {}, PrintRange::Pages, u" 1-3, 7 ,9-9", PD_PAGENUMS, {{1, 3}, {7, 7}, {9, 9}}},
      {"every page typed", PD_SELECTION, {}, PrintRange::Pages, u"1-20", PD_PAGENUMS, {{1, 20}}},
      {"ranges shown at the start",
       PD_PAGENUMS,
       {{2, 4}, {6, 6}},
       PrintRange::Shown,
       u"",
       PD_PAGENUMS,
       {{2, 4}, {6, 6}}},
      {"the Pages button with the ranges shown", 0, {{5, 8}}, PrintRange::Pages, u"", PD_PAGENUMS, {{5, 8}}},
      // The ranges stay as they were when another button is chosen.
      {"selection", PD_PAGENUMS, {{2, 4}}, PrintRange::Selection, u"", PD_SELECTION, {{2, 4}}},
      {"current page", 0, {}, PrintRange::CurrentPage, u"", PD_CURRENTPAGE, {}},
      {"all pages", PD_CURRENTPAGE, {}, PrintRange::All, u"", PD_ALLPAGES, {}},
      {"selection shown at the start", PD_SELECTION, {}, PrintRange::Shown, u"", PD_SELECTION, {}},
  };
  // "1-20" covers the whole document and still comes back as PD_PAGENUMS with one range, not as
  // PD_ALLPAGES. In " 1-3, 7 ,9-9" blanks are skipped and the single page 7 becomes the range 7 to
  // 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ex(c.flagsIn | PD_COLLATE, c.initial);
    QueuePages(c.range, c.pages);
    ASSERT_EQ(PrintDlgExW(&ex), S_OK);
    EXPECT_EQ(ex.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
    EXPECT_EQ(ex.Flags & kRangeFlags, c.flagsOut);
    EXPECT_TRUE(ex.Flags & PD_COLLATE);  // the other flags stay
    EXPECT_EQ(RangesBack(), c.rangesOut);
  }
  // Cancel gives nothing back.
  Ex(PD_SELECTION, {{2, 4}});
  // The answer carries another range and page 9 besides the cancel, so the checks below would
  // notice if they leaked into the result.
  CommonDialogAnswer cancel;
  cancel.cancel = true;
  cancel.range = PrintRange::Pages;
  cancel.pages = u"9";
  CommonDialogScript::Queue(cancel);
  ASSERT_EQ(PrintDlgExW(&ex), S_OK);
  EXPECT_EQ(ex.dwResultAction, static_cast<DWORD>(PD_RESULT_CANCEL));
  // Compared whole, without kRangeFlags, because Cancel may not change a single flag.
  EXPECT_EQ(ex.Flags, static_cast<DWORD>(PD_SELECTION));
  EXPECT_EQ(RangesBack(), (Ranges{{2, 4}}));
}

TEST_F(PrintDialogTest, PrintDlgExRefusesBadPagesUntilTheyAreMended)
{
  // The limits are those Ex() sets: pages 1 to 20 and three ranges. 99999999999 does not fit a
  // DWORD and must be refused as out of range rather than wrap round to some smaller page. In
  // "4-2" both pages are valid and just their order is wrong.
  const Refusal cases[] = {
      {u"0-2", u"from 1 to 20"},         {u"5-25", u"from 1 to 20"},      {u"99999999999", u"from 1 to 20"},
      {u"4-2", u"must not end before"},  {u"1,2,3,4", u"at most 3"},      {u"two", u"separated by commas"},
      {u"1,,2", u"separated by commas"}, {u"3-", u"separated by commas"}, {u"1-2-3", u"separated by commas"},
      {u"", u"separated by commas"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(win::Utf16ToUtf8(c.typed));
    Ex(0);
    // PrintDlgEx has one field for pages, so the correction leaves the second string empty. "2,
    // 5-6" must come back as the ranges 2 to 2 and 5 to 6.
    std::u16string box = RefuseThenMend(c.typed, {u"2, 5-6", u""}, [&] { return PrintDlgExW(&ex) == S_OK; });
    EXPECT_NE(box.find(c.says), std::u16string::npos);
    EXPECT_EQ(ex.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
    EXPECT_EQ(RangesBack(), (Ranges{{2, 2}, {5, 6}}));
  }
}

TEST_F(PrintDialogTest, PrintDlgExRefusesBadStructures)
{
  struct Case {
    const char* what;
    void (*spoil)(PRINTDLGEXW&);
  } cases[] = {
      {"no range buffer", [](PRINTDLGEXW& p) { p.lpPageRanges = nullptr; }},
      {"no room for ranges", [](PRINTDLGEXW& p) { p.nMaxPageRanges = 0; }},
      {"more ranges than room", [](PRINTDLGEXW& p) { p.nPageRanges = 4; }},
      {"first page after the last", [](PRINTDLGEXW& p) { p.nMinPage = 21; }},
      {"a range below the first page",
       [](PRINTDLGEXW& p) {
         p.nPageRanges = 1;
         p.lpPageRanges[0] = {0, 2};
       }},
      {"a range ending before it starts",
       [](PRINTDLGEXW& p) {
         p.nPageRanges = 1;
         p.lpPageRanges[0] = {5, 3};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ex() sets the spoiled fields right again before the next case, so each structure has one
    // fault. A bad range left in the buffer does not count, because nPageRanges is back at zero.
    c.spoil(Ex(PD_PAGENUMS));
    EXPECT_EQ(PrintDlgExW(&ex), E_INVALIDARG);
  }
  // SetUp emptied the script's list, so the refusals above opened no dialog.
  EXPECT_TRUE(CommonDialogScript::Asked().empty());
  // Without page numbers no buffer is needed.
  Ex(PD_NOPAGENUMS).lpPageRanges = nullptr;
  ex.nMaxPageRanges = 0;
  QueuePages(PrintRange::All);
  EXPECT_EQ(PrintDlgExW(&ex), S_OK);
  EXPECT_EQ(ex.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
}

TEST_F(PrintDialogTest, ButtonsTheCallerDisablesCannotBeChosen)
{
  struct ExCase {
    DWORD flags;
    PrintRange range;
  } exCases[] = {
      {PD_NOPAGENUMS, PrintRange::Pages},
      {PD_NOSELECTION, PrintRange::Selection},
      {PD_NOCURRENTPAGE, PrintRange::CurrentPage},
  };
  for (const ExCase& c : exCases) {
    SCOPED_TRACE(c.flags);
    Ex(c.flags);
    // Page 1 is valid in these cases, so a failure comes from the missing button and not from the
    // pages.
    QueuePages(c.range, u"1");
    EXPECT_EQ(PrintDlgExW(&ex), E_FAIL);
    EXPECT_TRUE(CommonDialogScript::Asked().back().answerMissing);
  }
  struct Case {
    const char* what;
    DWORD flags;
    WORD lastPage;
    PrintRange range;
  } cases[] = {
      {"no current page in PrintDlg", 0, 10, PrintRange::CurrentPage},
      {"one page only", 0, 1, PrintRange::Pages},
      {"no page numbers", PD_NOPAGENUMS, 10, PrintRange::Pages},
      {"no selection", PD_NOSELECTION, 10, PrintRange::Selection},
      {"no print range in the set-up dialog", PD_PRINTSETUP, 10, PrintRange::All},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Dlg() returns pd itself, so the last page is changed after the defaults are in. With a last
    // page of 1 the default pages 1 to 1 still lie inside the range.
    Dlg(c.flags).nMaxPage = c.lastPage;
    QueuePages(c.range, u"1");
    EXPECT_FALSE(PrintDlgW(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_DIALOGFAILURE));
    EXPECT_TRUE(CommonDialogScript::Asked().back().answerMissing);
  }
}

TEST_F(PrintDialogTest, PrintDlgGivesBackFromAndToPages)
{
  struct Case {
    const char* what;
    DWORD flagsIn;
    WORD from, to;
    PrintRange range;
    std::u16string pages;
    DWORD flagsOut;
    WORD fromOut, toOut;
  } cases[] = {
      {"a typed range", 0, 1, 1, PrintRange::Pages, u"3-5", PD_PAGENUMS, 3, 5},
      {"one typed page", PD_SELECTION, 1, 1, PrintRange::Pages, u"4", PD_PAGENUMS, 4, 4},
      {"the pages shown", PD_PAGENUMS, 2, 9, PrintRange::Shown, u"", PD_PAGENUMS, 2, 9},
      // Out of the range and without PD_PAGENUMS: shown inside it.
      {"pages moved into the range", 0, 0, 50, PrintRange::Pages, u"", PD_PAGENUMS, 1, 10},
      {"selection", PD_PAGENUMS, 2, 3, PrintRange::Selection, u"", PD_SELECTION, 2, 3},
      {"all pages", PD_PAGENUMS, 2, 3, PrintRange::All, u"", PD_ALLPAGES, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dlg(c.flagsIn | PD_COLLATE, c.from, c.to);
    QueuePages(c.range, c.pages);
    ASSERT_TRUE(PrintDlgW(&pd));
    EXPECT_EQ(pd.Flags & kRangeFlags, c.flagsOut);
    EXPECT_TRUE(pd.Flags & PD_COLLATE);
    // One typed page fills both fields: "4" gives 4 and 4. With Selection or All the caller's 2
    // and 3 come back untouched, and 0 and 50 are brought to the limits 1 and 10.
    EXPECT_EQ(pd.nFromPage, c.fromOut);
    EXPECT_EQ(pd.nToPage, c.toOut);
  }

  // Initial pages out of the range under PD_PAGENUMS: no dialog.
  size_t asked = CommonDialogScript::Asked().size();
  // The first pair starts below page 1, the second ends past page 10, the third ends before it
  // starts. Under PD_PAGENUMS such pages are an error, while without the flag the case above had
  // them moved into the range.
  for (auto [from, to] : {std::pair<WORD, WORD>{0, 3}, {2, 11}, {6, 3}}) {
    EXPECT_FALSE(PrintDlgW(&Dlg(PD_PAGENUMS, from, to)));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_INITFAILURE));
  }
  EXPECT_EQ(CommonDialogScript::Asked().size(), asked);
}

TEST_F(PrintDialogTest, PrintDlgRefusesBadPagesUntilTheyAreMended)
{
  // PrintDlg takes one range and no list, so even "abc" is answered with the page limits and not
  // with the words about commas.
  const Refusal cases[] = {
      {u"0-3", u"from 1 to 10"},
      {u"9-11", u"from 1 to 10"},
      {u"abc", u"from 1 to 10"},
      {u"7-3", u"must not end before"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(win::Utf16ToUtf8(c.typed));
    Dlg(0);
    std::u16string box = RefuseThenMend(c.typed, {u"2", u"3"}, [&] { return PrintDlgW(&pd) != FALSE; });
    EXPECT_NE(box.find(c.says), std::u16string::npos);
    // The call started without range flags, so PD_PAGENUMS comes from the Pages button the script
    // chose.
    EXPECT_EQ(pd.Flags & kRangeFlags, static_cast<DWORD>(PD_PAGENUMS));
    EXPECT_EQ(pd.nFromPage, 2);
    EXPECT_EQ(pd.nToPage, 3);
  }
}

}  // namespace

// Common dialogs: file open/save with filters, multi-selection, checks,
// hooks with child templates and their notifications; colour, printer and
// folder dialogs; all answered by the script.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin/CommonDialogScript.h"
#include "standin/MessageBoxScript.h"
#include "standin/path.h"
#include "user_fixture.h"
#include "win/TempMachine.h"
#include "win/commdlg.h"
#include "win/heap.h"
#include "win/shlobj.h"

namespace {

using usertest::UserTest;
using win::user::CommonDialogKind;
using win::user::CommonDialogScript;
using win::user::MessageBoxScript;

// Each test follows one order: queue the answers in the static scripts, fill a structure, call the
// dialog, then check the result, the structure and the script's record. The answers must be queued
// first, because the dialog call does not return until its own modal loop has ended.
class CommonDialogTest : public UserTest {
protected:
  void SetUp() override
  {
    UserTest::SetUp();
    // Both scripts are static and outlive the fixture, so an answer or record left by one test
    // would reach the next. They are emptied here and again in TearDown.
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    // Tests rely on this layout: a.sor exists and so triggers the replace question, missing.sor
    // does not exist, and old is a real subfolder that can take a save.
    machine.Write("C/traces/a.sor", "a");
    machine.Write("C/traces/b.sor", "b");
    machine.Write("C/traces/notes.txt", "n");
    machine.Write("C/traces/old/c.sor", "c");
    owner = usertest::MakeTop(u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 640, 480});
    usertest::Pump();
  }
  void TearDown() override
  {
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    UserTest::TearDown();
  }
  // The result points at the fixture's one buffer, so later calls in a test see what an earlier
  // one left there, and the dialog takes that text as its initial file name. Fields not set here
  // are zero.
  OPENFILENAMEW Ofn(DWORD flags)
  {
    OPENFILENAMEW o{};
    o.lStructSize = sizeof(o);
    o.hwndOwner = owner;
    o.lpstrFilter = kFilter;
    o.nFilterIndex = 1;
    o.lpstrFile = buffer;
    // The size counts characters, not bytes: 260 here.
    o.nMaxFile = static_cast<DWORD>(std::size(buffer));
    o.lpstrInitialDir = u"C:\\traces";
    o.Flags = flags | OFN_EXPLORER;
    return o;
  }
  // The names of a multi-selection result.
  static std::vector<std::u16string> Split(const char16_t* text)
  {
    // Reads a list of null-ended strings that closes with an empty one, so the text must end in
    // two nulls. "C:\traces", "a.sor", "b.sor" gives three entries; a buffer that starts with a
    // null gives none.
    std::vector<std::u16string> out;
    while (*text) {
      out.emplace_back(text);
      // Steps over the name and its null: "C:\traces" has 9 characters, so the next name starts at
      // index 10.
      text += out.back().size() + 1;
    }
    return out;
  }

  // Label and pattern pairs, each ended by a null; the literal's own final null closes the list.
  // The filter index counts pairs from 1, so 2 means the text files and 3 all files.
  static constexpr const char16_t* kFilter = u"Traces (*.sor)\0*.sor\0Text\0*.txt;*.csv\0All files\0*.*\0";
  win::testing::TempMachine machine;
  HWND owner = nullptr;
  char16_t buffer[260] = {};
};

// A timer of the owner, served by the dialog's modal loop: once a box has
// been shown, the open dialog is cancelled as a person would.
void CALLBACK CancelTheDialogOnceABoxWasShown(HWND, UINT, UINT_PTR, DWORD)
{
  // The timer repeats until it is killed, so a tick that comes before the box does nothing and a
  // later one gets its turn.
  if (MessageBoxScript::Asked().empty())
    return;
  // Records of finished dialogs stay in the list, so only one that is still open and has a window
  // gets the click. It is posted, so this callback returns before the dialog handles Cancel.
  for (auto& req : CommonDialogScript::Asked())
    if (req.open && req.dialog)
      PostMessageW(GetDlgItem(req.dialog, IDCANCEL), BM_CLICK, 0, 0);
}

TEST_F(CommonDialogTest, OpenReturnsTheChosenFileWithItsOffsets)
{
  CommonDialogScript::QueueFiles({u"b.sor"});
  OPENFILENAMEW o = Ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\b.sor");
  // Both offsets are character positions in the full path. In C:\traces\b.sor the name starts at
  // 10 and the extension at 12, just past the dot.
  EXPECT_EQ(std::u16string(buffer + o.nFileOffset), u"b.sor");
  EXPECT_EQ(std::u16string(buffer + o.nFileExtension), u"sor");
  EXPECT_EQ(o.nFilterIndex, 1u);
  auto asked = CommonDialogScript::Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, CommonDialogKind::Open);
  EXPECT_EQ(asked[0].title, u"Open");
  EXPECT_EQ(asked[0].folder, u"C:\\traces");
  // The record shows the nulls between the filter's parts as bars.
  EXPECT_EQ(asked[0].filter, u"Traces (*.sor)|*.sor|Text|*.txt;*.csv|All files|*.*");
  EXPECT_TRUE(asked[0].accepted);
  EXPECT_FALSE(asked[0].open);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, CancelAndMissingFileReturnFalse)
{
  CommonDialogScript::QueueCancel();
  OPENFILENAMEW o = Ofn(0);
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled, not failed

  // A name that does not exist is refused with a box; the dialog stays open
  // until the script's Cancel after it.
  CommonDialogScript::QueueFiles({u"missing.sor"});
  // The box appears inside GetOpenFileNameW, so its answer has to be waiting before the call.
  MessageBoxScript::QueueAnswer(IDOK);
  OPENFILENAMEW o2 = Ofn(OFN_FILEMUSTEXIST);
  // After the box the dialog waits for the person: a timer of the owner,
  // served by the dialog's modal loop, cancels it then.
  SetTimer(owner, 1, 50, CancelTheDialogOnceABoxWasShown);
  BOOL result = GetOpenFileNameW(&o2);
  // Stopped before any check can leave the test; otherwise it would go on firing in later message
  // loops.
  KillTimer(owner, 1);
  EXPECT_FALSE(result);
  auto boxes = MessageBoxScript::Asked();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"missing.sor"), std::u16string::npos);
  EXPECT_NE(boxes[0].text.find(u"File not found."), std::u16string::npos);
}

// A save into a folder that is not there, or onto a device's name, is
// answered as the dialog answers a person: a box, and the dialog stays (the
// script's Cancel after it ends it) instead of returning a name that
// cannot be written.
TEST_F(CommonDialogTest, ASaveIntoAMissingFolderOrOntoADeviceIsRefusedAndTheDialogStays)
{
  // One row is a name given to the save dialog and a phrase that the refusing box must contain.
  struct Case {
    const char16_t* name;
    const char16_t* says;
  };
  // The first two rows miss a folder, once relative to the start folder and once as a full path.
  // The com3.sor row shows that an extension does not turn a device's name into a file name.
  const Case cases[] = {
      {u"nowhere\\report.sor", u"Path does not exist."}, {u"C:\\gone\\deeper\\report.sor", u"Path does not exist."},
      {u"OTD1:", u"The file name is not valid."},        {u"com3.sor", u"The file name is not valid."},
      {u"line.sor", u"The file name is not valid."},  // a link to a device
      {u"pipe.sor", u"The file name is not valid."},  // a pipe node
  };
  // The link and the pipe are made through the host's own calls, so the paths are translated
  // first. The link's name looks like an ordinary .sor file; only its target makes it a device.
  std::filesystem::create_symlink("/dev/null", win::ToHostPath(u"C:\\traces\\line.sor"));
  // Opening a pipe for writing can block until a reader comes, so the name has to be refused
  // without such an open.
  ASSERT_EQ(mkfifo(win::ToHostPath(u"C:\\traces\\pipe.sor").c_str(), 0600), 0);
  for (const Case& c : cases) {
    // Every row starts with empty scripts, so the count of one box below belongs to this row
    // alone.
    CommonDialogScript::Reset();
    MessageBoxScript::Reset();
    CommonDialogScript::QueueFiles({c.name});
    MessageBoxScript::QueueAnswer(IDOK);
    OPENFILENAMEW o = Ofn(OFN_OVERWRITEPROMPT);
    SetTimer(owner, 1, 50, CancelTheDialogOnceABoxWasShown);
    BOOL result = GetSaveFileNameW(&o);
    KillTimer(owner, 1);
    EXPECT_FALSE(result);
    auto boxes = MessageBoxScript::Asked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(c.says), std::u16string::npos);
  }
  // A folder that is there takes the file.
  CommonDialogScript::Reset();
  MessageBoxScript::Reset();
  CommonDialogScript::QueueFiles({u"old\\d.sor"});
  OPENFILENAMEW o = Ofn(OFN_OVERWRITEPROMPT);
  ASSERT_TRUE(GetSaveFileNameW(&o));
  // The relative name was joined to the start folder, and old exists from SetUp, so no box was
  // needed.
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\old\\d.sor");
  EXPECT_TRUE(MessageBoxScript::Asked().empty());
}

TEST_F(CommonDialogTest, MultiSelectionGivesTheFolderThenTheNames)
{
  // Full paths go in, but the result holds their common folder once and then the bare names.
  CommonDialogScript::QueueFiles({u"C:\\traces\\a.sor", u"C:\\traces\\b.sor"});
  OPENFILENAMEW o = Ofn(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  ASSERT_TRUE(GetOpenFileNameW(&o));
  EXPECT_EQ(Split(buffer), (std::vector<std::u16string>{u"C:\\traces", u"a.sor", u"b.sor"}));
  // The 9 characters of C:\traces and a null come before the first name. A single file also has
  // offset 10, but there a backslash stands at index 9 instead of the null.
  EXPECT_EQ(o.nFileOffset, 10u);
}

TEST_F(CommonDialogTest, SaveAddsTheTypeExtensionAndAsksBeforeReplacing)
{
  // New name: the chosen type's extension is added.
  CommonDialogScript::QueueFiles({u"report"}, 2);
  OPENFILENAMEW o = Ofn(OFN_OVERWRITEPROMPT);
  // The default extension disagrees with the chosen type 2 on purpose: the first pattern of
  // "*.txt;*.csv" wins and gives report.txt.
  o.lpstrDefExt = u"sor";
  ASSERT_TRUE(GetSaveFileNameW(&o));
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\report.txt");
  EXPECT_EQ(o.nFilterIndex, 2u);
  // Set because the returned extension, txt, is not the sor of lpstrDefExt.
  EXPECT_TRUE(o.Flags & OFN_EXTENSIONDIFFERENT);
  EXPECT_TRUE(MessageBoxScript::Asked().empty());

  // An existing file: Yes replaces it.
  CommonDialogScript::QueueFiles({u"a.sor"});
  MessageBoxScript::QueueAnswer(IDYES);
  // The first call left C:\traces\report.txt here, which would be the second dialog's initial
  // name.
  std::fill(std::begin(buffer), std::end(buffer), u'\0');
  OPENFILENAMEW o2 = Ofn(OFN_OVERWRITEPROMPT);
  o2.lpstrDefExt = u"sor";
  ASSERT_TRUE(GetSaveFileNameW(&o2));
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\a.sor");
  ASSERT_EQ(MessageBoxScript::Asked().size(), 1u);
  EXPECT_NE(MessageBoxScript::Asked()[0].text.find(u"already exists"), std::u16string::npos);
  EXPECT_EQ(MessageBoxScript::Asked()[0].result, IDYES);
}

// A relative start folder counts from the current folder when the dialog
// opens: the name returned is a full path, which still names the file after
// the current folder moved to the one chosen.
TEST_F(CommonDialogTest, RelativeInitialFolderGivesFullPaths)
{
  SetCurrentDirectoryW(u"C:\\");
  CommonDialogScript::QueueFiles({u"short.sor"});
  OPENFILENAMEW o = Ofn(0);
  o.lpstrInitialDir = u"traces\\";
  ASSERT_TRUE(GetSaveFileNameW(&o));
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\short.sor");
  EXPECT_EQ(std::u16string(buffer + o.nFileOffset), u"short.sor");
  ASSERT_EQ(CommonDialogScript::Asked().size(), 1u);
  EXPECT_EQ(CommonDialogScript::Asked()[0].folder, u"C:\\traces");
  // The flags lack OFN_NOCHANGEDIR, so the current folder follows the choice.
  EXPECT_EQ(win::CurrentDirectory(), u"C:\\traces");
}

TEST_F(CommonDialogTest, TooSmallBufferFailsWithTheNeededSize)
{
  CommonDialogScript::QueueFiles({u"a.sor"});
  OPENFILENAMEW o = Ofn(0);
  // C:\traces\a.sor needs 15 characters and a null, so 5 cannot hold it.
  o.nMaxFile = 5;
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // On this failure the first character carries a number, not text: the size needed with the null,
  // 16 here.
  EXPECT_EQ(buffer[0], static_cast<char16_t>(std::u16string(u"C:\\traces\\a.sor").size() + 1));
}

TEST_F(CommonDialogTest, BadStructuresAreRefused)
{
  OPENFILENAMEW o = Ofn(0);
  o.lStructSize = 8;
  EXPECT_FALSE(GetOpenFileNameW(&o));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  OPENFILENAMEW o2 = Ofn(OFN_ENABLETEMPLATE);
  o2.lpTemplateName = u"NOSUCHTEMPLATE";
  CommonDialogScript::QueueCancel();
  EXPECT_FALSE(GetOpenFileNameW(&o2));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
  // The failed call still leaves a record, which back() needs. Its list is empty because no hook
  // child came to life to be notified.
  EXPECT_TRUE(CommonDialogScript::Asked().back().notifications.empty());
}

// A hook with a child template holding stc32, as a preview dialog has.
struct HookLog {
  // Notification codes in order of arrival; the test compares their positions and the whole list
  // with the script's own record.
  std::vector<UINT> codes;
  std::vector<std::u16string> paths;  // CDM_GETFILEPATH at each selection change
  std::u16string folderAtInit;
  bool refuseFirstOk = false;
  int oks = 0;
  HWND childSeen = nullptr;
  // This and the next rectangle are in screen coordinates, so controls of two different parent
  // windows can be compared directly.
  RECT list{};                            // the standard file list
  RECT extra{};                           // the child's own control
  std::vector<std::u16string> namesAtOk;  // the name box (1148 of the hook's parent) at each OK
};

// The hook reads this pointer without a null check, so it must be set before a dialog with
// PreviewHook opens and stay valid until that dialog has closed.
HookLog* hookLog = nullptr;

UINT_PTR CALLBACK PreviewHook(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
  if (msg == WM_INITDIALOG) {
    hookLog->childSeen = hwnd;
    auto* o = reinterpret_cast<OPENFILENAMEW*>(lParam);
    EXPECT_EQ(o->lCustData, 77);
    return TRUE;
  }
  if (msg != WM_NOTIFY)
    return FALSE;
  auto* n = reinterpret_cast<OFNOTIFYW*>(lParam);
  hookLog->codes.push_back(n->hdr.code);
  // The hook's window is the child made from the template. The standard controls and the CDM_
  // messages belong to its parent, the dialog itself.
  HWND dialog = GetParent(hwnd);
  EXPECT_EQ(n->hdr.hwndFrom, dialog);
  char16_t path[260] = {};
  // The layout is finished at this notification, so the positions can be measured. The list is
  // looked up in the dialog, control 1200 in the child.
  if (n->hdr.code == CDN_INITDONE) {
    SendMessageW(dialog, CDM_GETFOLDERPATH, 260, reinterpret_cast<LPARAM>(path));
    hookLog->folderAtInit = path;
    GetWindowRect(GetDlgItem(dialog, lst1), &hookLog->list);
    GetWindowRect(GetDlgItem(hwnd, 1200), &hookLog->extra);
  }
  if (n->hdr.code == CDN_SELCHANGE) {
    SendMessageW(dialog, CDM_GETFILEPATH, 260, reinterpret_cast<LPARAM>(path));
    hookLog->paths.push_back(path);
  }
  if (n->hdr.code == CDN_FILEOK) {
    ++hookLog->oks;
    WCHAR name[260] = {};
    GetWindowTextW(GetDlgItem(dialog, 1148), name, 260);
    hookLog->namesAtOk.push_back(name);
    if (hookLog->refuseFirstOk && hookLog->oks == 1) {
      // A dialog procedure answers WM_NOTIFY through DWLP_MSGRESULT and returns TRUE to make it
      // count. A nonzero answer to CDN_FILEOK keeps the dialog open.
      SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 1);
      // A person types another file and presses OK again.
      SetDlgItemTextW(dialog, cmb13, u"a.sor");
      // Posted, so the second OK runs after this notification has returned; sending it would nest
      // one CDN_FILEOK inside the other. By then oks is 2, and the hook falls through and accepts.
      PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
      return TRUE;
    }
  }
  return FALSE;
}

// Writes an extended dialog template field by field. The order of the writes is the binary format,
// so none can be moved or dropped alone.
std::vector<uint8_t> PreviewTemplate()
{
  // A child template 400 x 200 dialog units with stc32 at (0, 0) and a
  // static to its right.
  std::vector<uint8_t> b;
  // Low byte first: 0x0082 is stored as 82 00.
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  };
  auto text = [&](const std::u16string& s) {
    for (char16_t c : s)
      u16(c);
    u16(0);
  };
  auto item = [&](DWORD style, DWORD id, short x, short y, short cx, short cy) {
    // Items must start on a 4-byte boundary. The header here takes 64 bytes and an item 32, so
    // nothing is padded now, but a different font name or item text could change that.
    while (b.size() % 4)
      b.push_back(0);
    u32(0);
    u32(0);
    u32(style);
    u16(static_cast<uint16_t>(x));
    u16(static_cast<uint16_t>(y));
    u16(static_cast<uint16_t>(cx));
    u16(static_cast<uint16_t>(cy));
    u32(id);
    u16(0xFFFF);
    u16(0x0082);
    text(u"");
    u16(0);
  };
  u16(1);
  u16(0xFFFF);
  u32(0);
  u32(0);
  // WS_CHILD and DS_CONTROL let the template live inside the dialog. DS_SETFONT promises the size,
  // weight, italic, charset and face name written below.
  u32(WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_SETFONT | WS_CLIPSIBLINGS);
  // The item count must match the number of item() calls at the end.
  u16(2);
  u16(0);
  u16(0);
  u16(400);
  u16(200);
  u16(0);
  u16(0);
  text(u"");
  u16(8);
  u16(FW_NORMAL);
  b.push_back(0);
  b.push_back(DEFAULT_CHARSET);
  text(u"MS Shell Dlg");
  // Not visible: it only marks the area for the standard controls, 280 units wide. The next item
  // starts at x = 290, clear of it.
  item(WS_CHILD, stc32, 0, 0, 280, 164);
  item(WS_CHILD | WS_VISIBLE, 1200, 290, 10, 100, 100);
  return b;
}

TEST_F(CommonDialogTest, HookWithChildTemplateGetsNotificationsAndCanRefuseOk)
{
  HookLog log;
  log.refuseFirstOk = true;
  hookLog = &log;
  std::vector<uint8_t> tmpl = PreviewTemplate();
  // Type 3 differs from the index 1 that Ofn sets, which is what brings about a CDN_TYPECHANGE.
  CommonDialogScript::QueueFiles({u"b.sor"}, 3);
  OPENFILENAMEW o = Ofn(OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_HIDEREADONLY);
  // With OFN_ENABLETEMPLATEHANDLE this field carries the template's memory instead of a module, so
  // tmpl has to outlive the call.
  o.hInstance = reinterpret_cast<HINSTANCE>(tmpl.data());
  o.lpfnHook = PreviewHook;
  o.lCustData = 77;
  ASSERT_TRUE(GetOpenFileNameW(&o));
  hookLog = nullptr;
  // The second OK (after the refusal) returned the other file.
  EXPECT_EQ(std::u16string(buffer), u"C:\\traces\\a.sor");
  EXPECT_EQ(log.oks, 2);
  EXPECT_EQ(log.namesAtOk, (std::vector<std::u16string>{u"b.sor", u"a.sor"}));
  EXPECT_EQ(log.folderAtInit, u"C:\\traces");
  // The standard controls sit where stc32 was; the child's own control to
  // their right.
  EXPECT_GT(log.list.right, log.list.left);
  EXPECT_GE(log.extra.left, log.list.right);
  ASSERT_FALSE(log.codes.empty());
  EXPECT_EQ(log.codes.front(), CDN_INITDONE);
  // The type change came before the selection, the selection before OK.
  auto at = [&](UINT code) { return std::find(log.codes.begin(), log.codes.end(), code) - log.codes.begin(); };
  // A code that never came yields the list's size, so a missing type change fails here instead of
  // passing unnoticed.
  EXPECT_LT(at(CDN_TYPECHANGE), at(CDN_SELCHANGE));
  EXPECT_LT(at(CDN_SELCHANGE), at(CDN_FILEOK));
  // Only the scripted choice counted as a selection; the name typed by the hook added no second
  // CDN_SELCHANGE.
  ASSERT_EQ(log.paths.size(), 1u);
  EXPECT_EQ(log.paths[0], u"C:\\traces\\b.sor");
  EXPECT_EQ(o.nFilterIndex, 3u);
  EXPECT_EQ(CommonDialogScript::Asked()[0].notifications, log.codes);
}

TEST_F(CommonDialogTest, ColorDialogReturnsTheColourAndKeepsItWhenCancelled)
{
  COLORREF custom[16] = {};
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  cc.rgbResult = RGB(1, 2, 3);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  CommonDialogScript::QueueColor(RGB(200, 100, 50));
  ASSERT_TRUE(ChooseColorW(&cc));
  EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
  CommonDialogScript::QueueCancel();
  EXPECT_FALSE(ChooseColorW(&cc));
  // Cancel left the field as the first call had set it, not at the starting RGB(1, 2, 3).
  EXPECT_EQ(cc.rgbResult, RGB(200, 100, 50));
  EXPECT_EQ(CommonDialogScript::Asked()[0].kind, CommonDialogKind::Color);
  cc.lStructSize = 4;
  EXPECT_FALSE(ChooseColorW(&cc));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(CommonDialogTest, PrinterSetupReturnsSettingsAndADeviceContext)
{
  PRINTDLGW pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = owner;
  pd.Flags = PD_PRINTSETUP | PD_RETURNDC;
  CommonDialogScript::QueuePrinter(DMORIENT_LANDSCAPE, DMPAPER_A5);
  ASSERT_TRUE(PrintDlgW(&pd));
  // Both handles went in null and the dialog allocated them, so the caller owns them and frees
  // them at the end.
  ASSERT_TRUE(pd.hDevMode);
  ASSERT_TRUE(pd.hDevNames);
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(mode->dmPaperSize, DMPAPER_A5);
  EXPECT_EQ(std::u16string(mode->dmDeviceName), SimulatedPrinterName);
  GlobalUnlock(pd.hDevMode);
  auto* names = static_cast<char16_t*>(GlobalLock(pd.hDevNames));
  // The offset counts characters from the start of the block, not bytes, so it is added to a
  // char16_t pointer.
  EXPECT_EQ(std::u16string(names + reinterpret_cast<DEVNAMES*>(names)->wDeviceOffset), SimulatedPrinterName);
  GlobalUnlock(pd.hDevNames);
  ASSERT_TRUE(pd.hDC);
  // A5 landscape: wider than high.
  EXPECT_GT(GetDeviceCaps(pd.hDC, HORZRES), GetDeviceCaps(pd.hDC, VERTRES));
  DeleteDC(pd.hDC);

  // The settings come back as the next dialog's start; Cancel keeps them.
  CommonDialogScript::QueueCancel();
  pd.Flags = PD_PRINTSETUP;
  EXPECT_FALSE(PrintDlgW(&pd));
  // Locked afresh through the structure's handle, since the earlier pointer ended with its unlock.
  mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(mode->dmPaperSize, DMPAPER_A5);
  GlobalUnlock(pd.hDevMode);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
}

TEST_F(CommonDialogTest, PrintDlgExDefaultsThenPrintWithInitialSettings)
{
  PRINTPAGERANGE ranges[10] = {};
  PRINTDLGEXW pd{};
  pd.lStructSize = PRINTDLGEX_SIZE32;
  pd.hwndOwner = owner;
  // Asks for the default printer's settings without showing a dialog, so no answer is queued, and
  // the action reads as cancel since nobody confirmed.
  pd.Flags = PD_RETURNDEFAULT;
  pd.nMaxPageRanges = 10;
  pd.lpPageRanges = ranges;
  pd.nMinPage = 1;
  pd.nMaxPage = 1000;
  pd.nCopies = 1;
  pd.nStartPage = START_PAGE_GENERAL;
  ASSERT_EQ(PrintDlgExW(&pd), S_OK);
  EXPECT_EQ(pd.dwResultAction, static_cast<DWORD>(PD_RESULT_CANCEL));
  ASSERT_TRUE(pd.hDevMode);
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  // dmFields tells which members count; without these two bits the orientation and paper set below
  // could be ignored.
  mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  mode->dmOrientation = DMORIENT_LANDSCAPE;
  mode->dmPaperSize = DMPAPER_A4;
  GlobalUnlock(pd.hDevMode);

  pd.Flags = PD_COLLATE;
  CommonDialogScript::QueuePrinter(0, 0);  // OK with what is shown
  ASSERT_EQ(PrintDlgExW(&pd), S_OK);
  EXPECT_EQ(pd.dwResultAction, static_cast<DWORD>(PD_RESULT_PRINT));
  mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode));
  EXPECT_EQ(mode->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(pd.hDevMode);
  EXPECT_EQ(CommonDialogScript::Asked().back().kind, CommonDialogKind::Print);

  CommonDialogScript::QueueCancel();
  // Cancel is still S_OK here, unlike the FALSE of PrintDlgW: the return value tells whether the
  // call worked, dwResultAction what the person did.
  ASSERT_EQ(PrintDlgExW(&pd), S_OK);
  EXPECT_EQ(pd.dwResultAction, static_cast<DWORD>(PD_RESULT_CANCEL));
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  PRINTDLGEXW bad{};
  bad.lStructSize = 12;
  EXPECT_EQ(PrintDlgExW(&bad), E_INVALIDARG);
}

struct BrowseLog {
  std::vector<UINT> messages;
  std::u16string start;
};

int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
  // The log arrives through lParam of BROWSEINFOW, so it must live as long as the browser is open.
  auto* log = reinterpret_cast<BrowseLog*>(data);
  log->messages.push_back(msg);
  // The first moment at which the window can take a selection. TRUE says that the text is a path
  // and not an item list.
  if (msg == BFFM_INITIALIZED)
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(log->start.c_str()));
  return 0;
}

TEST_F(CommonDialogTest, FolderBrowserStartsWhereTheCallbackSaysAndReturnsTheFolder)
{
  BrowseLog log;
  log.start = u"C:\\traces";
  char16_t display[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = owner;
  bi.lpszTitle = u"Choose the folder";
  bi.ulFlags = BIF_RETURNONLYFSDIRS;
  bi.pszDisplayName = display;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&log);
  CommonDialogScript::QueueFolder(u"C:\\traces\\old");
  // The returned list belongs to the caller; it is freed once, after both the wide and the narrow
  // conversion have read it.
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  ASSERT_TRUE(pidl);
  char16_t path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListW(pidl, path));
  EXPECT_EQ(std::u16string(path), u"C:\\traces\\old");
  EXPECT_EQ(std::u16string(display), u"old");
  char narrow[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListA(pidl, narrow));
  EXPECT_STREQ(narrow, "C:\\traces\\old");
  ILFree(pidl);
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages.front(), static_cast<UINT>(BFFM_INITIALIZED));
  EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), static_cast<UINT>(BFFM_SELCHANGED)),
            log.messages.end());
  EXPECT_EQ(CommonDialogScript::Asked()[0].title, u"Choose the folder");

  CommonDialogScript::QueueCancel();
  // Cancel gives null, so there is nothing to free.
  EXPECT_EQ(SHBrowseForFolderW(&bi), nullptr);
}

}  // namespace

// PrintDlg and PrintDlgEx over the machine's printers: the settings are a
// DEVMODEW and a DEVNAMES of the printer chosen in movable global blocks, as
// callers free them with GlobalFree; the DC is platform/gdi's printer DC.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "commdlg/CommonDialogState.h"
#include "commdlg/PageRanges.h"
#include "dialogs/TemplateWriter.h"
#include "win/codepage.h"
#include "win/heap.h"
#include "win/winspool.h"

namespace win::user::commdlg {
namespace {

using dialogs::TemplateWriter;
using win::print::Printer;

constexpr int kPrinterId = 0x0473;   // cmb4
constexpr int kPaperId = 0x0471;     // cmb2
constexpr int kPortraitId = 0x0420;  // rad1
constexpr int kLandscapeId = 0x0421;
constexpr int kCopiesId = 0x0482;  // edt3
// The print range buttons, in a row of ids so CheckRadioButton spans them.
constexpr int kAllPagesId = 0x0423;
constexpr int kSelectionId = 0x0424;
constexpr int kCurrentPageId = 0x0425;
constexpr int kPagesId = 0x0426;
constexpr int kFromId = 0x0480;  // edt1
constexpr int kToId = 0x0481;    // edt2
// PrintDlgEx's one Pages field, where the older dialog has its From field.
constexpr int kPageListId = kFromId;

struct Paper {
  short code;
  const char16_t* name;
};
// The Size combo box is filled in this order, so a place here is also an index there: Accept turns
// selection 2 straight into DMPAPER_A3.
constexpr Paper kPapers[] = {
    {DMPAPER_A4, u"A4"},
    {DMPAPER_LETTER, u"Letter"},
    {DMPAPER_A3, u"A3"},
    {DMPAPER_A5, u"A5"},
};

// Ties together the three forms of one print range: the value a queued answer carries, the radio
// button that shows it and the PD_ flag the caller gives and gets back.
struct RangeButton {
  PrintRange range;
  int id;
  DWORD flag;
};
constexpr RangeButton kRangeButtons[] = {
    {PrintRange::All, kAllPagesId, PD_ALLPAGES},
    {PrintRange::Selection, kSelectionId, PD_SELECTION},
    {PrintRange::CurrentPage, kCurrentPageId, PD_CURRENTPAGE},
    {PrintRange::Pages, kPagesId, PD_PAGENUMS},
};

// What the dialog edits besides the pages. ReadDevMode starts it from these defaults, the entry
// points lay the caller's copies and flags over it, Accept replaces the fields that have controls,
// and WriteSettings turns it into the global blocks.
struct Settings {
  Printer printer;
  short orientation = DMORIENT_PORTRAIT;
  short paper = DMPAPER_A4;
  WORD copies = 1;
  // No control shows this: it goes from the caller's PD_COLLATE flag to dmCollate unchanged.
  bool collate = false;
  bool driverCopies = false;  // PD_USEDEVMODECOPIESANDCOLLATE
};

// The print range: what the caller allows and shows, then what was chosen.
struct Pages {
  bool extended = false;  // PrintDlgEx's dialog, with Current Page and one Pages field
  DWORD flags = 0;        // the caller's, for the buttons it disables
  PageLimits limits;
  // Worked out by the entry points, PrintDlg and PrintDlgEx each by its own rule; ButtonAllowed
  // and ShowPages only read it.
  bool pagesAllowed = true;
  DWORD chosen = PD_ALLPAGES;
  std::vector<PRINTPAGERANGE> ranges;  // shown at the start; chosen for PD_PAGENUMS
};

// The state of one running dialog. It lives on Show's stack while RunDialog runs, and the dialog
// procedure finds it through the kStateProp window property.
struct PrintDialog {
  bool setup = false;
  Settings settings;
  Pages pages;
  // Filled before the dialog opens and added to the Name combo box in this order, so a selection
  // index is an index into it.
  std::vector<Printer> printers;
  // What Record returned for this request; SetRecordDialog, MarkAnswerMissing and FinishRecord are
  // given it to reach the same record.
  size_t record = 0;
  bool hasAnswer = false;
  CommonDialogAnswer answer;
};

constexpr const char16_t* kStateProp = u"win.user.PrintDialog";

// The range flags a dialog gives back.
DWORD RangeFlags(bool extended) { return PD_SELECTION | PD_PAGENUMS | (extended ? PD_CURRENTPAGE : 0); }

// Decides whether a range button may be used; All falls to the default case and cannot be refused.
// The same test greys the buttons in ShowPages and picks the first one in StartRange, so the
// dialog does not open on a disabled button.
bool ButtonAllowed(const Pages& p, DWORD flag)
{
  switch (flag) {
  case PD_SELECTION:
    return !(p.flags & PD_NOSELECTION);
  case PD_CURRENTPAGE:
    return p.extended && !(p.flags & PD_NOCURRENTPAGE);
  case PD_PAGENUMS:
    return p.pagesAllowed;
  default:
    return true;
  }
}

// The button the caller's flags start on: the first one they ask for that is allowed.
DWORD StartRange(const Pages& p)
{
  // With PD_PAGENUMS and PD_SELECTION both set the pages win; add PD_NOPAGENUMS and the selection
  // does.
  for (DWORD flag : {PD_PAGENUMS, PD_SELECTION, PD_CURRENTPAGE})
    if ((p.flags & flag) && ButtonAllowed(p, flag))
      return flag;
  return PD_ALLPAGES;
}

// The settings a caller's DEVMODE holds, over the defaults, and the device it names.
Settings ReadDevMode(HGLOBAL block, std::u16string& device)
{
  Settings s;
  device.clear();
  if (!block)
    return s;
  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(block));
  if (!mode)
    return s;
  // A block too small for a whole DEVMODEW is not read at all: the defaults stand and device stays
  // empty.
  if (GlobalSize(block) >= sizeof(DEVMODEW)) {
    const WCHAR* name = mode->dmDeviceName;
    // The search stops after CCHDEVICENAME characters, so a name without a terminator cannot run
    // on into the next field.
    device.assign(name, std::find(name, name + CCHDEVICENAME, u'\0'));
    if ((mode->dmFields & DM_ORIENTATION) &&
        (mode->dmOrientation == DMORIENT_PORTRAIT || mode->dmOrientation == DMORIENT_LANDSCAPE))
      s.orientation = mode->dmOrientation;
    // A paper size that kPapers does not list has no entry to select, so it leaves A4 in place.
    if (mode->dmFields & DM_PAPERSIZE)
      for (const Paper& p : kPapers)
        if (p.code == mode->dmPaperSize)
          s.paper = p.code;
    // dmCopies is signed: -1 would become 65535 as a WORD, so zero and less keep the default of 1.
    if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 0)
      s.copies = static_cast<WORD>(mode->dmCopies);
  }
  GlobalUnlock(block);
  return s;
}

// The device a caller's DEVNAMES names, or empty; the offset is checked against the block.
std::u16string ReadDevNames(HGLOBAL block)
{
  if (!block)
    return {};
  size_t chars = GlobalSize(block) / sizeof(char16_t);
  auto* text = static_cast<const char16_t*>(GlobalLock(block));
  std::u16string device;
  constexpr size_t kHead = sizeof(DEVNAMES) / sizeof(char16_t);
  if (text && chars > kHead) {
    size_t at = reinterpret_cast<const DEVNAMES*>(text)->wDeviceOffset;
    // An offset below kHead would point into the offset words themselves. The search for the end
    // is bounded by the block too, so a name without a terminator ends where the block does.
    if (at >= kHead && at < chars)
      device.assign(text + at, std::find(text + at, text + chars, u'\0'));
  }
  GlobalUnlock(block);
  return device;
}

// The printer the dialog starts on: the one the caller's blocks name, else
// the default. 0, or the extended error.
DWORD StartPrinter(HGLOBAL devNames, const std::u16string& modeDevice, Printer& printer)
{
  // The default printer is needed even when the blocks name another one: without it the dialog
  // fails before it looks at them.
  auto fallback = win::print::DefaultPrinter();
  if (!fallback)
    return PDERR_NODEFAULTPRN;
  std::u16string named = ReadDevNames(devNames);
  // A DEVMODE holds no more of the name than its dmDeviceName takes.
  if (!named.empty() && !modeDevice.empty() &&
      !win::EqualNoCase(std::u16string_view(named).substr(0, CCHDEVICENAME - 1), modeDevice))
    return PDERR_DNDMMISMATCH;
  // DEVNAMES comes first because it can hold the name in full; the DEVMODE's, which may be cut
  // short, is used only when there is no other.
  if (named.empty())
    named = modeDevice;
  if (named.empty()) {
    printer = *fallback;
    return 0;
  }
  auto found = win::print::FindPrinter(named);
  if (!found)
    return PDERR_PRINTERNOTFOUND;
  printer = *found;
  return 0;
}

// Fills (or makes) the DEVMODE and DEVNAMES blocks of the settings' printer;
// false when memory fails.
bool WriteSettings(const Settings& s, HGLOBAL& devMode, HGLOBAL& devNames)
{
  // The caller's block is used again when it is large enough. Otherwise it is freed and the handle
  // replaced through the reference, so a copy of the old handle must not be used after this call,
  // whether it succeeds or not.
  if (!devMode || GlobalSize(devMode) < sizeof(DEVMODEW)) {
    if (devMode)
      GlobalFree(devMode);
    devMode = GlobalAlloc(GHND, sizeof(DEVMODEW));
  }
  if (!devMode)
    return false;
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(devMode));
  // Whatever the caller had in the structure goes, so a field the dialog does not set is zero and
  // its dmFields bit is clear.
  std::memset(mode, 0, sizeof(DEVMODEW));
  const std::u16string& name = s.printer.name;
  // One character is held back for the terminator memset left: a name of 40 characters keeps its
  // first 31.
  std::copy_n(name.begin(), std::min<size_t>(name.size(), CCHDEVICENAME - 1), mode->dmDeviceName);
  mode->dmSize = sizeof(DEVMODEW);
  mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION;
  mode->dmOrientation = s.orientation;
  mode->dmPaperSize = s.paper;
  // The driver makes the copies only when the caller leaves them to it.
  mode->dmCopies = static_cast<SHORT>(s.driverCopies ? s.copies : 1);
  mode->dmCollate = s.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  mode->dmPrintQuality = static_cast<SHORT>(s.printer.dpi);
  mode->dmYResolution = static_cast<SHORT>(s.printer.dpi);
  GlobalUnlock(devMode);

  std::u16string driver = u"winspool", output = u"";
  // Four characters of offsets, then three strings with a terminator each. For a printer named
  // "Lobby" that is 4 + 9 + 6 + 1 = 20 characters, with the offsets 4, 13 and 19.
  size_t chars = 4 + driver.size() + 1 + name.size() + 1 + output.size() + 1;
  if (devNames)
    GlobalFree(devNames);
  // GHND hands the block out zeroed, and those zeros end the three strings: the copies below write
  // no terminators.
  devNames = GlobalAlloc(GHND, chars * sizeof(char16_t));
  if (!devNames)
    return false;
  auto* names = static_cast<char16_t*>(GlobalLock(devNames));
  auto* head = reinterpret_cast<DEVNAMES*>(names);
  size_t at = sizeof(DEVNAMES) / sizeof(char16_t);
  head->wDriverOffset = static_cast<WORD>(at);
  std::copy(driver.begin(), driver.end(), names + at);
  at += driver.size() + 1;
  head->wDeviceOffset = static_cast<WORD>(at);
  std::copy(name.begin(), name.end(), names + at);
  at += name.size() + 1;
  head->wOutputOffset = static_cast<WORD>(at);
  auto fallback = win::print::DefaultPrinter();
  head->wDefault = fallback && win::EqualNoCase(fallback->name, name) ? DN_DEFAULTPRN : 0;
  GlobalUnlock(devNames);
  return true;
}

// Opens the DC from the block just written and not from Settings, so the DC and the DEVMODE the
// caller gets agree. The block stays locked until CreateDCW is done with the pointers into it.
HDC MakeDC(HGLOBAL devMode)
{
  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(devMode));
  HDC dc = CreateDCW(u"WINSPOOL", mode->dmDeviceName, nullptr, mode);
  GlobalUnlock(devMode);
  return dc;
}

const char16_t* Title(const PrintDialog& d) { return d.setup ? u"Print Setup" : u"Print"; }

// Brings the range controls in line with Pages while the dialog is being set up. The two dialogs
// have different controls, so each one is looked up and passed over when it is not there.
void ShowPages(HWND hwnd, const Pages& p)
{
  for (const RangeButton& b : kRangeButtons)
    if (HWND button = GetDlgItem(hwnd, b.id))
      EnableWindow(button, ButtonAllowed(p, b.flag));
  for (int id : {kFromId, kToId})
    if (HWND field = GetDlgItem(hwnd, id))
      EnableWindow(field, p.pagesAllowed);
  if (p.extended) {
    SetDlgItemTextW(hwnd, kPageListId, FormatRanges(p.ranges.data(), p.ranges.size()).c_str());
  } else if (!p.ranges.empty()) {
    SetDlgItemInt(hwnd, kFromId, p.ranges[0].nFromPage, FALSE);
    SetDlgItemInt(hwnd, kToId, p.ranges[0].nToPage, FALSE);
  }
  DWORD start = StartRange(p);
  for (const RangeButton& b : kRangeButtons)
    if (b.flag == start)
      CheckRadioButton(hwnd, kAllPagesId, kPagesId, b.id);
}

// PrintDlg's From and To fields as one range; an empty To is the From page.
PageError ReadFromTo(HWND hwnd, const PageLimits& limits, std::vector<PRINTPAGERANGE>& ranges)
{
  PRINTPAGERANGE r{};
  std::u16string to = ItemText(hwnd, kToId);
  // Text that is no page asks for pages in the range, as a page out of it does.
  if (!ParsePage(ItemText(hwnd, kFromId), r.nFromPage))
    return PageError::OutOfRange;
  r.nToPage = r.nFromPage;
  // Blanks alone count as an empty To; other text has to be a page.
  if (to.find_first_not_of(u" \t") != std::u16string::npos && !ParsePage(to, r.nToPage))
    return PageError::OutOfRange;
  ranges = {r};
  return CheckRanges(ranges, limits);
}

// The range chosen; false, after the box that says why, when its pages are refused.
bool ReadPages(HWND hwnd, PrintDialog& d)
{
  Pages& p = d.pages;
  DWORD chosen = PD_ALLPAGES;
  for (const RangeButton& b : kRangeButtons)
    if (GetDlgItem(hwnd, b.id) && IsDlgButtonChecked(hwnd, b.id) == BST_CHECKED)
      chosen = b.flag;
  if (chosen == PD_PAGENUMS) {
    // The pages go into a list of their own first, so a refused entry leaves the ranges in p as
    // they were and the dialog open for another try.
    std::vector<PRINTPAGERANGE> ranges;
    PageError error =
        p.extended ? ParseRanges(ItemText(hwnd, kPageListId), p.limits, ranges) : ReadFromTo(hwnd, p.limits, ranges);
    if (error != PageError::None) {
      MessageBoxW(hwnd, RangeWarning(error, p.limits).c_str(), Title(d), MB_OK | MB_ICONWARNING);
      SetFocus(GetDlgItem(hwnd, p.extended ? kPageListId : kFromId));
      return false;
    }
    p.ranges = std::move(ranges);
  }
  p.chosen = chosen;
  return true;
}

// An answer the dialog cannot act out: it fails, and the script says why.
void Unanswerable(HWND hwnd, const PrintDialog& d)
{
  MarkAnswerMissing(d.record);
  // Show passes the -1 on, and the entry points turn it into a failure and not a cancel:
  // CDERR_DIALOGFAILURE from PrintDlg, E_FAIL from PrintDlgEx.
  EndDialog(hwnd, -1);
}

// For the older dialog the text is split at its first dash: "2-6" puts 2 in From and 6 in To, and
// "5" puts 5 in both. PrintDlgEx's field takes the text whole, commas included.
void TypePages(HWND hwnd, bool extended, const std::u16string& pages)
{
  if (extended) {
    SetDlgItemTextW(hwnd, kPageListId, pages.c_str());
    return;
  }
  size_t dash = pages.find(u'-');
  std::u16string from = pages.substr(0, dash);
  SetDlgItemTextW(hwnd, kFromId, from.c_str());
  SetDlgItemTextW(hwnd, kToId, dash == std::u16string::npos ? from.c_str() : pages.substr(dash + 1).c_str());
}

// Acts out the queued answer through the controls, then presses OK.
void ActOut(HWND hwnd, PrintDialog& d)
{
  const CommonDialogAnswer& a = d.answer;
  if (a.cancel) {
    // The clicks that close the dialog are posted, not sent, so ActOut has returned to the message
    // loop before EndDialog is called.
    PostMessageW(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    return;
  }
  if (!a.printer.empty()) {
    auto at = std::find_if(d.printers.begin(), d.printers.end(),
                           [&](const Printer& p) { return win::EqualNoCase(p.name, a.printer); });
    if (at == d.printers.end())
      return Unanswerable(hwnd, d);
    SendDlgItemMessageW(hwnd, kPrinterId, CB_SETCURSEL, static_cast<WPARAM>(at - d.printers.begin()), 0);
  }
  if (a.orientation == DMORIENT_PORTRAIT || a.orientation == DMORIENT_LANDSCAPE)
    CheckRadioButton(hwnd, kPortraitId, kLandscapeId, a.orientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
  for (size_t i = 0; i < std::size(kPapers); ++i)
    if (kPapers[i].code == a.paperSize)
      SendDlgItemMessageW(hwnd, kPaperId, CB_SETCURSEL, i, 0);
  // PrintRange::Shown leaves the range the dialog opened with. Another range needs its button to
  // be there and enabled: Current Page asked of the older dialog is unanswerable, since that
  // dialog has no such button.
  if (a.range != PrintRange::Shown) {
    auto b = std::find_if(std::begin(kRangeButtons), std::end(kRangeButtons),
                          [&](const RangeButton& r) { return r.range == a.range; });
    HWND button = GetDlgItem(hwnd, b->id);
    if (!button || !IsWindowEnabled(button))
      return Unanswerable(hwnd, d);
    // Sent, so the button is checked before the page fields are typed into and before OK is
    // posted.
    SendMessageW(button, BM_CLICK, 0, 0);
    if (a.range == PrintRange::Pages && !a.pages.empty())
      TypePages(hwnd, d.pages.extended, a.pages);
  }
  PostMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
}

// Reads the controls into d and closes the dialog with TRUE. The pages come first because only
// they can be refused; the user has then seen why, and no setting has changed yet.
void Accept(HWND hwnd, PrintDialog& d)
{
  if (!d.setup && !ReadPages(hwnd, d))
    return;
  Settings& s = d.settings;
  LRESULT printer = SendDlgItemMessageW(hwnd, kPrinterId, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected, and the printer the dialog started with then
  // stays.
  if (printer >= 0 && static_cast<size_t>(printer) < d.printers.size())
    s.printer = d.printers[static_cast<size_t>(printer)];
  s.orientation = IsDlgButtonChecked(hwnd, kLandscapeId) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  LRESULT paper = SendDlgItemMessageW(hwnd, kPaperId, CB_GETCURSEL, 0, 0);
  if (paper >= 0 && static_cast<size_t>(paper) < std::size(kPapers))
    s.paper = kPapers[static_cast<size_t>(paper)].code;
  BOOL ok = FALSE;
  UINT copies = GetDlgItemInt(hwnd, kCopiesId, &ok, FALSE);
  // Copies end up from 1 to 9999: an empty field or 0 gives 1, and 20000 gives 9999.
  s.copies = static_cast<WORD>(ok && copies >= 1 ? std::min<UINT>(copies, 9999) : 1);
  EndDialog(hwnd, TRUE);
}

INT_PTR CALLBACK PrintDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  // Null until WM_INITDIALOG stores it, hence the tests below for messages that come sooner.
  auto* d = reinterpret_cast<PrintDialog*>(GetPropW(hwnd, kStateProp));
  switch (msg) {
  case WM_INITDIALOG: {
    d = reinterpret_cast<PrintDialog*>(lParam);
    SetPropW(hwnd, kStateProp, d);
    SetRecordDialog(d->record, hwnd);
    HWND printers = GetDlgItem(hwnd, kPrinterId);
    for (size_t i = 0; i < d->printers.size(); ++i) {
      SendMessageW(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d->printers[i].name.c_str()));
      if (win::EqualNoCase(d->printers[i].name, d->settings.printer.name))
        SendMessageW(printers, CB_SETCURSEL, i, 0);
    }
    HWND papers = GetDlgItem(hwnd, kPaperId);
    for (const Paper& p : kPapers)
      SendMessageW(papers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    for (size_t i = 0; i < std::size(kPapers); ++i)
      if (kPapers[i].code == d->settings.paper)
        SendMessageW(papers, CB_SETCURSEL, i, 0);
    CheckRadioButton(hwnd, kPortraitId, kLandscapeId,
                     d->settings.orientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
    SetDlgItemInt(hwnd, kCopiesId, d->settings.copies, FALSE);
    if (!d->setup)
      ShowPages(hwnd, d->pages);
    // Posted, so the answer is acted out only after this handler has filled the controls and
    // returned.
    if (d->hasAnswer)
      PostMessageW(hwnd, kScriptedAction, 0, 0);
    return TRUE;
  }
  case kScriptedAction:
    if (d)
      ActOut(hwnd, *d);
    return TRUE;
  case WM_COMMAND: {
    if (!d)
      return FALSE;
    WORD id = LOWORD(wParam);
    if (id == IDOK && HIWORD(wParam) == BN_CLICKED) {
      Accept(hwnd, *d);
      return TRUE;
    }
    if (id == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
      EndDialog(hwnd, FALSE);
      return TRUE;
    }
    return FALSE;
  }
  case WM_DESTROY:
    RemovePropW(hwnd, kStateProp);
    return FALSE;
  default:
    return FALSE;
  }
}

// The print range group of the print dialogs, from y down.
void AddPageControls(TemplateWriter& w, short y, bool extended)
{
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child | WS_GROUP, 0xFFFF, dialogs::kStaticClass, u"Print range", 8, y, 80, 8);
  short at = static_cast<short>(y + 12);
  // The group of automatic radio buttons runs from this WS_GROUP to the next one, on the page
  // field, so choosing a range clears only the other range buttons.
  w.Item(child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, kAllPagesId, dialogs::kButtonClass, u"A&ll", 16, at, 60,
         10);
  at = static_cast<short>(at + 12);
  w.Item(child | BS_AUTORADIOBUTTON, kSelectionId, dialogs::kButtonClass, u"Selectio&n", 16, at, 60, 10);
  if (extended) {
    at = static_cast<short>(at + 12);
    w.Item(child | BS_AUTORADIOBUTTON, kCurrentPageId, dialogs::kButtonClass, u"Curr&ent page", 16, at, 60, 10);
  }
  at = static_cast<short>(at + 12);
  w.Item(child | BS_AUTORADIOBUTTON, kPagesId, dialogs::kButtonClass, u"Pa&ges:", 16, at, 40, 10);
  DWORD field = child | WS_GROUP | WS_TABSTOP | WS_BORDER;
  short fieldY = static_cast<short>(at - 1);
  if (extended) {
    w.Item(field, kPageListId, dialogs::kEditClass, u"", 60, fieldY, 172, 12);
  } else {
    w.Item(field | ES_NUMBER, kFromId, dialogs::kEditClass, u"", 60, fieldY, 30, 12);
    w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&to:", 96, at, 14, 8);
    w.Item(field | ES_NUMBER, kToId, dialogs::kEditClass, u"", 112, fieldY, 30, 12);
  }
}

std::vector<uint8_t> BuildTemplate(bool setup, bool extended)
{
  TemplateWriter w;
  // Room for the range group: 12 units for its title, 12 for each button and 4 to spare, so 12 +
  // 48 + 4 = 64 with four buttons and 52 with three. What follows moves down by it: the copies row
  // goes from 82 to 146 in PrintDlgEx's dialog.
  short ranges = setup ? 0 : (extended ? 64 : 52);
  w.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_DLGMODALFRAME, 0,
           setup ? u"Print Setup" : u"Print", 240, static_cast<short>(120 + ranges));
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Name:", 8, 10, 40, 8);
  // Must stay without CBS_SORT: Accept and ActOut use the combo box index as an index into the
  // printers, and that of the Size list as one into kPapers.
  w.Item(child | WS_TABSTOP | CBS_DROPDOWNLIST, kPrinterId, dialogs::kComboBoxClass, u"", 50, 8, 182, 60);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"Si&ze:", 8, 34, 40, 8);
  w.Item(child | WS_TABSTOP | CBS_DROPDOWNLIST, kPaperId, dialogs::kComboBoxClass, u"", 50, 32, 100, 60);
  w.Item(child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, kPortraitId, dialogs::kButtonClass, u"P&ortrait", 50, 52,
         60, 10);
  w.Item(child | BS_AUTORADIOBUTTON, kLandscapeId, dialogs::kButtonClass, u"L&andscape", 50, 64, 60, 10);
  if (!setup)
    AddPageControls(w, 80, extended);
  short y = static_cast<short>(82 + ranges);
  // Copies are chosen when printing, not in the set-up.
  DWORD copies = setup ? WS_CHILD : child;
  // In the set-up the copies controls are there but hidden. Accept reads the field in both cases,
  // so leaving it out would turn the caller's copies into 1. The label's WS_GROUP also ends the
  // group of the orientation buttons when no range group stands between.
  w.Item(copies | WS_GROUP, 0xFFFF, dialogs::kStaticClass, u"Number of &copies:", 8, y, 70, 8);
  w.Item(copies | WS_TABSTOP | WS_BORDER | ES_NUMBER, kCopiesId, dialogs::kEditClass, u"", 80,
         static_cast<short>(y - 2), 30, 12);
  w.Item(child | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, u"OK", 128, static_cast<short>(y + 18), 50,
         14);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel", 182,
         static_cast<short>(y + 18), 50, 14);
  w.CountItems();
  return std::move(w.bytes());
}

// Shows the dialog; TRUE for OK. The script record is kept either way.
INT_PTR Show(HWND owner, bool setup, DWORD flags, Settings& settings, Pages& pages)
{
  PrintDialog d;
  d.setup = setup;
  // The dialog works on copies, so a cancel or a failure leaves the caller's settings and pages as
  // they came in.
  d.settings = settings;
  d.pages = pages;
  d.printers = win::print::Printers();
  CommonDialogRequest request;
  request.kind = setup ? CommonDialogKind::PrinterSetup : CommonDialogKind::Print;
  request.owner = owner;
  request.title = Title(d);
  request.flags = flags;
  d.record = Record(request);
  d.hasAnswer = TakeAnswer(d.answer);
  INT_PTR result =
      RunDialog(BuildTemplate(setup, pages.extended), owner, PrintDialogProc, reinterpret_cast<LPARAM>(&d));
  FinishRecord(d.record, result == TRUE);
  if (result == TRUE) {
    settings = d.settings;
    pages = d.pages;
  }
  return result;
}

// The settings the dialog starts with: the caller's DEVMODE on the printer
// its blocks name. 0, or the extended error.
DWORD StartSettings(HGLOBAL devMode, HGLOBAL devNames, Settings& s)
{
  std::u16string device;
  // ReadDevMode replaces the whole of s, so the printer has to be filled in after it.
  s = ReadDevMode(devMode, device);
  return StartPrinter(devNames, device, s.printer);
}

}  // namespace
}  // namespace win::user::commdlg

// Checks the caller's structure, runs the dialog and writes the result back. A failure gives FALSE
// with an extended error; a cancel gives FALSE with the error still 0, which is how a caller tells
// them apart.
extern "C" BOOL WINAPI PrintDlgW(LPPRINTDLGW pd)
{
  using namespace win::user::commdlg;
  SetExtendedError(0);
  if (!pd || pd->lStructSize != sizeof(PRINTDLGW)) {
    SetExtendedError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    // Only asking for the defaults: the caller must not pass settings in.
    if (pd->hDevMode || pd->hDevNames) {
      SetExtendedError(CDERR_INITIALIZATION);
      return FALSE;
    }
    Settings defaults;
    if (DWORD error = StartPrinter(nullptr, u"", defaults.printer)) {
      SetExtendedError(error);
      return FALSE;
    }
    if (!WriteSettings(defaults, pd->hDevMode, pd->hDevNames)) {
      SetExtendedError(CDERR_MEMALLOCFAILURE);
      return FALSE;
    }
  } else {
    bool setup = (pd->Flags & PD_PRINTSETUP) != 0;
    Settings s;
    if (DWORD error = StartSettings(pd->hDevMode, pd->hDevNames, s)) {
      SetExtendedError(error);
      return FALSE;
    }
    Pages pages;
    pages.flags = pd->Flags;
    pages.limits = {pd->nMinPage, pd->nMaxPage, 1};
    // With equal limits there is only one page and nothing to choose, so the Pages button is off.
    pages.pagesAllowed = !(pd->Flags & PD_NOPAGENUMS) && pd->nMinPage < pd->nMaxPage;
    PRINTPAGERANGE shown{pd->nFromPage, pd->nToPage};
    // Pages the caller asks to start on must be good. When they are only there to be shown they
    // are moved into the limits instead: 0 and 0 with limits of 1 and 10 show as 1 and 1.
    if (!setup && (pd->Flags & PD_PAGENUMS)) {
      if (CheckRanges({shown}, pages.limits) != PageError::None) {
        SetExtendedError(PDERR_INITFAILURE);
        return FALSE;
      }
    } else if (pd->nMinPage <= pd->nMaxPage) {
      // std::clamp needs a lower bound that is not above the upper one, hence the test before it.
      shown.nFromPage = std::clamp<DWORD>(shown.nFromPage, pd->nMinPage, pd->nMaxPage);
      shown.nToPage = std::clamp<DWORD>(shown.nToPage, pd->nMinPage, pd->nMaxPage);
    }
    pages.ranges = {shown};
    // nCopies counts only when the caller makes the copies itself; otherwise the number from its
    // DEVMODE stays.
    if (!(pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) && pd->nCopies > 0)
      s.copies = pd->nCopies;
    s.collate = (pd->Flags & PD_COLLATE) != 0;
    s.driverCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
    INT_PTR result = Show(pd->hwndOwner, setup, pd->Flags, s, pages);
    if (result != TRUE) {
      if (result == -1)
        SetExtendedError(CDERR_DIALOGFAILURE);
      return FALSE;
    }
    if (!WriteSettings(s, pd->hDevMode, pd->hDevNames)) {
      SetExtendedError(CDERR_MEMALLOCFAILURE);
      return FALSE;
    }
    // The number goes to one place and 1 to the other, so copies are not multiplied: 3 copies give
    // nCopies 3 and dmCopies 1, or nCopies 1 and dmCopies 3 when the driver makes them.
    pd->nCopies = s.driverCopies ? 1 : s.copies;
    if (!setup) {
      // PD_ALLPAGES is 0, so for All it is enough that the old range bits are cleared.
      pd->Flags = (pd->Flags & ~RangeFlags(false)) | pages.chosen;
      if (pages.chosen == PD_PAGENUMS) {
        // The pages passed CheckRanges against limits that came from WORD fields, so the casts cut
        // nothing off.
        pd->nFromPage = static_cast<WORD>(pages.ranges[0].nFromPage);
        pd->nToPage = static_cast<WORD>(pages.ranges[0].nToPage);
      }
    }
  }
  // Failures and a cancel have returned by now, so hDevMode is the block WriteSettings filled.
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC))
    pd->hDC = MakeDC(pd->hDevMode);
  return TRUE;
}

// Takes the same steps as PrintDlgW, but a cancel is a success here: S_OK with PD_RESULT_CANCEL.
// Bad arguments come back in the HRESULT alone, with the extended error left at 0.
extern "C" HRESULT WINAPI PrintDlgExW(LPPRINTDLGEXW pd)
{
  using namespace win::user::commdlg;
  SetExtendedError(0);
  if (!pd || (pd->lStructSize != sizeof(PRINTDLGEXW) && pd->lStructSize != PRINTDLGEX_SIZE32))
    return E_INVALIDARG;
  if (!win::print::DefaultPrinter()) {
    SetExtendedError(PDERR_NODEFAULTPRN);
    return E_FAIL;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames)
      return E_INVALIDARG;
    Settings defaults;
    if (DWORD error = StartPrinter(nullptr, u"", defaults.printer)) {
      SetExtendedError(error);
      return E_FAIL;
    }
    if (!WriteSettings(defaults, pd->hDevMode, pd->hDevNames))
      return E_OUTOFMEMORY;
    pd->dwResultAction = PD_RESULT_CANCEL;
  } else {
    if (!pd->hwndOwner || !IsWindow(pd->hwndOwner))
      return E_HANDLE;
    Pages pages;
    pages.extended = true;
    pages.flags = pd->Flags;
    pages.limits = {pd->nMinPage, pd->nMaxPage, pd->nMaxPageRanges};
    pages.pagesAllowed = !(pd->Flags & PD_NOPAGENUMS);
    if (pages.pagesAllowed) {
      // lpPageRanges is both input and output. It has to be there, with room for nMaxPageRanges
      // entries, even when nPageRanges is 0, because the chosen ranges are copied back into it.
      if (!pd->lpPageRanges || pd->nMaxPageRanges == 0 || pd->nMinPage > pd->nMaxPage ||
          pd->nPageRanges > pd->nMaxPageRanges)
        return E_INVALIDARG;
      pages.ranges.assign(pd->lpPageRanges, pd->lpPageRanges + pd->nPageRanges);
      // Done whether or not PD_PAGENUMS is set, since the Pages field shows these ranges in either
      // case.
      if (CheckRanges(pages.ranges, pages.limits) != PageError::None)
        return E_INVALIDARG;
    }
    Settings s;
    if (DWORD error = StartSettings(pd->hDevMode, pd->hDevNames, s)) {
      SetExtendedError(error);
      return E_FAIL;
    }
    // The same cap as in Accept; it also makes the DWORD fit the WORD in Settings.
    if (pd->nCopies > 0)
      s.copies = static_cast<WORD>(std::min<DWORD>(pd->nCopies, 9999));
    s.collate = (pd->Flags & PD_COLLATE) != 0;
    s.driverCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
    INT_PTR result = Show(pd->hwndOwner, false, pd->Flags, s, pages);
    if (result == -1)
      return E_FAIL;
    if (result != TRUE) {
      pd->dwResultAction = PD_RESULT_CANCEL;
      return S_OK;
    }
    if (!WriteSettings(s, pd->hDevMode, pd->hDevNames))
      return E_OUTOFMEMORY;
    // Copies the caller makes itself come back here; those left to the
    // driver are in the DEVMODE (and nCopies is 1).
    pd->nCopies = s.driverCopies ? 1 : s.copies;
    pd->Flags = (pd->Flags & ~RangeFlags(true)) | pages.chosen;
    if (pages.chosen == PD_PAGENUMS) {
      // The list fits the caller's array: ParseRanges had it checked with nMaxPageRanges as the
      // largest count.
      std::copy(pages.ranges.begin(), pages.ranges.end(), pd->lpPageRanges);
      pd->nPageRanges = static_cast<DWORD>(pages.ranges.size());
    }
    pd->dwResultAction = PD_RESULT_PRINT;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC))
    pd->hDC = MakeDC(pd->hDevMode);
  return S_OK;
}

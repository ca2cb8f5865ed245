// PrintDlg and PrintDlgEx over the one simulated printer: its settings are
// a DEVMODEW and a DEVNAMES in movable global blocks, as callers free them
// with GlobalFree; the DC is platform/gdi's printer DC.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "commdlg/CommonDialogState.h"
#include "dialogs/TemplateWriter.h"
#include "win/heap.h"
#include "win/winspool.h"

namespace win::user::commdlg {
namespace {

using dialogs::TemplateWriter;

constexpr int kPrinterId = 0x0473;  // cmb4
constexpr int kPaperId = 0x0471;    // cmb2
constexpr int kPortraitId = 0x0420; // rad1
constexpr int kLandscapeId = 0x0421;
constexpr int kCopiesId = 0x0482;   // edt3

struct Paper {
  short code;
  const char16_t* name;
};
constexpr Paper kPapers[] = {
    {DMPAPER_A4, u"A4"},
    {DMPAPER_LETTER, u"Letter"},
    {DMPAPER_A3, u"A3"},
    {DMPAPER_A5, u"A5"},
};

struct Settings {
  short orientation = DMORIENT_PORTRAIT;
  short paper = DMPAPER_A4;
  WORD copies = 1;
  bool collate = false;
  bool driverCopies = false;  // PD_USEDEVMODECOPIESANDCOLLATE
};

struct PrintDialog {
  bool setup = false;
  Settings settings;
  size_t record = 0;
  bool hasAnswer = false;
  CommonDialogAnswer answer;
};

constexpr const char16_t* kStateProp = u"win.user.PrintDialog";

// The settings a caller's DEVMODE holds, over the defaults.
Settings ReadDevMode(HGLOBAL block)
{
  Settings s;
  if (!block) return s;
  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(block));
  if (!mode) return s;
  if (GlobalSize(block) >= sizeof(DEVMODEW)) {
    if ((mode->dmFields & DM_ORIENTATION) &&
        (mode->dmOrientation == DMORIENT_PORTRAIT || mode->dmOrientation == DMORIENT_LANDSCAPE))
      s.orientation = mode->dmOrientation;
    if (mode->dmFields & DM_PAPERSIZE)
      for (const Paper& p : kPapers)
        if (p.code == mode->dmPaperSize) s.paper = p.code;
    if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 0) s.copies = static_cast<WORD>(mode->dmCopies);
  }
  GlobalUnlock(block);
  return s;
}

// Fills (or makes) the DEVMODE and DEVNAMES blocks; false when memory fails.
bool WriteSettings(const Settings& s, HGLOBAL& devMode, HGLOBAL& devNames)
{
  if (!devMode || GlobalSize(devMode) < sizeof(DEVMODEW)) {
    if (devMode) GlobalFree(devMode);
    devMode = GlobalAlloc(GHND, sizeof(DEVMODEW));
  }
  if (!devMode) return false;
  auto* mode = static_cast<DEVMODEW*>(GlobalLock(devMode));
  std::memset(mode, 0, sizeof(DEVMODEW));
  auto printer = win::print::DefaultPrinter();
  std::u16string name = printer ? printer->name : std::u16string(SimulatedPrinterName);
  std::copy(name.begin(), name.end(), mode->dmDeviceName);
  mode->dmSize = sizeof(DEVMODEW);
  mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
  mode->dmOrientation = s.orientation;
  mode->dmPaperSize = s.paper;
  // The driver makes the copies only when the caller leaves them to it.
  mode->dmCopies = static_cast<SHORT>(s.driverCopies ? s.copies : 1);
  mode->dmCollate = s.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  GlobalUnlock(devMode);

  std::u16string driver = u"winspool", output = u"";
  size_t chars = 4 + driver.size() + 1 + name.size() + 1 + output.size() + 1;
  if (devNames) GlobalFree(devNames);
  devNames = GlobalAlloc(GHND, chars * sizeof(char16_t));
  if (!devNames) return false;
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
  head->wDefault = DN_DEFAULTPRN;
  GlobalUnlock(devNames);
  return true;
}

HDC MakeDC(HGLOBAL devMode)
{
  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(devMode));
  HDC dc = CreateDCW(u"WINSPOOL", mode->dmDeviceName, nullptr, mode);
  GlobalUnlock(devMode);
  return dc;
}

INT_PTR CALLBACK PrintDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto* d = reinterpret_cast<PrintDialog*>(GetPropW(hwnd, kStateProp));
  switch (msg) {
  case WM_INITDIALOG: {
    d = reinterpret_cast<PrintDialog*>(lParam);
    SetPropW(hwnd, kStateProp, d);
    SetRecordDialog(d->record, hwnd);
    HWND printers = GetDlgItem(hwnd, kPrinterId);
    auto all = win::print::Printers();
    auto chosen = win::print::DefaultPrinter();
    for (size_t i = 0; i < all.size(); ++i) {
      SendMessageW(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(all[i].name.c_str()));
      if (chosen && all[i].name == chosen->name) SendMessageW(printers, CB_SETCURSEL, i, 0);
    }
    HWND papers = GetDlgItem(hwnd, kPaperId);
    for (const Paper& p : kPapers) SendMessageW(papers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name));
    for (size_t i = 0; i < std::size(kPapers); ++i)
      if (kPapers[i].code == d->settings.paper) SendMessageW(papers, CB_SETCURSEL, i, 0);
    CheckRadioButton(hwnd, kPortraitId, kLandscapeId,
                     d->settings.orientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
    SetDlgItemInt(hwnd, kCopiesId, d->settings.copies, FALSE);
    if (d->hasAnswer) PostMessageW(hwnd, kScriptedAction, 0, 0);
    return TRUE;
  }
  case kScriptedAction: {
    if (!d) return FALSE;
    if (d->answer.cancel) {
      PostMessageW(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
      return TRUE;
    }
    if (d->answer.orientation == DMORIENT_PORTRAIT || d->answer.orientation == DMORIENT_LANDSCAPE)
      CheckRadioButton(hwnd, kPortraitId, kLandscapeId,
                       d->answer.orientation == DMORIENT_LANDSCAPE ? kLandscapeId : kPortraitId);
    for (size_t i = 0; i < std::size(kPapers); ++i)
      if (kPapers[i].code == d->answer.paperSize) SendDlgItemMessageW(hwnd, kPaperId, CB_SETCURSEL, i, 0);
    PostMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    return TRUE;
  }
  case WM_COMMAND: {
    if (!d) return FALSE;
    WORD id = LOWORD(wParam);
    if (id == IDOK && HIWORD(wParam) == BN_CLICKED) {
      d->settings.orientation =
          IsDlgButtonChecked(hwnd, kLandscapeId) == BST_CHECKED ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
      LRESULT paper = SendDlgItemMessageW(hwnd, kPaperId, CB_GETCURSEL, 0, 0);
      if (paper >= 0 && static_cast<size_t>(paper) < std::size(kPapers))
        d->settings.paper = kPapers[static_cast<size_t>(paper)].code;
      BOOL ok = FALSE;
      UINT copies = GetDlgItemInt(hwnd, kCopiesId, &ok, FALSE);
      d->settings.copies = static_cast<WORD>(ok && copies >= 1 ? std::min<UINT>(copies, 9999) : 1);
      EndDialog(hwnd, TRUE);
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

std::vector<uint8_t> BuildTemplate(bool setup)
{
  TemplateWriter w;
  w.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_DLGMODALFRAME, 10,
           setup ? u"Print Setup" : u"Print", 240, 120);
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"&Name:", 8, 10, 40, 8);
  w.Item(child | WS_TABSTOP | CBS_DROPDOWNLIST, kPrinterId, dialogs::kComboBoxClass, u"", 50, 8, 182, 60);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"Si&ze:", 8, 34, 40, 8);
  w.Item(child | WS_TABSTOP | CBS_DROPDOWNLIST, kPaperId, dialogs::kComboBoxClass, u"", 50, 32, 100, 60);
  w.Item(child | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, kPortraitId, dialogs::kButtonClass, u"P&ortrait", 50, 52,
         60, 10);
  w.Item(child | BS_AUTORADIOBUTTON, kLandscapeId, dialogs::kButtonClass, u"L&andscape", 50, 64, 60, 10);
  w.Item(child, 0xFFFF, dialogs::kStaticClass, u"Number of &copies:", 8, 82, 70, 8);
  w.Item((setup ? WS_CHILD : child) | WS_TABSTOP | WS_BORDER | ES_NUMBER, kCopiesId, dialogs::kEditClass, u"", 80,
         80, 30, 12);
  w.Item(child | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, u"OK", 128, 100, 50, 14);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel", 182, 100, 50, 14);
  return std::move(w.bytes());
}

// Shows the dialog; TRUE for OK. The script record is kept either way.
INT_PTR Show(HWND owner, bool setup, DWORD flags, Settings& settings)
{
  PrintDialog d;
  d.setup = setup;
  d.settings = settings;
  CommonDialogRequest request;
  request.kind = setup ? CommonDialogKind::PrinterSetup : CommonDialogKind::Print;
  request.owner = owner;
  request.title = setup ? u"Print Setup" : u"Print";
  request.flags = flags;
  d.record = Record(request);
  d.hasAnswer = TakeAnswer(d.answer);
  INT_PTR result = RunDialog(BuildTemplate(setup), owner, PrintDialogProc, reinterpret_cast<LPARAM>(&d));
  FinishRecord(d.record, result == TRUE);
  if (result == TRUE) settings = d.settings;
  return result;
}

}  // namespace
}  // namespace win::user::commdlg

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
    if (!WriteSettings(defaults, pd->hDevMode, pd->hDevNames)) {
      SetExtendedError(CDERR_MEMALLOCFAILURE);
      return FALSE;
    }
  } else {
    Settings s = ReadDevMode(pd->hDevMode);
    if (!(pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) && pd->nCopies > 0) s.copies = pd->nCopies;
    s.collate = (pd->Flags & PD_COLLATE) != 0;
    s.driverCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
    INT_PTR result = Show(pd->hwndOwner, (pd->Flags & PD_PRINTSETUP) != 0, pd->Flags, s);
    if (result != TRUE) {
      if (result == -1) SetExtendedError(CDERR_DIALOGFAILURE);
      return FALSE;
    }
    if (!WriteSettings(s, pd->hDevMode, pd->hDevNames)) {
      SetExtendedError(CDERR_MEMALLOCFAILURE);
      return FALSE;
    }
    pd->nCopies = s.driverCopies ? 1 : s.copies;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) pd->hDC = MakeDC(pd->hDevMode);
  return TRUE;
}

extern "C" HRESULT WINAPI PrintDlgExW(LPPRINTDLGEXW pd)
{
  using namespace win::user::commdlg;
  SetExtendedError(0);
  if (!pd || (pd->lStructSize != sizeof(PRINTDLGEXW) && pd->lStructSize != PRINTDLGEX_SIZE32)) return E_INVALIDARG;
  if (!win::print::DefaultPrinter()) {
    SetExtendedError(PDERR_NODEFAULTPRN);
    return E_FAIL;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) return E_INVALIDARG;
    Settings defaults;
    if (!WriteSettings(defaults, pd->hDevMode, pd->hDevNames)) return E_OUTOFMEMORY;
    pd->dwResultAction = PD_RESULT_CANCEL;
  } else {
    if (!pd->hwndOwner || !IsWindow(pd->hwndOwner)) return E_HANDLE;
    if ((pd->Flags & PD_PAGENUMS) && (!pd->lpPageRanges || pd->nMaxPageRanges == 0)) return E_INVALIDARG;
    Settings s = ReadDevMode(pd->hDevMode);
    if (pd->nCopies > 0) s.copies = static_cast<WORD>(std::min<DWORD>(pd->nCopies, 9999));
    s.collate = (pd->Flags & PD_COLLATE) != 0;
    s.driverCopies = (pd->Flags & PD_USEDEVMODECOPIESANDCOLLATE) != 0;
    INT_PTR result = Show(pd->hwndOwner, false, pd->Flags, s);
    if (result == -1) return E_FAIL;
    if (result != TRUE) {
      pd->dwResultAction = PD_RESULT_CANCEL;
      return S_OK;
    }
    if (!WriteSettings(s, pd->hDevMode, pd->hDevNames)) return E_OUTOFMEMORY;
    // Copies the caller makes itself come back here; those left to the
    // driver are in the DEVMODE (and nCopies is 1).
    pd->nCopies = s.driverCopies ? 1 : s.copies;
    pd->dwResultAction = PD_RESULT_PRINT;
  }
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) pd->hDC = MakeDC(pd->hDevMode);
  return S_OK;
}

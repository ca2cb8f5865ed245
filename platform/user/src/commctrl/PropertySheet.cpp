// Property sheets: the frame (a dialog of its own with a tab control, OK,
// Cancel and Apply) and the page records (see win/prsht.h).
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DialogInfo.h"
#include "dialogs/DialogTemplateReader.h"
#include "dialogs/TemplateWriter.h"
#include "win/actctx.h"
#include "win/commctrl.h"
#include "win/prsht.h"

// Builds and runs a property sheet from page records. CreateSheetPage copies the caller's page
// into a record; RunPropertySheet collects the records in a SheetState and starts the frame
// dialog, whose template is assembled in memory. InitFrame fills the tab control, sizes the frame
// and selects the first page, and FrameProc then serves the buttons, tab changes and PSM_
// messages. Page windows are made when first selected. Once the frame has taken the state, its
// WM_NCDESTROY releases the records and deletes the state.
struct _PSP {
  PROPSHEETPAGEW psp{};
  std::u16string title;
};

namespace win::user::commctrl {
namespace {

using dialogs::TemplateWriter;

constexpr short kButtonW = 50, kButtonH = 14, kMargin = 7, kGap = 3;

// The position in SheetState::pages is also the tab index. The window stays null until MakePage
// succeeds, and Apply and Cancel use that to pass over pages the user has not opened.
struct SheetPage {
  HPROPSHEETPAGE record = nullptr;
  HWND window = nullptr;
};

// Allocated by RunPropertySheet and reached through the frame's DWLP_USER. Each record in pages is
// non-null and belongs to the sheet.
struct SheetState {
  DWORD flags = 0;
  std::vector<SheetPage> pages;
  // -1 until SelectPage succeeds for the first time; after that it stays a valid index into pages.
  int current = -1;
  // Set by the first successful Apply and not cleared again, so it still counts when the user
  // presses Apply and then Cancel.
  bool applied = false;
  HWND tab = nullptr;
  RECT pageRect{};  // pixels, in the frame's client area
};

SheetState* StateOf(HWND frame) { return reinterpret_cast<SheetState*>(GetWindowLongPtrW(frame, DWLP_USER)); }

// Null and integer resource ids both give an empty string. For a page title that makes InitFrame
// take the caption from the page's template.
std::u16string Text(LPCWSTR text) { return text && !IS_INTRESOURCE(text) ? std::u16string(text) : std::u16string(); }

void ReleaseRecord(HPROPSHEETPAGE record)
{
  // The callback receives a pointer into the record, so it has to run before the delete. The
  // parent count is lowered atomically, as it may be shared with other threads.
  if (record->psp.dwFlags & PSP_USECALLBACK && record->psp.pfnCallback)
    record->psp.pfnCallback(nullptr, PSPCB_RELEASE, &record->psp);
  if (record->psp.dwFlags & PSP_USEREFPARENT && record->psp.pcRefParent)
    __atomic_sub_fetch(record->psp.pcRefParent, 1, __ATOMIC_SEQ_CST);
  delete record;
}

// Fills t from the page's in-memory template or from its module's resource. InitFrame uses it for
// measuring and MakePage for creating, so a template is read again when its page is first shown.
bool PageTemplate(const PROPSHEETPAGEW& psp, dialogs::DialogTemplateData& t)
{
  if (psp.dwFlags & PSP_DLGINDIRECT)
    return psp.pResource && dialogs::ReadDialogTemplate(psp.pResource, SIZE_MAX, t);
  return dialogs::LoadTemplate(psp.hInstance, psp.pszTemplate, t);
}

// The page's own window, made the first time it is shown.
HWND MakePage(HWND frame, SheetState* s, SheetPage& page)
{
  // An existing window is reused, which keeps what the user typed when switching tabs.
  if (page.window)
    return page.window;
  dialogs::DialogTemplateData t;
  if (!PageTemplate(page.record->psp, t))
    return nullptr;
  // A page is a child of the frame whatever its template says.
  t.style = (t.style & ~static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DISABLED | WS_VISIBLE |
                                           DS_MODALFRAME | DS_CENTER)) |
            WS_CHILD | DS_CONTROL;
  t.x = 0;
  t.y = 0;
  // A page made in its library's activation context, when it names one.
  ULONG_PTR cookie = 0;
  // The context is popped only if the push succeeded; DeactivateActCtx needs the cookie that
  // ActivateActCtx filled in. It covers just the creation, so the page's controls resolve against
  // it while the frame stays in its own context.
  const bool activated = (page.record->psp.dwFlags & PSP_USEFUSIONCONTEXT) && page.record->psp.hActCtx &&
                         ActivateActCtx(page.record->psp.hActCtx, &cookie);
  // The page's WM_INITDIALOG gets the record's copy of the PROPSHEETPAGEW, not the structure the
  // caller passed in. That copy lives until the frame's WM_NCDESTROY.
  page.window = dialogs::CreateFromTemplate(page.record->psp.hInstance, t, frame, page.record->psp.pfnDlgProc,
                                            reinterpret_cast<LPARAM>(&page.record->psp), false);
  if (activated)
    DeactivateActCtx(0, cookie);
  if (!page.window)
    return nullptr;
  if (page.record->psp.dwFlags & PSP_USECALLBACK && page.record->psp.pfnCallback)
    page.record->psp.pfnCallback(nullptr, PSPCB_CREATE, &page.record->psp);
  // Raised above the tab control, which InitFrame placed at the bottom of the z-order. The page
  // and the tab are siblings covering the same area, so the tab would otherwise hide the page.
  SetWindowPos(page.window, HWND_TOP, s->pageRect.left, s->pageRect.top, s->pageRect.right - s->pageRect.left,
               s->pageRect.bottom - s->pageRect.top, SWP_NOACTIVATE);
  return page.window;
}

// Sends synchronously, so nm can live on the stack. The result is the value the page's dialog
// procedure left in DWLP_MSGRESULT.
LRESULT NotifyPage(HWND frame, HWND page, UINT code, LPARAM lParam)
{
  PSHNOTIFY nm{};
  nm.hdr.hwndFrom = frame;
  nm.hdr.idFrom = 0;
  nm.hdr.code = code;
  nm.lParam = lParam;
  return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

bool SelectPage(HWND frame, SheetState* s, int index)
{
  if (index < 0 || index >= static_cast<int>(s->pages.size()))
    return false;
  if (index == s->current)
    return true;
  // The new page is made before the old one is hidden, so if creation fails the current page stays
  // visible and current is unchanged.
  HWND window = MakePage(frame, s, s->pages[static_cast<size_t>(index)]);
  if (!window)
    return false;
  if (s->current >= 0 && s->pages[static_cast<size_t>(s->current)].window)
    ShowWindow(s->pages[static_cast<size_t>(s->current)].window, SW_HIDE);
  // Set before PSN_SETACTIVE goes out, so a page that asks for PSM_GETCURRENTPAGEHWND from its
  // handler gets its own window.
  s->current = index;
  // Needed when the change comes from code rather than a click. TCM_SETCURSEL sends no
  // TCN_SELCHANGE, so this does not come back into SelectPage.
  SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Comes before the page is shown, so it can refresh its controls unseen.
  NotifyPage(frame, window, PSN_SETACTIVE, 0);
  ShowWindow(window, SW_SHOW);
  return true;
}

// PSN_APPLY to every page made so far; false when one keeps the sheet open.
bool Apply(HWND frame, SheetState* s, bool closing)
{
  for (size_t i = 0; i < s->pages.size(); ++i) {
    HWND window = s->pages[i].window;
    if (!window)
      continue;
    // A result other than PSNRET_NOERROR stops the loop and brings the refusing page forward.
    // Pages earlier in the list have already applied their changes, and those are not undone. The
    // lParam is TRUE for OK and FALSE for Apply.
    if (NotifyPage(frame, window, PSN_APPLY, closing ? TRUE : FALSE) != PSNRET_NOERROR) {
      SelectPage(frame, s, static_cast<int>(i));
      return false;
    }
  }
  s->applied = true;
  EnableWindow(GetDlgItem(frame, ID_APPLY_NOW), FALSE);
  return true;
}

// A modeless frame is destroyed here and then, which frees s through WM_NCDESTROY; callers must
// not touch s afterwards. A modal sheet returns 1 if anything was applied, even when it was closed
// with Cancel, and 0 otherwise.
void EndSheet(HWND frame, SheetState* s)
{
  if (s->flags & PSH_MODELESS)
    DestroyWindow(frame);
  else
    EndDialog(frame, s->applied ? 1 : 0);
}

// Works outward from the largest page: tab control, page area, button row, then the frame around
// them. Sizes come in dialog units and are converted with the frame's font. Taking edge 10, gap 5,
// a 300 by 200 page and a 25 pixel tab strip, the tab is 310 by 235, pageRect is {15, 40, 315,
// 240} and the buttons start at y 255.
void Layout(HWND frame, SheetState* s, short pageCx, short pageCy)
{
  // Dialog units to the frame's pixels.
  auto pixels = [&](short x, short y, short cx, short cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(frame, &r);
    return r;
  };
  const RECT margin = pixels(0, 0, kMargin, kGap);
  const RECT page = pixels(0, 0, pageCx, pageCy);
  const int pageW = page.right, pageH = page.bottom;
  const int gap = margin.bottom, edge = margin.right;
  // The tabs take as many rows as their titles need at the page's width.
  const int tabW = pageW + 2 * gap;
  // A trial size. The row count depends only on the width, so the height just has to be ample;
  // TCM_ADJUSTRECT then reports the strip's height as display.top, and the second MoveWindow sets
  // the real height.
  MoveWindow(s->tab, edge, edge, tabW, pageH + 200, FALSE);
  RECT display{0, 0, tabW, pageH + 200};
  SendMessageW(s->tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  const int tabsH = display.top;
  const int tabH = tabsH + pageH + 2 * gap;
  MoveWindow(s->tab, edge, edge, tabW, tabH, FALSE);
  s->pageRect = RECT{edge + gap, edge + tabsH + gap, edge + gap + pageW, edge + tabsH + gap + pageH};
  const RECT button = pixels(0, 0, kButtonW, kButtonH);
  const int rowY = edge + tabH + edge;
  int x = edge + tabW;
  // Placed from right to left, so the row reads OK, Cancel, Apply. With the tab's right edge at
  // 320, buttons 75 wide and a gap of 5, Apply lands at 245, Cancel at 165 and OK at 85.
  for (int id : {ID_APPLY_NOW, IDCANCEL, IDOK}) {
    HWND control = GetDlgItem(frame, id);
    // Reads the control's own style bit, because IsWindowVisible would report FALSE while the
    // frame itself is still hidden. A hidden Apply takes no room and the other buttons move right.
    if (!control || !(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE))
      continue;
    x -= button.right;
    MoveWindow(control, x, rowY, button.right, button.bottom, FALSE);
    x -= gap;
  }
  RECT client{0, 0, edge + tabW + edge, rowY + button.bottom + edge};
  AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongW(frame, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(frame, GWL_EXSTYLE)));
  const int w = client.right - client.left, h = client.bottom - client.top;
  // Centred on the primary screen; a frame larger than the screen starts at 0 so that its caption
  // stays reachable.
  const int px = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
  const int py = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
  SetWindowPos(frame, nullptr, px, py, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Lives on RunPropertySheet's stack. InitFrame reads it during WM_INITDIALOG, before the dialog
// call returns, and must not keep the pointer.
struct StartData {
  SheetState* state;
  UINT startPage;
};

BOOL InitFrame(HWND frame, const StartData* start)
{
  SheetState* s = start->state;
  // From here on FrameProc can find the state; messages before this point get a null from StateOf
  // and are left to the dialog manager.
  SetWindowLongPtrW(frame, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_LINK_CLASS};
  InitCommonControlsEx(&icc);
  s->tab = CreateWindowExW(0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | TCS_MULTILINE,
                           0, 0, 10, 10, frame, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_PROPSHEET_TAB)),
                           nullptr, nullptr);
  SendMessageW(s->tab, WM_SETFONT, SendMessageW(frame, WM_GETFONT, 0, 0), FALSE);
  SetWindowPos(s->tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  short pageCx = 0, pageCy = 0;
  for (size_t i = 0; i < s->pages.size(); ++i) {
    const PROPSHEETPAGEW& psp = s->pages[i].record->psp;
    dialogs::DialogTemplateData t;
    // The frame is sized to the widest and the tallest page: 200 by 150 and 180 by 170 give 200 by
    // 170. A page whose template cannot be read adds nothing but still gets a tab, which keeps tab
    // and page indexes equal.
    if (PageTemplate(psp, t)) {
      pageCx = std::max(pageCx, t.cx);
      pageCy = std::max(pageCy, t.cy);
    }
    std::u16string title = s->pages[i].record->title;
    if (title.empty())
      title = t.caption;
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(s->tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  // Has to come before Layout, which skips buttons without WS_VISIBLE.
  if (s->flags & PSH_NOAPPLYNOW)
    ShowWindow(GetDlgItem(frame, ID_APPLY_NOW), SW_HIDE);
  EnableWindow(GetDlgItem(frame, ID_APPLY_NOW), FALSE);
  Layout(frame, s, pageCx, pageCy);
  // A start page past the end falls back to 0. If the chosen page cannot be created, the others
  // are tried in order until one becomes current.
  const int first = start->startPage < s->pages.size() ? static_cast<int>(start->startPage) : 0;
  if (!SelectPage(frame, s, first))
    for (int i = 0; i < static_cast<int>(s->pages.size()) && s->current < 0; ++i)
      SelectPage(frame, s, i);
  return TRUE;
}

// As a dialog procedure it returns TRUE for handled messages; a real answer for the sender has to
// be stored in DWLP_MSGRESULT first.
INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_INITDIALOG)
    return InitFrame(frame, reinterpret_cast<const StartData*>(lParam));
  SheetState* s = StateOf(frame);
  if (!s)
    return FALSE;
  switch (msg) {
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:
      if (Apply(frame, s, true))
        EndSheet(frame, s);
      return TRUE;
    case IDCANCEL:
      for (const SheetPage& page : s->pages)
        if (page.window)
          NotifyPage(frame, page.window, PSN_RESET, 0);
      EndSheet(frame, s);
      return TRUE;
    case ID_APPLY_NOW:
      Apply(frame, s, false);
      return TRUE;
    default:
      return FALSE;
    }
  case WM_NOTIFY: {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->hwndFrom == s->tab && hdr->code == TCN_SELCHANGE) {
      SelectPage(frame, s, static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    }
    return FALSE;
  }
  case WM_CLOSE:
    // Closing by the caption takes the Cancel path, so the pages get PSN_RESET here too.
    SendMessageW(frame, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  case PSM_CHANGED:
    EnableWindow(GetDlgItem(frame, ID_APPLY_NOW), TRUE);
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, TRUE);
    return TRUE;
  case PSM_UNCHANGED:
    EnableWindow(GetDlgItem(frame, ID_APPLY_NOW), FALSE);
    return TRUE;
  case PSM_SETCURSEL: {
    int index = static_cast<int>(wParam);
    // A record handle in lParam takes precedence over the index in wParam; if it matches no page,
    // wParam is used.
    for (size_t i = 0; lParam && i < s->pages.size(); ++i)
      if (reinterpret_cast<LPARAM>(s->pages[i].record) == lParam)
        index = static_cast<int>(i);
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, SelectPage(frame, s, index));
    return TRUE;
  }
  case PSM_APPLY:
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, Apply(frame, s, false));
    return TRUE;
  case PSM_PRESSBUTTON: {
    // A button other than OK or Cancel is treated as Apply.
    const int id = wParam == PSBTN_OK ? IDOK : wParam == PSBTN_CANCEL ? IDCANCEL : ID_APPLY_NOW;
    SendMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
    return TRUE;
  }
  case PSM_GETTABCONTROL:
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(s->tab));
    return TRUE;
  case PSM_GETCURRENTPAGEHWND:
    SetWindowLongPtrW(
        frame, DWLP_MSGRESULT,
        reinterpret_cast<LONG_PTR>(s->current >= 0 ? s->pages[static_cast<size_t>(s->current)].window : nullptr));
    return TRUE;
  case WM_NCDESTROY:
    // The pages' windows went before the frame's; now their records.
    SetWindowLongPtrW(frame, DWLP_USER, 0);
    // DWLP_USER is already cleared, so a release callback that sends the frame a message finds no
    // state instead of one being torn down.
    for (const SheetPage& page : s->pages)
      ReleaseRecord(page.record);
    delete s;
    return FALSE;
  default:
    return FALSE;
  }
}

std::vector<uint8_t> FrameTemplate(const std::u16string& caption)
{
  TemplateWriter w;
  // The 3 matches the three items that follow. The 100 by 50 size is provisional, since Layout
  // resizes the frame before it is shown.
  w.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK, WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, 3,
           caption, 100, 50);
  w.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, u"OK");
  w.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel");
  w.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, ID_APPLY_NOW, dialogs::kButtonClass, u"&Apply");
  return std::move(w.bytes());
}

}  // namespace
}  // namespace win::user::commctrl

namespace win::user {

// Returns a record the caller owns until it is handed to a sheet or to DestroySheetPage.
HPROPSHEETPAGE CreateSheetPage(LPCPROPSHEETPAGEW psp)
{
  if (!psp || psp->dwSize < offsetof(PROPSHEETPAGEW, pszHeaderTitle)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_unique<_PSP>();
  // Copies no more than the caller's dwSize. A shorter structure leaves the remaining fields at
  // the zero set by the initializer, so the code can test them without checking the size again.
  std::memcpy(&record->psp, psp, std::min<size_t>(psp->dwSize, sizeof(PROPSHEETPAGEW)));
  record->psp.dwSize = sizeof(PROPSHEETPAGEW);
  if (psp->dwFlags & PSP_USETITLE)
    record->title = win::user::commctrl::Text(psp->pszTitle);
  // Points at the record's own string, so the caller may free its title. The record stays at one
  // heap address and title must not change later, or this pointer would dangle.
  record->psp.pszTitle = record->title.c_str();
  if (record->psp.dwFlags & PSP_USECALLBACK && record->psp.pfnCallback &&
      !record->psp.pfnCallback(nullptr, PSPCB_ADDREF, &record->psp))
    return nullptr;
  if (record->psp.dwFlags & PSP_USEREFPARENT && record->psp.pcRefParent)
    __atomic_add_fetch(record->psp.pcRefParent, 1, __ATOMIC_SEQ_CST);
  return record.release();
}

// For records that no sheet has taken. A sheet releases its own pages, so doing both would delete
// the record twice.
BOOL DestroySheetPage(HPROPSHEETPAGE page)
{
  if (!page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  win::user::commctrl::ReleaseRecord(page);
  return TRUE;
}

INT_PTR RunPropertySheet(LPCPROPSHEETHEADERW header)
{
  using namespace win::user::commctrl;
  if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) - sizeof(PFNPROPSHEETCALLBACK)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto state = std::make_unique<SheetState>();
  state->flags = header->dwFlags;
  for (UINT i = 0; i < header->nPages; ++i) {
    HPROPSHEETPAGE record =
        (header->dwFlags & PSH_PROPSHEETPAGE) ? CreateSheetPage(&header->ppsp[i]) : header->phpage[i];
    // Null records are left out here, which lets InitFrame and ReleaseRecord dereference each
    // record unchecked.
    if (record)
      state->pages.push_back({record, nullptr});
  }
  std::u16string caption = Text(header->pszCaption);
  if (header->dwFlags & PSH_PROPTITLE)
    caption += u" Properties";
  const std::vector<uint8_t> frameTemplate = FrameTemplate(caption);
  const UINT startPage = (header->dwFlags & PSH_USEPSTARTPAGE) ? 0 : header->nStartPage;
  StartData start{state.get(), startPage};
  const auto* dlgTemplate = reinterpret_cast<LPCDLGTEMPLATEW>(frameTemplate.data());
  if (header->dwFlags & PSH_MODELESS) {
    HWND frame = CreateDialogIndirectParamW(header->hInstance, dlgTemplate, header->hwndParent, FrameProc,
                                            reinterpret_cast<LPARAM>(&start));
    if (!frame) {
      for (const SheetPage& page : state->pages)
        ReleaseRecord(page.record);
      return -1;
    }
    state.release();  // the frame's now
    ShowWindow(frame, SW_SHOW);
    return reinterpret_cast<INT_PTR>(frame);
  }
  state.release();  // freed with the frame
  // Blocks until EndDialog. The template and start stay alive on this stack throughout, and the
  // result is the 1 or 0 passed by EndSheet.
  return DialogBoxIndirectParamW(header->hInstance, dlgTemplate, header->hwndParent, FrameProc,
                                 reinterpret_cast<LPARAM>(&start));
}

}  // namespace win::user

extern "C" {

HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW psp) { return win::user::CreateSheetPage(psp); }
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page) { return win::user::DestroySheetPage(page); }
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header) { return win::user::RunPropertySheet(header); }

}  // extern "C"

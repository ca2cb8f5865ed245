/*
 * Puts the property pages that shell handlers offer for the selected files into one modeless
 * property sheet and drives it like a user. Each handler gets the selection, adds its pages to a
 * shared list and is kept until the window is done. The script then runs in a fixed order: all
 * texts, all picks, Apply, pictures, Cancel. The helpers send window messages and pump the queue
 * after each step, so that the pages have reacted before the next one. A failed edit does not stop
 * the script but makes the command return 1.
 */
#include "PropertySheetCommand.h"

#include "FileDropData.h"
#include "PictureCommands.h"
#include "standin/text.h"
#include "win/commctrl.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user/Screen.h"
#include "win/userctl.h"

namespace {

// Called by AddPages once for each page; lParam is the vector in propsheet() that gathers the
// pages of all handlers. TRUE tells the handler that the page was taken.
BOOL CALLBACK collectPage(HPROPSHEETPAGE page, LPARAM lParam)
{
  reinterpret_cast<std::vector<HPROPSHEETPAGE>*>(lParam)->push_back(page);
  return TRUE;
}

std::u16string fileName(const std::u16string& path)
{
  const size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::u16string windowText(HWND window)
{
  // GetWindowTextLengthW leaves out the terminator, so one more unit is reserved for it. The
  // resize afterwards cuts the text to what was really copied, which also drops that unit.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::u16string className(HWND window)
{
  WCHAR name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

HWND currentPage(HWND frame) { return PropSheet_GetCurrentPageHwnd(frame); }

// The page that holds the control: each page in turn is shown until one has it.
HWND findControl(HWND frame, size_t pageCount, int id)
{
  for (size_t i = 0; i < pageCount; ++i) {
    // A page's window is normally made when the page is first shown, so its controls cannot be
    // looked up before. The page that has the control stays selected, and with an ID used on
    // several pages the first one wins.
    PropSheet_SetCurSel(frame, nullptr, i);
    pumpMessages();
    if (HWND control = GetDlgItem(currentPage(frame), id))
      return control;
  }
  return nullptr;
}

// The focus goes to a control and on, as when the user tabs through it.
void leave(HWND frame) { SetFocus(GetDlgItem(frame, IDCANCEL)); }

bool setText(HWND frame, size_t pageCount, int id, const std::u16string& text)
{
  HWND control = findControl(frame, pageCount, id);
  if (!control) {
    std::printf("no field %d on the pages\n", id);
    return false;
  }
  // The text is set between gaining and losing the focus, because a page may check or take over a
  // field only when the focus leaves it.
  SetFocus(control);
  pumpMessages();
  SetWindowTextW(control, text.c_str());
  pumpMessages();
  leave(frame);
  pumpMessages();
  return true;
}

bool pickItem(HWND frame, size_t pageCount, int id, const std::u16string& item)
{
  HWND control = findControl(frame, pageCount, id);
  if (!control) {
    std::printf("no list %d on the pages\n", id);
    return false;
  }
  SetFocus(control);
  pumpMessages();
  // The start index -1 searches the list from its first entry. The whole text must match, though
  // not its case, and a negative result means that there is no such entry.
  const LRESULT index =
      SendMessageW(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(item.c_str()));
  if (index < 0) {
    std::printf("list %d has no item %s\n", id, utf8(item).c_str());
    leave(frame);
    return false;
  }
  // What the list tells its page when the user picks an entry.
  SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // CB_SETCURSEL sends no notification to the parent, so the page would not learn of the pick
  // without this message. The low word carries the control's ID, the high word the notification
  // code.
  SendMessageW(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(control));
  pumpMessages();
  leave(frame);
  pumpMessages();
  return true;
}

// Every field of the page as "id: text", for the record.
void printPage(HWND page, const std::u16string& title)
{
  std::printf("page \"%s\"\n", utf8(title).c_str());
  // Walks the direct children in their window order; kinds other than edit fields, combo boxes and
  // list views are left out.
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const std::u16string kind = className(child);
    const int id = GetDlgCtrlID(child);
    if (kind == u"Edit" || kind == u"ComboBox") {
      std::printf("  %d %s%s\n", id, utf8(windowText(child)).c_str(), IsWindowEnabled(child) ? "" : " (disabled)");
    } else if (kind == WC_LISTVIEWW) {
      const int rows = static_cast<int>(SendMessageW(child, LVM_GETITEMCOUNT, 0, 0));
      std::printf("  %d list of %d rows%s\n", id, rows, IsWindowEnabled(child) ? "" : " (disabled)");
      for (int r = 0; r < rows; ++r) {
        std::string line = "   ";
        for (int c = 0; c < 6; ++c) {
          // Zeroed for each cell, so a column that the list does not have prints as empty. Texts
          // are cut to 127 units and the terminator.
          WCHAR cell[128] = {};
          LVITEMW item = {};
          item.iSubItem = c;
          item.pszText = cell;
          item.cchTextMax = 128;
          SendMessageW(child, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
          line += " | " + utf8(cell);
        }
        std::printf("%s\n", line.c_str());
      }
    }
  }
}

}  // namespace

int propsheet(const Options& options, const std::vector<std::u16string>& files)
{
  std::vector<FoundHandler> handlers;
  // With --module the class is known and the registry is not asked; otherwise the handlers found
  // for .sor take part, and one that fails is skipped while the others go on.
  if (options.module) {
    handlers.push_back({kKivraClass, u"--module"});
  } else {
    handlers = findPropertySheetHandlers(u".sor");
    if (handlers.empty()) {
      std::printf("no handler for property pages of .sor files\n");
      return 1;
    }
  }
  FileDropData selection(files);
  std::vector<HPROPSHEETPAGE> pages;
  std::vector<IShellPropSheetExt*> extensions;
  for (const FoundHandler& handler : handlers) {
    if (!options.module)
      std::printf("property sheet handler %s (%s)\n", guidText(handler.clsid).c_str(), utf8(handler.key).c_str());
    IShellExtInit* init = nullptr;
    HRESULT hr = createObject(options, handler.clsid, IID_IShellExtInit, reinterpret_cast<void**>(&init));
    if (FAILED(hr)) {
      std::printf("the handler cannot be created (%s)\n", hresultText(hr).c_str());
      continue;
    }
    IShellPropSheetExt* sheet = nullptr;
    // The selection must be given before pages are requested, since the handler decides from it
    // whether it takes part. A refusal here means no pages from this handler.
    hr = init->Initialize(nullptr, &selection, nullptr);
    if (SUCCEEDED(hr))
      hr = init->QueryInterface(IID_IShellPropSheetExt, reinterpret_cast<void**>(&sheet));
    init->Release();
    if (FAILED(hr)) {
      std::printf("the handler refuses the selection (%s)\n", hresultText(hr).c_str());
      continue;
    }
    sheet->AddPages(collectPage, reinterpret_cast<LPARAM>(&pages));
    // The reference from QueryInterface is kept, not released, so that the extension outlives the
    // window showing its pages.
    extensions.push_back(sheet);
  }
  std::printf("%zu pages for %zu files\n", pages.size(), files.size());
  int result = 0;
  if (pages.empty()) {
    result = 1;
  } else {
    std::u16string caption = fileName(files.front());
    if (files.size() > 1)
      caption += u", ...";
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPTITLE | PSH_MODELESS;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(pages.size());
    header.phpage = pages.data();
    // With PSH_MODELESS the call returns the window's handle at once instead of waiting for the
    // user, which is what lets the script below work on it. Both 0 and -1 mean failure.
    HWND frame = reinterpret_cast<HWND>(PropertySheetW(&header));
    if (!frame || reinterpret_cast<INT_PTR>(frame) == -1) {
      std::printf("the Properties window cannot be made\n");
      result = 1;
    } else {
      pumpMessages();
      bool ok = true;
      // The helper is called on the left of &&, so the remaining edits still run after one has
      // failed, and ok stays false.
      for (const auto& [id, text] : options.sets)
        ok = setText(frame, pages.size(), id, win::Utf8ToUtf16(text)) && ok;
      for (const auto& [id, item] : options.picks)
        ok = pickItem(frame, pages.size(), id, win::Utf8ToUtf16(item)) && ok;
      if (options.apply) {
        // The Apply button is enabled while a page reports unsaved changes. Disabled before the
        // press means that there was nothing to apply; still enabled after it means that a page
        // did not accept. The outcome is printed and leaves ok as it is.
        const bool wanted = IsWindowEnabled(GetDlgItem(frame, ID_APPLY_NOW));
        PropSheet_PressButton(frame, PSBTN_APPLYNOW);
        pumpMessages();
        const bool kept = IsWindowEnabled(GetDlgItem(frame, ID_APPLY_NOW));
        std::printf("apply: %s\n", !wanted ? "nothing changed" : kept ? "refused" : "done");
      }
      if (!options.output.empty()) {
        std::string base = options.output;
        // The page number goes before the extension: "pages.png" and "pages" both give
        // "pages-1.png", "pages-2.png" and so on.
        if (base.size() > 4 && base.substr(base.size() - 4) == ".png")
          base.resize(base.size() - 4);
        const HWND tab = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETTABCONTROL, 0, 0));
        for (size_t i = 0; i < pages.size(); ++i) {
          // The page is shown and painted before it is read, because currentPage() and the picture
          // both depend on the selection.
          PropSheet_SetCurSel(frame, nullptr, i);
          pumpMessages();
          WCHAR title[128] = {};
          TCITEMW item = {};
          item.mask = TCIF_TEXT;
          item.pszText = title;
          item.cchTextMax = 128;
          SendMessageW(tab, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
          printPage(currentPage(frame), title);
          const std::string picture = base + "-" + std::to_string(i + 1) + ".png";
          if (win::user::SaveWindowToPng(frame, picture.c_str()))
            std::printf("picture: %s\n", picture.c_str());
          else
            ok = false;
        }
      }
      // A scripted window ends when its script does (what Apply wrote stays).
      if (!options.output.empty() || !options.sets.empty() || !options.picks.empty() || options.apply) {
        PropSheet_PressButton(frame, PSBTN_CANCEL);
        pumpMessages();
      }
      MSG msg;
      // IsWindow is tested before each wait, so the loop does not block for a message when the
      // frame is already gone. IsDialogMessageW comes first to give the sheet its Tab, Enter and
      // Escape keys.
      while (IsWindow(frame) && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(frame, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      }
      result = ok ? 0 : 1;
    }
  }
  // Released only after the window's loop has ended, since the pages belong to these extensions.
  for (IShellPropSheetExt* sheet : extensions)
    sheet->Release();
  return result;
}

// SHBrowseForFolder: a modal dialog listing the folders of the current one
// (".." goes up); the caller's callback hears BFFM_INITIALIZED and
// BFFM_SELCHANGED and may move the selection, the status text and the OK
// button with the BFFM_SET* messages.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commdlg/CommonDialogState.h"
#include "dialogs/TemplateWriter.h"
#include "standin/path.h"
#include "win/codepage.h"
#include "win/fileapi.h"
#include "win/shlobj.h"

namespace win::user::commdlg {
namespace {

using dialogs::TemplateWriter;

// Control ids tie the template rows in BuildTemplate to the GetDlgItem and WM_COMMAND code in
// BrowserProc, so both sides must use the same constant.
constexpr int kTitleId = 0x3742;
constexpr int kStatusId = 0x3743;
constexpr int kListId = 0x3741;
constexpr int kPathId = 0x3744;
constexpr int kEditId = 0x3745;

// State of one dialog run. It lives on the stack of the exported function, and the window reaches
// it through a property, which holds up because the modal RunDialog returns before the object goes
// away.
struct Browser {
  HWND owner = nullptr;
  std::u16string title;
  UINT flags = 0;
  BFFCALLBACK callback = nullptr;
  LPARAM data = 0;
  bool ansi = false;
  std::u16string folder;    // shown
  std::u16string selected;  // chosen in the list (or the folder itself)
  // Names in the same order as the list box rows, so a row index is also an index here.
  std::vector<std::u16string> names;
  size_t record = 0;
  bool hasAnswer = false;
  CommonDialogAnswer answer;
};

constexpr const char16_t* kStateProp = u"win.user.FolderBrowser";

// Packs a path into a one-item ID list: a USHORT size that counts itself, the UTF-16 text with its
// terminator, then a zero USHORT that ends the list. For "C:\" the size is 2 + 4 * 2 = 10, the end
// mark sits at offset 10 and 12 bytes are allocated. The caller frees the block; null means the
// allocation failed.
PIDLIST_ABSOLUTE MakeIdList(const std::u16string& path)
{
  size_t bytes = sizeof(USHORT) + (path.size() + 1) * sizeof(char16_t);
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(bytes + sizeof(USHORT)));
  if (!block)
    return nullptr;
  USHORT cb = static_cast<USHORT>(bytes);
  std::memcpy(block, &cb, sizeof cb);
  std::memcpy(block + sizeof(USHORT), path.c_str(), (path.size() + 1) * sizeof(char16_t));
  USHORT end = 0;
  std::memcpy(block + bytes, &end, sizeof end);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(block);
}

// Reads back the layout MakeIdList writes, returning false for a null list or an item too short to
// hold one character.
bool PathOf(PCIDLIST_ABSOLUTE pidl, std::u16string& path)
{
  if (!pidl)
    return false;
  USHORT cb = 0;
  std::memcpy(&cb, pidl, sizeof cb);
  if (cb < sizeof(USHORT) + sizeof(char16_t))
    return false;
  const auto* text = reinterpret_cast<const BYTE*>(pidl) + sizeof(USHORT);
  // The count includes the terminator: size 10 gives (10 - 2) / 2 = 4 characters, and the resize
  // below cuts at the first NUL, leaving 3.
  size_t chars = (cb - sizeof(USHORT)) / sizeof(char16_t);
  path.assign(chars, u'\0');
  std::memcpy(path.data(), text, chars * sizeof(char16_t));
  path.resize(std::find(path.begin(), path.end(), u'\0') - path.begin());
  return true;
}

// The notification is recorded even when the caller gave no callback.
void Call(Browser& b, HWND hwnd, UINT msg, LPARAM lParam)
{
  AddNotification(b.record, msg);
  if (b.callback)
    b.callback(hwnd, msg, lParam, b.data);
}

// Rebuilds the names and the list box together. The list has no LBS_SORT style, so added rows keep
// the order of the names; sorting would make WM_COMMAND pick the wrong entry.
void Fill(HWND hwnd, Browser& b)
{
  b.names.clear();
  for (const FolderEntry& e : ListFolder(b.folder))
    if (e.folder || (b.flags & BIF_BROWSEINCLUDEFILES))
      b.names.push_back(e.name);
  HWND list = GetDlgItem(hwnd, kListId);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::u16string& n : b.names)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SetDlgItemTextW(hwnd, kPathId, b.folder.c_str());
}

// Stores the choice before telling the callback, so a callback that moves the selection has the
// last word. It doesn't touch the list box highlight.
void Select(HWND hwnd, Browser& b, const std::u16string& path)
{
  b.selected = NormalisePath(path);
  if (b.flags & BIF_EDITBOX)
    SetDlgItemTextW(hwnd, kEditId, FileNamePart(b.selected).c_str());
  PIDLIST_ABSOLUTE pidl = MakeIdList(b.selected);
  Call(b, hwnd, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(pidl));
  // The ID list lives only for the length of the callback, which must copy it to keep it.
  CoTaskMemFree(pidl);
}

// Opening a folder also selects it, so OK with no row picked returns the folder shown.
void Open(HWND hwnd, Browser& b, const std::u16string& folder)
{
  b.folder = NormalisePath(folder);
  Fill(hwnd, b);
  Select(hwnd, b, b.folder);
}

// A folder the caller or the script names: opened and selected.
void GoTo(HWND hwnd, Browser& b, const std::u16string& path)
{
  std::u16string p = NormalisePath(path);
  // A path that isn't a folder is ignored: list and selection stay as they are and no
  // BFFM_SELCHANGED goes out.
  if (!IsFolder(p))
    return;
  Open(hwnd, b, p);
}

// Turns a message's string pointer into UTF-16, reading it through the ANSI code page when asked;
// null gives an empty string.
std::u16string Text(LPARAM lParam, bool ansi)
{
  if (!lParam)
    return {};
  if (ansi)
    return win::MultiByteToWide(CP_ACP, reinterpret_cast<const char*>(lParam));
  return reinterpret_cast<const char16_t*>(lParam);
}

INT_PTR CALLBACK BrowserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  auto* b = reinterpret_cast<Browser*>(GetPropW(hwnd, kStateProp));
  switch (msg) {
  case WM_INITDIALOG:
    b = reinterpret_cast<Browser*>(lParam);
    // The property must be set before the callback runs, because the BFFM_SETSELECTION messages it
    // may send look the state up there.
    SetPropW(hwnd, kStateProp, b);
    SetRecordDialog(b->record, hwnd);
    SetDlgItemTextW(hwnd, kTitleId, b->title.c_str());
    if (!(b->flags & BIF_STATUSTEXT))
      ShowWindow(GetDlgItem(hwnd, kStatusId), SW_HIDE);
    if (!(b->flags & BIF_EDITBOX))
      ShowWindow(GetDlgItem(hwnd, kEditId), SW_HIDE);
    b->folder = NormalisePath(win::CurrentDirectory());
    // Fill is used here rather than Open, so that BFFM_INITIALIZED is the first notification and
    // no BFFM_SELCHANGED precedes it.
    Fill(hwnd, *b);
    // Set before the callback, since a selection made there would otherwise be overwritten by the
    // current directory.
    b->selected = b->folder;
    Call(*b, hwnd, BFFM_INITIALIZED, 0);
    // Posted, not sent, so the scripted answer runs after initialisation and the callback are
    // done.
    if (b->hasAnswer)
      PostMessageW(hwnd, kScriptedAction, 0, 0);
    return TRUE;
  case kScriptedAction:
    if (!b)
      return FALSE;
    if (b->answer.cancel) {
      PostMessageW(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    } else {
      // The scripted folder takes the same route as BFFM_SETSELECTION, and the button click then
      // passes through the normal OK handling.
      GoTo(hwnd, *b, b->answer.folder);
      PostMessageW(GetDlgItem(hwnd, IDOK), BM_CLICK, 0, 0);
    }
    return TRUE;
  case BFFM_SETSELECTIONA:
  case BFFM_SETSELECTIONW: {
    if (!b)
      return FALSE;
    std::u16string path;
    // A nonzero wParam means lParam is a path string, zero means it is an ID list.
    if (wParam)
      path = Text(lParam, msg == BFFM_SETSELECTIONA);
    else
      PathOf(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path);
    GoTo(hwnd, *b, path);
    return TRUE;
  }
  case BFFM_SETSTATUSTEXTA:
  case BFFM_SETSTATUSTEXTW:
    SetDlgItemTextW(hwnd, kStatusId, Text(lParam, msg == BFFM_SETSTATUSTEXTA).c_str());
    return TRUE;
  case BFFM_ENABLEOK:
    EnableWindow(GetDlgItem(hwnd, IDOK), lParam ? TRUE : FALSE);
    return TRUE;
  case BFFM_SETOKTEXT:
    // This message has a single form and its text is read as UTF-16, even for an ANSI caller.
    SetDlgItemTextW(hwnd, IDOK, Text(lParam, false).c_str());
    return TRUE;
  case WM_COMMAND: {
    if (!b)
      return FALSE;
    WORD id = LOWORD(wParam), code = HIWORD(wParam);
    // LB_GETCURSEL gives a negative value when no row is selected; chosen then stays empty and the
    // list branches below are skipped.
    LRESULT sel = SendDlgItemMessageW(hwnd, kListId, LB_GETCURSEL, 0, 0);
    std::u16string chosen = sel >= 0 && static_cast<size_t>(sel) < b->names.size()
                                ? NormalisePath(JoinPath(b->folder, b->names[static_cast<size_t>(sel)]))
                                : std::u16string();
    if (id == kListId && code == LBN_SELCHANGE && !chosen.empty()) {
      Select(hwnd, *b, chosen);
      return TRUE;
    }
    if (id == kListId && code == LBN_DBLCLK && !chosen.empty() && IsFolder(chosen)) {
      Open(hwnd, *b, chosen);
      return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED) {
      if (b->flags & BIF_EDITBOX) {
        int len = GetWindowTextLengthW(GetDlgItem(hwnd, kEditId));
        // One extra character makes room for the terminator that GetDlgItemTextW writes; the
        // resize drops it again.
        std::u16string typed(static_cast<size_t>(len) + 1, u'\0');
        GetDlgItemTextW(hwnd, kEditId, typed.data(), len + 1);
        typed.resize(static_cast<size_t>(len));
        // Select fills the edit box with the name of the selection, so text equal to it, ignoring
        // case, keeps the selection's full path.
        if (!typed.empty() && !win::EqualNoCase(typed, FileNamePart(b->selected))) {
          // Relative text is joined to the folder shown, not to the selected row: with C:\A shown
          // and C:\A\B selected, typing "X" means C:\A\X.
          std::u16string full = NormalisePath(IsAbsolutePath(typed) ? typed : JoinPath(b->folder, typed));
          if (!IsFolder(full)) {
            if (b->flags & BIF_VALIDATE) {
              UINT failed = b->ansi ? BFFM_VALIDATEFAILEDA : BFFM_VALIDATEFAILEDW;
              std::string narrow = win::WideToMultiByte(CP_ACP, typed);
              AddNotification(b->record, failed);
              // A nonzero reply keeps the dialog open; zero, or having no callback, closes it as
              // cancelled.
              int keep = b->callback ? b->callback(hwnd, failed,
                                                   b->ansi ? reinterpret_cast<LPARAM>(narrow.c_str())
                                                           : reinterpret_cast<LPARAM>(typed.c_str()),
                                                   b->data)
                                     : 0;
              if (keep)
                return TRUE;
              EndDialog(hwnd, FALSE);
              return TRUE;
            }
            // Without BIF_VALIDATE the dialog simply stays open.
            return TRUE;
          }
          b->selected = full;
        }
      }
      EndDialog(hwnd, TRUE);
      return TRUE;
    }
    if (id == IDCANCEL && code == BN_CLICKED) {
      EndDialog(hwnd, FALSE);
      return TRUE;
    }
    return FALSE;
  }
  case WM_DESTROY:
    // Window properties have to be removed before the window is gone.
    RemovePropW(hwnd, kStateProp);
    return FALSE;
  default:
    return FALSE;
  }
}

std::vector<uint8_t> BuildTemplate()
{
  TemplateWriter w;
  // The 7 is the number of Item calls below and must change with them.
  w.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, WS_EX_DLGMODALFRAME, 7, u"Browse For Folder",
           200, 190);
  DWORD child = WS_CHILD | WS_VISIBLE;
  w.Item(child | SS_LEFT, kTitleId, dialogs::kStaticClass, u"", 8, 6, 184, 16);
  // SS_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
  w.Item(child | SS_LEFT | SS_NOPREFIX, kStatusId, dialogs::kStaticClass, u"", 8, 24, 184, 8);
  w.Item(child | SS_LEFT | SS_NOPREFIX, kPathId, dialogs::kStaticClass, u"", 8, 34, 184, 8);
  w.Item(child | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, kListId,
         dialogs::kListBoxClass, u"", 8, 44, 184, 106);
  w.Item(child | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, kEditId, dialogs::kEditClass, u"", 8, 154, 184, 12);
  w.Item(child | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, dialogs::kButtonClass, u"OK", 88, 170, 50, 14);
  w.Item(child | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, dialogs::kButtonClass, u"Cancel", 142, 170, 50, 14);
  return std::move(w.bytes());
}

// Runs the dialog and returns a new ID list that the caller must free, or null on cancel. The
// display buffer, which must hold MAX_PATH characters, is written only on acceptance.
PIDLIST_ABSOLUTE Browse(Browser& b, LPWSTR displayWide, LPSTR displayAnsi)
{
  CommonDialogRequest request;
  request.kind = CommonDialogKind::Folder;
  request.owner = b.owner;
  request.title = b.title;
  request.flags = b.flags;
  request.folder = NormalisePath(win::CurrentDirectory());
  // The record and the scripted answer must be ready before RunDialog, because WM_INITDIALOG uses
  // both.
  b.record = Record(request);
  b.hasAnswer = TakeAnswer(b.answer);
  INT_PTR result = RunDialog(BuildTemplate(), b.owner, BrowserProc, reinterpret_cast<LPARAM>(&b));
  bool accepted = result == TRUE && !b.selected.empty();
  FinishRecord(b.record, accepted);
  if (!accepted)
    return nullptr;
  std::u16string name = FileNamePart(b.selected);
  // A path with no name part is shown whole.
  if (name.empty())
    name = b.selected;
  if (displayWide)
    lstrcpynW(displayWide, name.c_str(), MAX_PATH);
  if (displayAnsi) {
    std::string narrow = win::WideToMultiByte(CP_ACP, name);
    // Leaves room for the terminator, which the copy below includes.
    narrow.resize(std::min<size_t>(narrow.size(), MAX_PATH - 1));
    std::memcpy(displayAnsi, narrow.c_str(), narrow.size() + 1);
  }
  return MakeIdList(b.selected);
}

}  // namespace
}  // namespace win::user::commdlg

extern "C" PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(LPBROWSEINFOW lpbi)
{
  if (!lpbi)
    return nullptr;
  win::user::commdlg::Browser b;
  b.owner = lpbi->hwndOwner;
  b.title = lpbi->lpszTitle ? lpbi->lpszTitle : u"";
  b.flags = lpbi->ulFlags;
  b.callback = lpbi->lpfn;
  b.data = lpbi->lParam;
  return win::user::commdlg::Browse(b, lpbi->pszDisplayName, nullptr);
}

extern "C" PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderA(LPBROWSEINFOA lpbi)
{
  if (!lpbi)
    return nullptr;
  win::user::commdlg::Browser b;
  b.owner = lpbi->hwndOwner;
  b.title = lpbi->lpszTitle ? win::MultiByteToWide(CP_ACP, lpbi->lpszTitle) : u"";
  b.flags = lpbi->ulFlags;
  b.callback = lpbi->lpfn;
  b.data = lpbi->lParam;
  // Makes a failed validation reach the callback as BFFM_VALIDATEFAILEDA with narrow text.
  b.ansi = true;
  return win::user::commdlg::Browse(b, nullptr, lpbi->pszDisplayName);
}

extern "C" BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE pidl, LPWSTR pszPath)
{
  std::u16string path;
  // A path of MAX_PATH characters or more fails with an empty result rather than being cut short.
  if (!pszPath || !win::user::commdlg::PathOf(pidl, path) || path.size() >= MAX_PATH) {
    if (pszPath)
      pszPath[0] = u'\0';
    return FALSE;
  }
  lstrcpynW(pszPath, path.c_str(), MAX_PATH);
  return TRUE;
}

extern "C" BOOL WINAPI SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath)
{
  std::u16string path;
  if (!pszPath || !win::user::commdlg::PathOf(pidl, path)) {
    if (pszPath)
      pszPath[0] = '\0';
    return FALSE;
  }
  std::string narrow = win::WideToMultiByte(CP_ACP, path);
  // Measured after conversion, as one UTF-16 character may need several bytes.
  if (narrow.size() >= MAX_PATH) {
    pszPath[0] = '\0';
    return FALSE;
  }
  std::memcpy(pszPath, narrow.c_str(), narrow.size() + 1);
  return TRUE;
}

// Matches the CoTaskMemAlloc in MakeIdList.
extern "C" void WINAPI ILFree(PIDLIST_ABSOLUTE pidl) { CoTaskMemFree(pidl); }

/*
 * Paints a system icon onto an image control and runs the shell's folder dialog, whose callback
 * preselects the caller's folder.
 */
#include "ThermoControls.h"

#include "vcl/TBitmap.h"
#include "vcl/TImage.h"
#include "win/gdi.h"
#include "win/shlobj.h"
#include "win/user.h"

void DrawSystemIcon(vcl::TImage* image, LPCWSTR iconName)
{
  vcl::TBitmap* b = image->Picture()->Bitmap();
  b->SetWidth(32);
  b->SetHeight(32);
  // The icon's transparent parts leave this fill visible, so it takes the parent's colour.
  b->Canvas()->Brush()->SetColor(image->Parent() ? image->Parent()->Color() : vcl::clBtnFace);
  b->Canvas()->FillRect(vcl::TRect(0, 0, 32, 32));
  DrawIcon(b->Canvas()->Handle(), 0, 0, LoadIconW(nullptr, iconName));
  image->SetTransparent(false);
}

namespace {

int CALLBACK StartAt(HWND hwnd, UINT message, LPARAM, LPARAM data)
{
  // A selection can be set only once the dialog is initialized; TRUE marks data as a path string,
  // not an item list.
  if (message == BFFM_INITIALIZED && data != 0)
    SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

}  // namespace

bool SelectFolder(const vcl::UnicodeString& caption, vcl::UnicodeString& folder)
{
  // lParam points into this copy, which must live until the modal dialog returns.
  std::u16string start = folder.u16();
  char16_t display[MAX_PATH] = {};
  BROWSEINFOW bi{};
  bi.hwndOwner = GetActiveWindow();
  bi.pszDisplayName = display;
  bi.lpszTitle = caption.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = StartAt;
  bi.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (pidl == nullptr)
    return false;
  char16_t path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListW(pidl, path) != FALSE;
  // The shell allocated the list, so it is freed even when it yields no path.
  ILFree(pidl);
  if (ok)
    folder = vcl::UnicodeString(path);
  return ok;
}

// Dropped files: the drop handle is a movable global block laid out as
// DROPFILES followed by the UTF-16 names, each with its NUL, and one NUL
// more at the end.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/codepage.h"
#include "win/heap.h"
#include "win/shellapi.h"
#include "win/user/FileDrop.h"

namespace win::user::detail {
namespace {

// True when the screen point falls in the window's full rectangle, frame included. PtInRect leaves
// out the right and bottom edges, so adjoining windows do not both claim a border point.
bool Contains(const Window& w, POINT pt)
{
  RECT r{};
  GetWindowRect(w.handle, &r);
  return PtInRect(&r, pt) != FALSE;
}

// The deepest visible window under a screen point (geometry alone).
HWND DeepestAt(POINT pt)
{
  Guard g(WindowLock());
  HWND found = nullptr;
  // Children are kept top first, so the first match is the one the user sees at that point.
  for (HWND h : Find(Desktop())->children) {
    auto w = Find(h);
    if (w && (w->style & WS_VISIBLE) && !w->destroying && Contains(*w, pt)) {
      found = h;
      break;
    }
  }
  // Each pass goes one level down and stops when no visible child holds the point. The lock stays
  // held throughout, so a handle just found still resolves and Find(found) needs no null check.
  while (found) {
    HWND inner = nullptr;
    for (HWND h : Find(found)->children) {
      auto c = Find(h);
      if (c && (c->style & WS_VISIBLE) && !c->destroying && Contains(*c, pt)) {
        inner = h;
        break;
      }
    }
    if (!inner)
      break;
    found = inner;
  }
  return found;
}

// The names of a drop, in order.
std::vector<std::u16string> Names(HDROP drop)
{
  std::vector<std::u16string> names;
  auto* head = static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(drop)));
  if (!head)
    return names;
  SIZE_T size = GlobalSize(reinterpret_cast<HGLOBAL>(drop));
  const auto* bytes = reinterpret_cast<const uint8_t*>(head);
  // A block with narrow names (fWide zero), or with a name offset beyond its size, gives an empty
  // list.
  if (head->fWide && head->pFiles <= size) {
    const auto* p = reinterpret_cast<const char16_t*>(bytes + head->pFiles);
    const auto* end = reinterpret_cast<const char16_t*>(bytes + size);
    // An empty name ends the list: "a", NUL, "bc", NUL, NUL gives "a" and "bc". The bound against
    // end stops the scan when the block lacks its terminators.
    while (p < end && *p) {
      const char16_t* start = p;
      while (p < end && *p)
        ++p;
      names.emplace_back(start, p);
      ++p;
    }
  }
  GlobalUnlock(reinterpret_cast<HGLOBAL>(drop));
  return names;
}

}  // namespace
}  // namespace win::user::detail

using namespace win::user::detail;

namespace win::user {

// True means the message was posted and the block now belongs to the receiver, who frees it with
// DragFinish. On each false return nothing is left allocated.
bool DropFiles(POINT screen, const std::vector<std::u16string>& files)
{
  if (files.empty())
    return false;
  HWND target = DeepestAt(screen);
  // The window under the point may not take files itself, so its ancestors are asked in turn;
  // reaching the desktop means nobody does.
  while (target && !(GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
    HWND parent = GetAncestor(target, GA_PARENT);
    target = parent == GetDesktopWindow() ? nullptr : parent;
  }
  if (!target)
    return false;
  // Starts at one for the closing NUL. Names of 3 and 5 units need 1 + 4 + 6 = 11 units, 22 bytes
  // after the header.
  size_t units = 1;
  for (const auto& f : files)
    units += f.size() + 1;
  SIZE_T size = sizeof(DROPFILES) + units * sizeof(char16_t);
  // The zeroed block supplies the NULs: the copy loop writes just the characters and steps over
  // one unit after each name.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block)
    return false;
  auto* head = static_cast<DROPFILES*>(GlobalLock(block));
  head->pFiles = sizeof(DROPFILES);
  head->fWide = TRUE;
  POINT client = screen;
  ScreenToClient(target, &client);
  RECT area{};
  GetClientRect(target, &area);
  head->pt = client;
  head->fNC = PtInRect(&area, client) ? FALSE : TRUE;
  auto* names = reinterpret_cast<char16_t*>(reinterpret_cast<uint8_t*>(head) + sizeof(DROPFILES));
  for (const auto& f : files) {
    std::memcpy(names, f.data(), f.size() * sizeof(char16_t));
    names += f.size() + 1;
  }
  GlobalUnlock(block);
  // A failed post leaves the block with this function, so it is freed here.
  if (!PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

}  // namespace win::user

// Sets or clears just the style bit that DropFiles looks for; the other extended styles are
// written back as read.
extern "C" void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
  LONG_PTR ex = GetWindowLongPtrW(hWnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hWnd, GWL_EXSTYLE, fAccept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES));
}

// Index 0xFFFFFFFF asks for the number of names, a null buffer for a name's length without its
// NUL. Otherwise the name is cut to fit: cch 4 with a name of 6 units copies 3, adds the NUL and
// returns 3.
extern "C" UINT WINAPI DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch)
{
  auto names = Names(hDrop);
  if (iFile == 0xFFFFFFFFu)
    return static_cast<UINT>(names.size());
  if (iFile >= names.size())
    return 0;
  const std::u16string& name = names[iFile];
  if (!lpszFile)
    return static_cast<UINT>(name.size());
  if (cch == 0)
    return 0;
  size_t n = std::min<size_t>(name.size(), cch - 1);
  std::memcpy(lpszFile, name.data(), n * sizeof(char16_t));
  lpszFile[n] = u'\0';
  return static_cast<UINT>(n);
}

extern "C" UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
  auto names = Names(hDrop);
  if (iFile == 0xFFFFFFFFu)
    return static_cast<UINT>(names.size());
  if (iFile >= names.size())
    return 0;
  // Converted before measuring, so the lengths returned and cch count bytes of the ANSI code page,
  // not UTF-16 units.
  std::string name = win::WideToMultiByte(CP_ACP, names[iFile]);
  if (!lpszFile)
    return static_cast<UINT>(name.size());
  if (cch == 0)
    return 0;
  size_t n = std::min<size_t>(name.size(), cch - 1);
  std::memcpy(lpszFile, name.data(), n);
  lpszFile[n] = '\0';
  return static_cast<UINT>(n);
}

// The result tells whether the point lies in the client area; ppt may be null when that is enough.
extern "C" BOOL WINAPI DragQueryPoint(HDROP hDrop, LPPOINT ppt)
{
  auto* head = static_cast<const DROPFILES*>(GlobalLock(reinterpret_cast<HGLOBAL>(hDrop)));
  if (!head)
    return FALSE;
  if (ppt)
    *ppt = head->pt;
  BOOL client = head->fNC ? FALSE : TRUE;
  GlobalUnlock(reinterpret_cast<HGLOBAL>(hDrop));
  return client;
}

extern "C" void WINAPI DragFinish(HDROP hDrop) { GlobalFree(reinterpret_cast<HGLOBAL>(hDrop)); }

/*
 * Picks an icon group of a module by its position among the sorted numeric ids, and draws that
 * icon at four sizes side by side into a PNG. Both public functions take their list from
 * iconGroups, so one index means the same group in each. The module is loaded as data only.
 */
#include "IconPicture.h"

#include <algorithm>
#include <vector>

#include "standin/TopDownDib.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/rsrc.h"
#include "win/user.h"

namespace {

// A numeric id travels in the pointer itself. Groups named by text are skipped and take no index;
// TRUE keeps the enumeration going.
BOOL CALLBACK collectGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list)
{
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::vector<int>*>(list)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}

std::vector<int> iconGroups(HMODULE module)
{
  std::vector<int> ids;
  EnumResourceNamesW(module, RT_GROUP_ICON, collectGroup, reinterpret_cast<LONG_PTR>(&ids));
  // The index counts in ascending id order: for ids 20, 5 and 101, index 0 is 5 and index 1 is 20.
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// Returns 0 when the module cannot be loaded or the index is out of range.
int iconGroupId(const std::u16string& location, int index)
{
  HMODULE module = LoadLibraryExW(location.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module)
    return 0;
  const std::vector<int> ids = iconGroups(module);
  FreeLibrary(module);
  return index >= 0 && static_cast<size_t>(index) < ids.size() ? ids[static_cast<size_t>(index)] : 0;
}

bool saveIconPicture(const std::u16string& location, int index, const std::string& pngPath, std::string& error)
{
  HMODULE module = LoadLibraryExW(location.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    error = "the icon's module cannot be loaded";
    return false;
  }
  const std::vector<int> ids = iconGroups(module);
  if (index < 0 || static_cast<size_t>(index) >= ids.size()) {
    FreeLibrary(module);
    error = "the module has no icon of that index";
    return false;
  }
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(ids[static_cast<size_t>(index)]));
  if (!icon) {
    FreeLibrary(module);
    error = "the icon cannot be read";
    return false;
  }
  const int sizes[] = {192, 48, 32, 16};
  const int gap = 16;
  // The width is 16 + 208 + 64 + 48 + 32 = 368, a gap before and after each icon; the height is
  // 224.
  int width = gap;
  for (int s : sizes)
    width += s + gap;
  const int height = 192 + 2 * gap;
  HDC dc = CreateCompatibleDC(nullptr);
  const BITMAPINFO info = win::gdi::TopDownDibInfo(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, width, height};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &all, white);
  DeleteObject(white);
  int x = gap;
  for (int s : sizes) {
    // The icons share a bottom edge at 208: the one of 48 starts at 224 - 16 - 48 = 160.
    DrawIconEx(dc, x, height - gap - s, icon, s, s, 0, nullptr, DI_NORMAL);
    x += s + gap;
  }
  // The bitmap leaves the device context before it is saved and deleted, as GDI does not delete a
  // selected bitmap.
  SelectObject(dc, old);
  const bool saved = win::gdi::SaveBitmapToHost(bitmap, pngPath.c_str(), win::gdi::ImageFormat::Png) != FALSE;
  DeleteObject(bitmap);
  DeleteDC(dc);
  DestroyIcon(icon);
  FreeLibrary(module);
  if (!saved)
    error = "the picture cannot be written";
  return saved;
}

// Menus from RT_MENU templates: the MENU form (version 0: WORD flags,
// WORD id unless a pop-up, text) and the MENUEX form (version 1: DWORD
// type, state, id, WORD flags, text, DWORD-aligned; a pop-up adds its help
// id and its items). Templates are read with bounds checks: a truncated or
// malformed one loads nothing.
#include <cstdint>
#include <cstring>
#include <string>

#include "menus/MenuTable.h"
#include "win/codepage.h"

namespace win::user::menus {
namespace {

// In a MENUEX item these bits stand in a word of their own, after the id. The classic form is
// tested with MF_POPUP and MF_END instead.
constexpr uint16_t kPopupFlag = 0x01;  // MENUEX item flags
constexpr uint16_t kLastFlag = 0x80;
// Nesting depth comes from the template data, so this bounds the recursion of both readers. The
// root is depth 0 and depth 32 is still read; depth 33 fails the whole load.
constexpr int kMaxDepth = 32;

// A forward cursor over the template bytes. A read that would pass the end returns false, and the
// callers then give up the whole template, so the position after a failure does not matter.
class TemplateReader {
public:
  TemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool U16(uint16_t& v)
  {
    // With size 10, position 8 passes (10 > 10 is false) and position 9 fails. The sum cannot wrap
    // even for kUnbounded, which is half of SIZE_MAX.
    if (pos_ + 2 > size_)
      return false;
    // Built from single bytes, low one first, so the data needs no alignment: 0x34 0x12 gives
    // 0x1234.
    v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t& v)
  {
    uint16_t lo, hi;
    if (!U16(lo) || !U16(hi))
      return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
  bool Text(std::u16string& out)
  {
    out.clear();
    for (;;) {
      uint16_t c;
      if (!U16(c))
        return false;
      if (!c)
        return true;
      out += static_cast<char16_t>(c);
    }
  }
  // Rounds up relative to the template's start: 30 becomes 32, and 32 stays. It may step past the
  // end; the next read then fails.
  void Align4() { pos_ = (pos_ + 3) & ~static_cast<size_t>(3); }
  bool Skip(size_t n)
  {
    if (pos_ + n > size_)
      return false;
    pos_ += n;
    return true;
  }
  // The whole template is known only by its resource size; templates
  // passed to LoadMenuIndirect are read up to their last item.
  static constexpr size_t kUnbounded = SIZE_MAX / 2;

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends items to `menu` until one carries MF_END; each pop-up recurses and consumes its own list
// up to its own MF_END. On false, `menu` may be partly filled and its creator destroys it.
bool ReadClassic(TemplateReader& r, HMENU menu, int depth)
{
  if (depth > kMaxDepth)
    return false;
  for (;;) {
    uint16_t flags;
    if (!r.U16(flags))
      return false;
    uint16_t id = 0;
    if (!(flags & MF_POPUP) && !r.U16(id))
      return false;
    std::u16string text;
    if (!r.Text(text))
      return false;
    UINT itemFlags = flags & ~static_cast<UINT>(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      HMENU sub = CreatePopupMenu();
      // The sub-menu is filled before it is attached. If either step fails no parent owns it yet,
      // so it is destroyed here; once attached, it goes with the parent.
      if (!ReadClassic(r, sub, depth + 1) ||
          !AppendMenuW(menu, itemFlags | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
        DestroyMenu(sub);
        return false;
      }
    } else if (!(flags & MF_SEPARATOR) && id == 0 && text.empty()) {
      // MENUITEM SEPARATOR in the classic form: flags 0, id 0, no text.
      if (!AppendMenuW(menu, itemFlags | MF_SEPARATOR, 0, nullptr))
        return false;
    } else {
      if (!AppendMenuW(menu, itemFlags, id, (flags & MF_SEPARATOR) ? nullptr : text.c_str()))
        return false;
    }
    // Tested after the append, since the flag sits on the last item itself. For a pop-up, `flags`
    // still holds its own word, not that of its children.
    if (flags & MF_END)
      return true;
  }
}

bool ReadExtended(TemplateReader& r, HMENU menu, int depth)
{
  if (depth > kMaxDepth)
    return false;
  for (;;) {
    // Texts vary in length, so each item is realigned. An item at 8 with the text "Cut" takes 14
    // fixed bytes and 8 of text, ends at 30, and the next starts at 32.
    r.Align4();
    uint32_t type, state, id;
    uint16_t flags;
    std::u16string text;
    if (!r.U32(type) || !r.U32(state) || !r.U32(id) || !r.U16(flags) || !r.Text(text))
      return false;
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    mii.fType = type;
    mii.fState = state;
    mii.wID = id;
    mii.dwTypeData = (type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) ? nullptr : text.data();
    HMENU sub = nullptr;
    if (flags & kPopupFlag) {
      r.Align4();
      uint32_t helpId;
      if (!r.U32(helpId))
        return false;
      sub = CreatePopupMenu();
      if (!ReadExtended(r, sub, depth + 1)) {
        DestroyMenu(sub);
        return false;
      }
      mii.fMask |= MIIM_SUBMENU;
      mii.hSubMenu = sub;
    }
    // Position -1 appends at the end, which keeps the template's order.
    if (!InsertMenuItemW(menu, static_cast<UINT>(-1), TRUE, &mii)) {
      if (sub)
        DestroyMenu(sub);
      return false;
    }
    if (flags & kLastFlag)
      return true;
  }
}

HMENU FromTemplate(const void* data, size_t size)
{
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  TemplateReader r(static_cast<const uint8_t*>(data), size);
  uint16_t version, offset;
  if (!r.U16(version) || !r.U16(offset)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  bool ok = false;
  if (version == 0) {
    // The offset counts from the end of the two header words, where the reader now stands. A
    // version other than 0 or 1 leaves `ok` false.
    ok = r.Skip(offset) && ReadClassic(r, menu, 0);
  } else if (version == 1) {
    ok = r.Skip(offset) && ReadExtended(r, menu, 0);
  }
  if (!ok) {
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  return menu;
}

}  // namespace
}  // namespace win::user::menus

extern "C" {

HMENU WINAPI LoadMenuIndirectW(const MENUTEMPLATEW* lpMenuTemplate)
{
  return win::user::menus::FromTemplate(lpMenuTemplate, win::user::menus::TemplateReader::kUnbounded);
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName)
{
  HRSRC info = FindResourceW(hInstance, lpMenuName, RT_MENU);
  if (!info)
    return nullptr;
  HGLOBAL loaded = LoadResource(hInstance, info);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data)
    return nullptr;
  return win::user::menus::FromTemplate(data, SizeofResource(hInstance, info));
}

HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName)
{
  // A numeric resource id travels in the pointer value itself, so it is passed on unchanged;
  // converting it as a string would read from a bogus address.
  if (IS_INTRESOURCE(lpMenuName))
    return LoadMenuW(hInstance, reinterpret_cast<LPCWSTR>(lpMenuName));
  if (!lpMenuName)
    return nullptr;
  return LoadMenuW(hInstance, win::MultiByteToWide(CP_ACP, lpMenuName).c_str());
}

}  // extern "C"

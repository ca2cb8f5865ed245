// Extended dialog templates written field by field, for the dialogs this
// window system builds itself (message boxes, common dialogs).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/userctl.h"

namespace win::user::dialogs {

// Class ordinals of the system classes in a template.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kListBoxClass = 0x0083;
constexpr WORD kScrollBarClass = 0x0084;
constexpr WORD kComboBoxClass = 0x0085;

class TemplateWriter {
public:
  void U16(uint16_t v)
  {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v)
  {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Wide(const std::u16string& s)
  {
    for (char16_t c : s)
      U16(c);
    U16(0);
  }
  void Align4()
  {
    while (bytes_.size() % 4)
      bytes_.push_back(0);
  }
  // The header with an 8-point "MS Shell Dlg" font; size in dialog units.
  void Header(DWORD style, DWORD exStyle, WORD count, const std::u16string& caption, short cx = 0, short cy = 0)
  {
    U16(1);
    U16(0xFFFF);
    U32(0);
    U32(exStyle);
    U32(style | DS_SETFONT);
    U16(count);
    U16(0);
    U16(0);
    U16(static_cast<uint16_t>(cx));
    U16(static_cast<uint16_t>(cy));
    U16(0);  // no menu
    U16(0);  // the dialog class
    Wide(caption);
    U16(8);
    U16(FW_NORMAL);
    bytes_.push_back(0);
    bytes_.push_back(DEFAULT_CHARSET);
    Wide(u"MS Shell Dlg");
  }
  void Item(DWORD style, DWORD id, WORD classOrdinal, const std::u16string& title, short x = 0, short y = 0,
            short cx = 0, short cy = 0)
  {
    ++items_;
    Align4();
    U32(0);  // help id
    U32(0);  // ex style
    U32(style);
    U16(static_cast<uint16_t>(x));
    U16(static_cast<uint16_t>(y));
    U16(static_cast<uint16_t>(cx));
    U16(static_cast<uint16_t>(cy));
    U32(id);
    U16(0xFFFF);
    U16(classOrdinal);
    Wide(title);
    U16(0);
  }
  // Sets the header's item count to the items written, for templates whose
  // items depend on what is shown.
  void CountItems()
  {
    bytes_[kCountOffset] = static_cast<uint8_t>(items_);
    bytes_[kCountOffset + 1] = static_cast<uint8_t>(items_ >> 8);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }
  LPCDLGTEMPLATEW Template() const { return reinterpret_cast<LPCDLGTEMPLATEW>(bytes_.data()); }

private:
  static constexpr size_t kCountOffset = 16;  // after version, signature, help id, ex style and style
  std::vector<uint8_t> bytes_;
  uint16_t items_ = 0;
};

}  // namespace win::user::dialogs

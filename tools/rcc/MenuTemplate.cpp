/*
 * Writes a menu depth first: an eight-byte header, then each item, with a popup's children
 * directly after it and ahead of its next sibling. Nesting is told only by the flags of each item.
 */
#include "MenuTemplate.h"

#include "ByteWriter.h"

namespace rcc {
namespace {

constexpr uint16_t kPopup = 0x01;
constexpr uint16_t kLastItem = 0x80;

void WriteItems(ByteWriter& w, const std::vector<MenuItem>& items)
{
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& item = items[i];
    w.Align(4);
    w.U32(item.type);
    w.U32(item.state);
    w.U32(item.id);
    // The last item of each level is marked, since no count is stored: a popup that ends its level
    // gets 0x81.
    uint16_t info = (item.isPopup ? kPopup : 0) | (i + 1 == items.size() ? kLastItem : 0);
    w.U16(info);
    w.WideZ(item.text);
    if (item.isPopup) {
      // The text can end at any even offset, so the help id needs its own alignment.
      w.Align(4);
      w.U32(item.helpId);
      WriteItems(w, item.children);
    }
  }
}

}  // namespace

std::vector<uint8_t> MenuTemplate::Serialize() const
{
  ByteWriter w;
  w.U16(1);  // wVersion
  w.U16(4);  // wOffset: items begin 4 bytes after this field
  w.U32(helpId);
  WriteItems(w, items);
  return w.Take();
}

}  // namespace rcc

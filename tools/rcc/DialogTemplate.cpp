#include "DialogTemplate.h"

#include "ByteWriter.h"

namespace rcc {
namespace {

constexpr uint32_t kDsSetFont = 0x40;

void WriteSzOrOrd(ByteWriter& w, const SzOrOrd& s)
{
  switch (s.kind) {
  case SzOrOrd::Kind::None:
    w.U16(0);
    break;
  case SzOrOrd::Kind::Ordinal:
    w.U16(0xFFFF);
    w.U16(s.ordinal);
    break;
  case SzOrOrd::Kind::String:
    w.WideZ(s.text);
    break;
  }
}

}  // namespace

std::vector<uint8_t> DialogTemplate::Serialize() const
{
  ByteWriter w;
  w.U16(1);       // dlgVer
  w.U16(0xFFFF);  // signature of the extended form
  w.U32(helpId);
  w.U32(exStyle);
  w.U32(style);
  w.U16(static_cast<uint16_t>(controls.size()));
  w.I16(x);
  w.I16(y);
  w.I16(cx);
  w.I16(cy);
  WriteSzOrOrd(w, menu);
  WriteSzOrOrd(w, windowClass);
  w.WideZ(caption);
  if (style & kDsSetFont) {
    w.U16(pointSize);
    w.U16(weight);
    w.U8(italic);
    w.U8(charset);
    w.WideZ(typeface);
  }
  for (const DialogControl& c : controls) {
    w.Align(4);
    w.U32(c.helpId);
    w.U32(c.exStyle);
    w.U32(c.style);
    w.I16(c.x);
    w.I16(c.y);
    w.I16(c.cx);
    w.I16(c.cy);
    w.U32(c.id);
    WriteSzOrOrd(w, c.windowClass);
    WriteSzOrOrd(w, c.title);
    w.U16(0);  // no creation data
  }
  return w.Take();
}

}  // namespace rcc

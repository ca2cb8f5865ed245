#include "DialogTemplate.h"

#include "standin/DialogTemplateLayout.h"

namespace rcc {
namespace {

namespace layout = win::dialog_template;
using layout::Role;
using layout::Value;

Value NameOrOrdinal(const SzOrOrd& s)
{
  switch (s.kind) {
  case SzOrOrd::Kind::Ordinal:
    return Value::Ordinal(s.ordinal);
  case SzOrOrd::Kind::String:
    return Value::Text(s.text);
  case SzOrOrd::Kind::None:
    break;
  }
  return Value{};
}

// A coordinate as its 16 bits.
uint32_t Bits(int16_t v) { return static_cast<uint16_t>(v); }

Value HeaderValue(const DialogTemplate& d, Role role)
{
  switch (role) {
  case Role::Version:
    return Value::Number(layout::kExtendedVersion);
  case Role::Signature:
    return Value::Number(layout::kExtendedSignature);
  case Role::HelpId:
    return Value::Number(d.helpId);
  case Role::ExStyle:
    return Value::Number(d.exStyle);
  case Role::Style:
    return Value::Number(d.style);
  case Role::ItemCount:
    return Value::Number(static_cast<uint16_t>(d.controls.size()));
  case Role::X:
    return Value::Number(Bits(d.x));
  case Role::Y:
    return Value::Number(Bits(d.y));
  case Role::Cx:
    return Value::Number(Bits(d.cx));
  case Role::Cy:
    return Value::Number(Bits(d.cy));
  case Role::Menu:
    return NameOrOrdinal(d.menu);
  case Role::WindowClass:
    return NameOrOrdinal(d.windowClass);
  case Role::Title:
    return Value::Text(d.caption);
  case Role::PointSize:
    return Value::Number(d.pointSize);
  case Role::Weight:
    return Value::Number(d.weight);
  case Role::Italic:
    return Value::Number(d.italic);
  case Role::Charset:
    return Value::Number(d.charset);
  case Role::Typeface:
    return Value::Text(d.typeface);
  case Role::Id:
  case Role::ExtraCount:
    break;
  }
  return Value{};
}

Value ControlValue(const DialogControl& c, Role role)
{
  switch (role) {
  case Role::HelpId:
    return Value::Number(c.helpId);
  case Role::ExStyle:
    return Value::Number(c.exStyle);
  case Role::Style:
    return Value::Number(c.style);
  case Role::X:
    return Value::Number(Bits(c.x));
  case Role::Y:
    return Value::Number(Bits(c.y));
  case Role::Cx:
    return Value::Number(Bits(c.cx));
  case Role::Cy:
    return Value::Number(Bits(c.cy));
  case Role::Id:
    return Value::Number(c.id);
  case Role::WindowClass:
    return NameOrOrdinal(c.windowClass);
  case Role::Title:
    return NameOrOrdinal(c.title);
  default:
    break;
  }
  return Value{};  // no creation data
}

}  // namespace

std::vector<uint8_t> DialogTemplate::Serialize() const
{
  std::vector<uint8_t> out;
  layout::WriteFields(
      layout::kExtended.header, [this](Role r) { return HeaderValue(*this, r); }, out);
  if (style & layout::kFontStyle)
    layout::WriteFields(
        layout::kExtended.font, [this](Role r) { return HeaderValue(*this, r); }, out);
  for (const DialogControl& c : controls) {
    layout::AlignItem(out);
    layout::WriteFields(
        layout::kExtended.item, [&c](Role r) { return ControlValue(c, r); }, out);
  }
  return out;
}

}  // namespace rcc

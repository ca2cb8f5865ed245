/*
 * Turns a parsed dialog into bytes by walking the field lists of the layout header instead of
 * naming the field order here. Serialize runs the header list, then the font list if the style
 * asks for it, then the item list once per control, and each time passes a callback that answers a
 * role with a value. PlaceValue answers the roles that a dialog and a control share; HeaderValue
 * and ControlValue try it first and then handle their own.
 */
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
  // A field that was not given becomes a default Value, neither ordinal nor text.
  return Value{};
}

// A coordinate as its 16 bits.
uint32_t Bits(int16_t v) { return static_cast<uint16_t>(v); }

// The fields a dialog and each of its controls have: false for another role.
template <typename T>
bool PlaceValue(const T& t, Role role, Value& v)
{
  switch (role) {
  case Role::HelpId:
    v = Value::Number(t.helpId);
    return true;
  case Role::ExStyle:
    v = Value::Number(t.exStyle);
    return true;
  case Role::Style:
    v = Value::Number(t.style);
    return true;
  case Role::X:
    // Bits stops a negative coordinate from sign-extending: -1 is passed on as 0x0000FFFF, not
    // 0xFFFFFFFF.
    v = Value::Number(Bits(t.x));
    return true;
  case Role::Y:
    v = Value::Number(Bits(t.y));
    return true;
  case Role::Cx:
    v = Value::Number(Bits(t.cx));
    return true;
  case Role::Cy:
    v = Value::Number(Bits(t.cy));
    return true;
  default:
    return false;
  }
}

Value HeaderValue(const DialogTemplate& d, Role role)
{
  Value v;
  if (PlaceValue(d, role, v))
    return v;
  switch (role) {
  case Role::Version:
    return Value::Number(layout::kExtendedVersion);
  case Role::Signature:
    return Value::Number(layout::kExtendedSignature);
  case Role::ItemCount:
    // The count field has 16 bits. The parser refuses more than 0xFFFF controls before it
    // serializes, so the cast loses nothing there.
    return Value::Number(static_cast<uint16_t>(d.controls.size()));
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
  default:
    return v;
  }
}

Value ControlValue(const DialogControl& c, Role role)
{
  Value v;
  if (PlaceValue(c, role, v))
    return v;
  switch (role) {
  case Role::Id:
    return Value::Number(c.id);
  case Role::WindowClass:
    return NameOrOrdinal(c.windowClass);
  case Role::Title:
    return NameOrOrdinal(c.title);
  default:
    return v;  // no creation data
  }
}

}  // namespace

std::vector<uint8_t> DialogTemplate::Serialize() const
{
  std::vector<uint8_t> out;
  layout::WriteFields(
      layout::kExtended.header, [this](Role r) { return HeaderValue(*this, r); }, out);
  // The style bit decides, not hasFont; the parser sets the bit whenever it has read a FONT
  // statement.
  if (style & layout::kFontStyle)
    layout::WriteFields(
        layout::kExtended.font, [this](Role r) { return HeaderValue(*this, r); }, out);
  for (const DialogControl& c : controls) {
    // Alignment comes before each item, so no padding follows the last one.
    layout::AlignItem(out);
    layout::WriteFields(
        layout::kExtended.item, [&c](Role r) { return ControlValue(c, r); }, out);
  }
  return out;
}

}  // namespace rcc

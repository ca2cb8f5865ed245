/*
 * Turns the raw bytes of a dialog template into a DialogTemplateData by walking the field lists in
 * `layout`, so the same code serves the extended and the classic form. ReadDialogTemplate probes
 * the first two fields to choose the form, then starts a second reader at the first byte, which
 * passes each field and its role to TakeHeader or TakeItem. The order matters: the header's style
 * decides whether a font block is read, and its item count sets how many items follow.
 */
#include "dialogs/DialogTemplateReader.h"

#include "standin/DialogTemplateLayout.h"

namespace win::user::dialogs {
namespace {

namespace layout = win::dialog_template;
using layout::Role;
using layout::Value;

NameOrOrdinal NameOrOrd(const Value& v)
{
  NameOrOrdinal n;
  if (v.ordinal)
    n.ordinal = static_cast<WORD>(v.number);
  else
    n.name = v.text;
  return n;
}

// Keeps the low 16 bits and reads them as signed, so 0xFFF6 becomes -10.
int16_t Coordinate(const Value& v) { return static_cast<int16_t>(static_cast<uint16_t>(v.number)); }

// The fields a dialog and each of its controls have: false for another role.
template <typename T>
bool TakePlace(T& t, Role role, const Value& v)
{
  switch (role) {
  case Role::HelpId:
    t.helpId = v.number;
    return true;
  case Role::ExStyle:
    t.exStyle = v.number;
    return true;
  case Role::Style:
    t.style = v.number;
    return true;
  case Role::X:
    t.x = Coordinate(v);
    return true;
  case Role::Y:
    t.y = Coordinate(v);
    return true;
  case Role::Cx:
    t.cx = Coordinate(v);
    return true;
  case Role::Cy:
    t.cy = Coordinate(v);
    return true;
  default:
    return false;
  }
}

// A header or font field into the template.
void TakeHeader(DialogTemplateData& out, WORD& count, Role role, const Value& v)
{
  if (TakePlace(out, role, v))
    return;
  switch (role) {
  case Role::ItemCount:
    count = static_cast<WORD>(v.number);
    break;
  case Role::Menu:
    out.menu = NameOrOrd(v);
    break;
  case Role::WindowClass:
    out.windowClass = NameOrOrd(v);
    break;
  case Role::Title:
    out.caption = v.text;
    break;
  case Role::PointSize:
    // A point size marks the font as present; weight and charset keep their defaults from
    // DialogTemplateData if the form's font list has no such fields.
    out.hasFont = true;
    out.pointSize = static_cast<WORD>(v.number);
    break;
  case Role::Weight:
    out.weight = static_cast<WORD>(v.number);
    break;
  case Role::Italic:
    out.italic = static_cast<BYTE>(v.number);
    break;
  case Role::Charset:
    out.charset = static_cast<BYTE>(v.number);
    break;
  case Role::Typeface:
    out.typeface = v.text;
    break;
  default:
    break;  // version and signature, already checked
  }
}

// A control's field into its item; the creation data's size into `extra`.
void TakeItem(DialogItem& item, size_t& extra, Role role, const Value& v)
{
  if (TakePlace(item, role, v))
    return;
  switch (role) {
  case Role::Id:
    item.id = v.number;
    break;
  case Role::WindowClass:
    item.windowClass = NameOrOrd(v);
    break;
  case Role::Title:
    item.title = NameOrOrd(v);
    break;
  case Role::ExtraCount:
    extra = v.number;
    break;
  default:
    break;
  }
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplateData& out)
{
  if (!data)
    return false;
  // Drops what an earlier call left in `out`. A later failure still leaves the fields read up to
  // that point, so the contents count only when the result is true.
  out = DialogTemplateData{};
  layout::FieldReader probe(data, size);
  uint32_t version = 0, signature = 0;
  // The extended form starts with its version and signature.
  const auto start = layout::kExtended.header.first(2);
  if (!probe.Read(start, [&](Role r, const Value& v) { (r == Role::Version ? version : signature) = v.number; }))
    return false;
  out.extended = version == layout::kExtendedVersion && signature == layout::kExtendedSignature;
  const layout::Form& form = out.extended ? layout::kExtended : layout::kClassic;
  // The probe has already consumed two fields, and in the classic form those bytes are ordinary
  // header fields, so reading restarts at the beginning.
  layout::FieldReader r(data, size);
  WORD count = 0;
  auto takeHeader = [&](Role role, const Value& v) { TakeHeader(out, count, role, v); };
  if (!r.Read(form.header, takeHeader))
    return false;
  // Without the font bit the items come right after the header, so reading a font here would
  // consume part of the first item.
  if ((out.style & layout::kFontStyle) && !r.Read(form.font, takeHeader))
    return false;
  out.items.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    DialogItem item;
    size_t extra = 0;
    if (!r.AlignItem() || !r.Read(form.item, [&](Role role, const Value& v) { TakeItem(item, extra, role, v); }))
      return false;
    // The classic form counts the size word itself.
    const size_t n = out.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (n && !r.Bytes(n, item.creationData))
      return false;
    out.items.push_back(std::move(item));
  }
  return true;
}

const char16_t* PredefinedClassName(WORD ordinal)
{
  static constexpr struct {
    WORD ordinal;
    const char16_t* name;
  } kClasses[] = {
      {0x0080, u"Button"},  {0x0081, u"Edit"},      {0x0082, u"Static"},
      {0x0083, u"ListBox"}, {0x0084, u"ScrollBar"}, {0x0085, u"ComboBox"},
  };
  for (const auto& row : kClasses)
    if (row.ordinal == ordinal)
      return row.name;
  return nullptr;
}

}  // namespace win::user::dialogs

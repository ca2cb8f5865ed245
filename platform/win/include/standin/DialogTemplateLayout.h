// The binary dialog template as modules carry it, field by field: the
// extended form (DLGTEMPLATEEX, its font when the style has DS_SETFONT, then
// one DLGITEMTEMPLATEEX per control, each on a 4-byte boundary) and the
// classic form (DLGTEMPLATE, DLGITEMTEMPLATE). The resource compiler writes
// the extended form and the dialog manager reads both from these tables, so
// the two sides cannot differ in a field's place or width. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win::dialog_template {

// What a field holds; each side maps it to its own member.
enum class Role : uint8_t {
  Version,
  Signature,
  HelpId,
  ExStyle,
  Style,
  ItemCount,
  X,
  Y,
  Cx,
  Cy,
  Id,
  Menu,
  WindowClass,
  Title,
  PointSize,
  Weight,
  Italic,
  Charset,
  Typeface,
  // The size of the creation data that follows a control's fields.
  ExtraCount,
};

// How a field is stored: a number of 1, 2 or 4 bytes; a name-or-ordinal (a
// 0 word for none, 0xFFFF and an ordinal word, or a NUL-ended UTF-16 name);
// a NUL-ended UTF-16 text.
enum class Storage : uint8_t { Byte, Word, Dword, NameOrOrdinal, Text };

struct Field {
  Role role;
  Storage storage;
};

inline constexpr uint16_t kExtendedVersion = 1;
inline constexpr uint16_t kExtendedSignature = 0xFFFF;
// DS_SETFONT: the header is followed by the font fields.
inline constexpr uint32_t kFontStyle = 0x40;
inline constexpr size_t kItemAlignment = 4;

inline constexpr Field kExtendedHeader[] = {
    {Role::Version, Storage::Word},
    {Role::Signature, Storage::Word},
    {Role::HelpId, Storage::Dword},
    {Role::ExStyle, Storage::Dword},
    {Role::Style, Storage::Dword},
    {Role::ItemCount, Storage::Word},
    {Role::X, Storage::Word},
    {Role::Y, Storage::Word},
    {Role::Cx, Storage::Word},
    {Role::Cy, Storage::Word},
    {Role::Menu, Storage::NameOrOrdinal},
    {Role::WindowClass, Storage::NameOrOrdinal},
    {Role::Title, Storage::Text},
};
inline constexpr Field kExtendedFont[] = {
    {Role::PointSize, Storage::Word}, {Role::Weight, Storage::Word},   {Role::Italic, Storage::Byte},
    {Role::Charset, Storage::Byte},   {Role::Typeface, Storage::Text},
};
inline constexpr Field kExtendedItem[] = {
    {Role::HelpId, Storage::Dword},
    {Role::ExStyle, Storage::Dword},
    {Role::Style, Storage::Dword},
    {Role::X, Storage::Word},
    {Role::Y, Storage::Word},
    {Role::Cx, Storage::Word},
    {Role::Cy, Storage::Word},
    {Role::Id, Storage::Dword},
    {Role::WindowClass, Storage::NameOrOrdinal},
    {Role::Title, Storage::NameOrOrdinal},
    {Role::ExtraCount, Storage::Word},
};

// The classic form: no version, help ids, weight, italic or charset; a
// control's id is a word and its creation data size counts the size word.
inline constexpr Field kClassicHeader[] = {
    {Role::Style, Storage::Dword},
    {Role::ExStyle, Storage::Dword},
    {Role::ItemCount, Storage::Word},
    {Role::X, Storage::Word},
    {Role::Y, Storage::Word},
    {Role::Cx, Storage::Word},
    {Role::Cy, Storage::Word},
    {Role::Menu, Storage::NameOrOrdinal},
    {Role::WindowClass, Storage::NameOrOrdinal},
    {Role::Title, Storage::Text},
};
inline constexpr Field kClassicFont[] = {{Role::PointSize, Storage::Word}, {Role::Typeface, Storage::Text}};
inline constexpr Field kClassicItem[] = {
    {Role::Style, Storage::Dword},
    {Role::ExStyle, Storage::Dword},
    {Role::X, Storage::Word},
    {Role::Y, Storage::Word},
    {Role::Cx, Storage::Word},
    {Role::Cy, Storage::Word},
    {Role::Id, Storage::Word},
    {Role::WindowClass, Storage::NameOrOrdinal},
    {Role::Title, Storage::NameOrOrdinal},
    {Role::ExtraCount, Storage::Word},
};

// The three tables of one form.
struct Form {
  std::span<const Field> header;
  std::span<const Field> font;
  std::span<const Field> item;
};
inline constexpr Form kExtended{kExtendedHeader, kExtendedFont, kExtendedItem};
inline constexpr Form kClassic{kClassicHeader, kClassicFont, kClassicItem};

// One field's value: a number (a word field's signed coordinates as their
// 16 bits), a name-or-ordinal's ordinal when `ordinal`, else the text.
struct Value {
  uint32_t number = 0;
  bool ordinal = false;
  std::u16string text;

  static Value Number(uint32_t n) { return Value{n, false, {}}; }
  static Value Ordinal(uint16_t n) { return Value{n, true, {}}; }
  static Value Text(std::u16string t) { return Value{0, false, std::move(t)}; }
};

// Appends the fields in table order, asking `valueOf(role)` for each value.
template <typename ValueOf>
void WriteFields(std::span<const Field> fields, ValueOf&& valueOf, std::vector<uint8_t>& out)
{
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto putText = [&](const std::u16string& text) {
    for (char16_t c : text)
      put(c, 2);
    put(0, 2);
  };
  for (const Field& field : fields) {
    const Value v = valueOf(field.role);
    switch (field.storage) {
    case Storage::Byte:
      put(v.number, 1);
      break;
    case Storage::Word:
      put(v.number, 2);
      break;
    case Storage::Dword:
      put(v.number, 4);
      break;
    case Storage::NameOrOrdinal:
      if (v.ordinal) {
        put(0xFFFF, 2);
        put(v.number, 2);
      } else {
        putText(v.text);  // an empty name is the 0 word of "none"
      }
      break;
    case Storage::Text:
      putText(v.text);
      break;
    }
  }
}

// Pads to the next control's boundary.
inline void AlignItem(std::vector<uint8_t>& out)
{
  while (out.size() % kItemAlignment)
    out.push_back(0);
}

// Bytes read from the front, never past their end.
class FieldReader {
public:
  // `size` SIZE_MAX when the caller does not know it (a template in memory).
  FieldReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

  bool ok() const { return ok_; }

  // Calls `take(role, value)` for each field in table order; false when the
  // data ends first.
  template <typename Take>
  bool Read(std::span<const Field> fields, Take&& take)
  {
    for (const Field& field : fields) {
      Value v;
      switch (field.storage) {
      case Storage::Byte:
        v.number = Number(1);
        break;
      case Storage::Word:
        v.number = Number(2);
        break;
      case Storage::Dword:
        v.number = Number(4);
        break;
      case Storage::NameOrOrdinal: {
        const uint32_t first = Number(2);
        if (first == 0xFFFF) {
          v.ordinal = true;
          v.number = Number(2);
        } else if (first != 0) {
          v.text.push_back(static_cast<char16_t>(first));
          v.text += TextZ();
        }
        break;
      }
      case Storage::Text:
        v.text = TextZ();
        break;
      }
      if (!ok_)
        return false;
      take(field.role, v);
    }
    return true;
  }

  // Moves to the next control's boundary; false past the end.
  bool AlignItem()
  {
    const size_t next = (off_ + kItemAlignment - 1) & ~(kItemAlignment - 1);
    if (!ok_ || next > size_)
      return ok_ = false;
    off_ = next;
    return true;
  }

  // The next n bytes.
  bool Bytes(size_t n, std::vector<uint8_t>& out)
  {
    if (!Need(n))
      return false;
    out.assign(p_ + off_, p_ + off_ + n);
    off_ += n;
    return true;
  }

private:
  bool Need(size_t n)
  {
    if (!ok_ || off_ > size_ || n > size_ - off_)
      ok_ = false;
    return ok_;
  }
  uint32_t Number(int bytes)
  {
    if (!Need(static_cast<size_t>(bytes)))
      return 0;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<uint32_t>(p_[off_ + i]) << (8 * i);
    off_ += static_cast<size_t>(bytes);
    return v;
  }
  std::u16string TextZ()
  {
    std::u16string s;
    for (;;) {
      const uint32_t c = Number(2);
      if (!ok_ || c == 0)
        return s;
      s.push_back(static_cast<char16_t>(c));
    }
  }

  const uint8_t* p_;
  size_t size_;
  size_t off_ = 0;
  bool ok_ = true;
};

}  // namespace win::dialog_template

#include "dialogs/DialogTemplateReader.h"

namespace win::user::dialogs {
namespace {

// Little-endian reads that never pass the end of the data.
class Reader {
public:
  Reader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

  bool ok() const { return ok_; }
  size_t offset() const { return off_; }

  uint8_t U8()
  {
    if (!Need(1))
      return 0;
    return p_[off_++];
  }
  uint16_t U16()
  {
    if (!Need(2))
      return 0;
    uint16_t v = static_cast<uint16_t>(p_[off_] | (p_[off_ + 1] << 8));
    off_ += 2;
    return v;
  }
  uint32_t U32()
  {
    uint32_t lo = U16();
    uint32_t hi = U16();
    return lo | (hi << 16);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }

  std::u16string WideZ()
  {
    std::u16string s;
    for (;;) {
      uint16_t c = U16();
      if (!ok_ || c == 0)
        break;
      s.push_back(static_cast<char16_t>(c));
    }
    return s;
  }
  NameOrOrdinal NameOrOrd()
  {
    NameOrOrdinal v;
    uint16_t first = U16();
    if (!ok_ || first == 0)
      return v;
    if (first == 0xFFFF) {
      v.ordinal = U16();
      return v;
    }
    v.name.push_back(static_cast<char16_t>(first));
    v.name += WideZ();
    return v;
  }
  void Align4()
  {
    size_t next = (off_ + 3) & ~static_cast<size_t>(3);
    if (next > size_) {
      ok_ = false;
      return;
    }
    off_ = next;
  }
  void Bytes(size_t n, std::vector<BYTE>& out)
  {
    if (!Need(n))
      return;
    out.assign(p_ + off_, p_ + off_ + n);
    off_ += n;
  }

private:
  bool Need(size_t n)
  {
    if (!ok_ || n > size_ - off_ || off_ > size_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  const uint8_t* p_;
  size_t size_;
  size_t off_ = 0;
  bool ok_ = true;
};

void ReadCreationData(Reader& r, DialogItem& item, bool extended)
{
  uint16_t extra = r.U16();
  if (!r.ok() || extra == 0)
    return;
  // The classic form counts the size word itself.
  size_t n = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
  r.Bytes(n, item.creationData);
}

}  // namespace

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplateData& out)
{
  if (!data)
    return false;
  Reader r(data, size);
  out = DialogTemplateData{};
  uint16_t first = r.U16();
  uint16_t second = r.U16();
  if (!r.ok())
    return false;
  WORD count = 0;
  if (first == 1 && second == 0xFFFF) {
    out.extended = true;
    out.helpId = r.U32();
    out.exStyle = r.U32();
    out.style = r.U32();
  } else {
    out.style = static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16);
    out.exStyle = r.U32();
  }
  count = r.U16();
  out.x = r.I16();
  out.y = r.I16();
  out.cx = r.I16();
  out.cy = r.I16();
  out.menu = r.NameOrOrd();
  out.windowClass = r.NameOrOrd();
  out.caption = r.WideZ();
  if (out.style & DS_SETFONT) {
    out.hasFont = true;
    out.pointSize = r.U16();
    if (out.extended) {
      out.weight = r.U16();
      out.italic = r.U8();
      out.charset = r.U8();
    }
    out.typeface = r.WideZ();
  }
  if (!r.ok())
    return false;
  out.items.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    r.Align4();
    DialogItem item;
    if (out.extended) {
      item.helpId = r.U32();
      item.exStyle = r.U32();
      item.style = r.U32();
    } else {
      item.style = r.U32();
      item.exStyle = r.U32();
    }
    item.x = r.I16();
    item.y = r.I16();
    item.cx = r.I16();
    item.cy = r.I16();
    item.id = out.extended ? r.U32() : r.U16();
    item.windowClass = r.NameOrOrd();
    item.title = r.NameOrOrd();
    ReadCreationData(r, item, out.extended);
    if (!r.ok())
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

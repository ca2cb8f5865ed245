/*
 * Converts between ShellLinkData and the bytes of a link file. EncodeShellLink appends header,
 * link information, texts and end block through a Writer; DecodeShellLink walks the same sequence
 * with a Reader, moving one offset from part to part. The flags in the header alone tell which
 * parts are present, so both sides must treat flags and parts in the same order. Writing produces
 * UTF-16 texts, while reading also takes texts in the ANSI code page and steps over a target ID
 * list.
 */
#include "ShellLinkFile.h"

#include <algorithm>

#include "win/codepage.h"

namespace win::com::detail {
namespace {

// Both the value of the file's first field and the offset at which the optional parts begin.
constexpr uint32_t kHeaderSize = 0x4C;
// CLSID_ShellLink as stored (its fields little-endian).
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// LinkFlags
constexpr uint32_t kHasTargetIdList = 0x01;
constexpr uint32_t kHasLinkInfo = 0x02;
constexpr uint32_t kHasName = 0x04;
constexpr uint32_t kHasRelativePath = 0x08;
constexpr uint32_t kHasWorkingDir = 0x10;
constexpr uint32_t kHasArguments = 0x20;
constexpr uint32_t kHasIconLocation = 0x40;
constexpr uint32_t kIsUnicode = 0x80;

constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
// Nine 32-bit fields. The shorter header has seven (0x1C) and lacks the two offsets of the Unicode
// texts.
constexpr uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr uint32_t kDriveFixed = 3;

class Writer {
public:
  // Writes the low byte first whatever the host's byte order.
  void U16(uint16_t v) { bytes.push_back(static_cast<uint8_t>(v)), bytes.push_back(static_cast<uint8_t>(v >> 8)); }
  void U32(uint32_t v)
  {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Raw(const void* data, size_t n)
  {
    auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  // Overwrites four bytes already written, for a size known only later; it never lengthens the
  // data.
  void PutU32(size_t at, uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  std::vector<uint8_t> bytes;
};

// Keeps a reference, so the bytes must outlive the Reader. A number that would reach past the end
// gives false and leaves the output as it was, which lets callers keep their defaults.
class Reader {
public:
  explicit Reader(const std::vector<uint8_t>& b) : bytes_(b) {}
  bool U16(size_t at, uint16_t& v) const
  {
    if (at + 2 > bytes_.size())
      return false;
    v = static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    return true;
  }
  bool U32(size_t at, uint32_t& v) const
  {
    uint16_t lo = 0, hi = 0;
    if (!U16(at, lo) || !U16(at + 2, hi))
      return false;
    v = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  // A NUL-terminated text that ends before `end`.
  bool Narrow(size_t at, size_t end, std::string& text) const
  {
    text.clear();
    for (size_t i = at; i < end && i < bytes_.size(); ++i) {
      if (bytes_[i] == 0)
        return true;
      text += static_cast<char>(bytes_[i]);
    }
    return false;
  }
  bool Wide(size_t at, size_t end, std::u16string& text) const
  {
    text.clear();
    // Needs both bytes of a unit before `end`, so an odd byte left over is not read. Running out
    // without a NUL gives false.
    for (size_t i = at; i + 1 < end && i + 1 < bytes_.size(); i += 2) {
      char16_t c = static_cast<char16_t>(bytes_[i] | bytes_[i + 1] << 8);
      if (c == 0)
        return true;
      text += c;
    }
    return false;
  }
  size_t Size() const { return bytes_.size(); }

private:
  const std::vector<uint8_t>& bytes_;
};

// Offsets count from the start of this block and are worked out before anything is written, so the
// writes below must keep exactly this order. For "C:\a", 4 ANSI bytes, the volume is at 36, the
// base path at 53, its suffix at 58, the Unicode path at 59 and its suffix at 69; the block has 71
// bytes.
void WriteLinkInfo(Writer& w, const std::u16string& target)
{
  // The ANSI form can differ from the target in length, so the offsets behind it use its own size.
  std::string ansi = win::WideToMultiByte(CP_ACP, target);
  size_t start = w.bytes.size();
  constexpr uint32_t kVolumeIdSize = 0x11;  // header of 16 bytes and an empty label
  uint32_t volumeAt = kLinkInfoHeaderWithUnicode;
  uint32_t baseAt = volumeAt + kVolumeIdSize;
  uint32_t suffixAt = baseAt + static_cast<uint32_t>(ansi.size()) + 1;
  uint32_t baseUnicodeAt = suffixAt + 1;
  uint32_t suffixUnicodeAt = baseUnicodeAt + static_cast<uint32_t>(target.size() + 1) * 2;
  w.U32(0);  // LinkInfoSize, set below
  w.U32(kLinkInfoHeaderWithUnicode);
  w.U32(kVolumeIdAndLocalBasePath);
  w.U32(volumeAt);
  w.U32(baseAt);
  w.U32(0);  // no network path
  w.U32(suffixAt);
  w.U32(baseUnicodeAt);
  w.U32(suffixUnicodeAt);
  w.U32(kVolumeIdSize);
  w.U32(kDriveFixed);
  w.U32(0);     // serial number
  w.U32(0x10);  // label right after this header
  w.bytes.push_back(0);
  w.Raw(ansi.c_str(), ansi.size() + 1);
  w.bytes.push_back(0);  // empty common path suffix
  w.Raw(target.c_str(), (target.size() + 1) * 2);
  w.U16(0);
  w.PutU32(start, static_cast<uint32_t>(w.bytes.size() - start));
}

// On success `next` is the offset just behind the block, also when there is no local path and the
// target stays empty. False means that the block is malformed.
bool ReadLinkInfo(const Reader& r, size_t at, size_t& next, std::u16string& target)
{
  uint32_t size = 0, headerSize = 0, flags = 0, baseAt = 0, suffixAt = 0;
  // The block must hold at least the seven-field header and end within the file. That keeps the
  // fields up to offset 24 inside it and makes `next` a usable limit for its texts.
  if (!r.U32(at, size) || size < 0x1C || at + size > r.Size() || !r.U32(at + 4, headerSize) || !r.U32(at + 8, flags) ||
      !r.U32(at + 16, baseAt) || !r.U32(at + 24, suffixAt))
    return false;
  next = at + size;
  target.clear();
  if (!(flags & kVolumeIdAndLocalBasePath))
    return true;
  uint32_t baseUnicodeAt = 0, suffixUnicodeAt = 0;
  // The Unicode path is preferred, as the ANSI one may have lost characters. The header size is
  // tested first because in a shorter header offset 28 already belongs to the data that follows.
  if (headerSize >= kLinkInfoHeaderWithUnicode && r.U32(at + 28, baseUnicodeAt) && r.U32(at + 32, suffixUnicodeAt) &&
      baseUnicodeAt) {
    std::u16string suffix;
    if (!r.Wide(at + baseUnicodeAt, next, target))
      return false;
    // The full path is base plus suffix: "C:\docs\" and "a.txt" give "C:\docs\a.txt". A missing
    // suffix is no error.
    if (suffixUnicodeAt && r.Wide(at + suffixUnicodeAt, next, suffix))
      target += suffix;
    return true;
  }
  std::string base, suffix;
  if (!r.Narrow(at + baseAt, next, base))
    return false;
  if (suffixAt)
    r.Narrow(at + suffixAt, next, suffix);
  target = win::MultiByteToWide(CP_ACP, base + suffix);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeShellLink(const ShellLinkData& link)
{
  const std::u16string* texts[] = {&link.description, &link.relativePath, &link.workingFolder, &link.arguments,
                                   &link.iconLocation};
  // Entry i belongs to texts[i]. The sequence is that of the texts in the file and must match the
  // arrays in DecodeShellLink.
  const uint32_t textFlags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
  uint32_t flags = kIsUnicode;
  if (!link.target.empty())
    flags |= kHasLinkInfo;
  // An empty text gets no flag and no bytes, not even a count, and so decodes to empty again.
  for (size_t i = 0; i < 5; ++i)
    if (!texts[i]->empty())
      flags |= textFlags[i];

  Writer w;
  // The fields up to the last zero add up to the 76 bytes announced here: the flags fall at 20,
  // the attributes at 24, the size at 52 and the hotkey at 64, where DecodeShellLink reads them.
  w.U32(kHeaderSize);
  w.Raw(kLinkClsid, sizeof kLinkClsid);
  w.U32(flags);
  w.U32(link.targetAttributes);
  for (int i = 0; i < 6; ++i)
    w.U32(0);  // creation, access and write times of the target: unknown
  w.U32(link.targetSize);
  w.U32(static_cast<uint32_t>(link.iconIndex));
  w.U32(link.showCommand);
  w.U16(link.hotkey);
  w.U16(0);
  w.U32(0);
  w.U32(0);
  if (flags & kHasLinkInfo)
    WriteLinkInfo(w, link.target);
  for (size_t i = 0; i < 5; ++i) {
    if (!(flags & textFlags[i]))
      continue;
    // The count is in UTF-16 units and no NUL follows: "ab" is written as the count 2 and 4 bytes.
    w.U16(static_cast<uint16_t>(texts[i]->size()));
    w.Raw(texts[i]->data(), texts[i]->size() * 2);
  }
  w.U32(0);  // terminal block of the extra data
  // A member of a local object is not moved by itself on return; without std::move the bytes would
  // be copied.
  return std::move(w.bytes);
}

std::optional<ShellLinkData> DecodeShellLink(const std::vector<uint8_t>& bytes)
{
  Reader r(bytes);
  uint32_t headerSize = 0, flags = 0;
  // The length is tested before the class identifier is compared, as std::equal checks no bounds.
  // It also ensures that the header reads below succeed, so their results are not looked at.
  if (!r.U32(0, headerSize) || headerSize != kHeaderSize || bytes.size() < kHeaderSize ||
      !std::equal(kLinkClsid, kLinkClsid + 16, bytes.begin() + 4) || !r.U32(20, flags))
    return std::nullopt;
  ShellLinkData link;
  uint32_t iconIndex = 0;
  uint16_t hotkey = 0;
  r.U32(24, link.targetAttributes);
  r.U32(52, link.targetSize);
  r.U32(56, iconIndex);
  r.U32(60, link.showCommand);
  r.U16(64, hotkey);
  link.iconIndex = static_cast<int32_t>(iconIndex);
  link.hotkey = hotkey;
  size_t at = kHeaderSize;
  if (flags & kHasTargetIdList) {
    uint16_t idListSize = 0;
    if (!r.U16(at, idListSize))
      return std::nullopt;
    // The stored size leaves out its own two bytes. An offset beyond the end makes the read of the
    // next present part fail.
    at += 2 + idListSize;
  }
  if (flags & kHasLinkInfo) {
    size_t next = 0;
    if (!ReadLinkInfo(r, at, next, link.target))
      return std::nullopt;
    at = next;
  }
  std::u16string* texts[] = {&link.description, &link.relativePath, &link.workingFolder, &link.arguments,
                             &link.iconLocation};
  const uint32_t textFlags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
  size_t unit = (flags & kIsUnicode) ? 2 : 1;
  for (size_t i = 0; i < 5; ++i) {
    if (!(flags & textFlags[i]))
      continue;
    uint16_t count = 0;
    // Checks the whole text at once, because the loop below indexes the bytes directly.
    if (!r.U16(at, count) || at + 2 + size_t{count} * unit > bytes.size())
      return std::nullopt;
    at += 2;
    std::string narrow;
    for (uint16_t c = 0; c < count; ++c, at += unit) {
      if (unit == 2)
        *texts[i] += static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
      else
        narrow += static_cast<char>(bytes[at]);
    }
    // ANSI bytes are converted together, since one character may take more than one byte in the
    // code page.
    if (unit == 1)
      *texts[i] = win::MultiByteToWide(CP_ACP, narrow);
  }
  // Whatever follows the texts, such as extra data blocks, is ignored.
  return link;
}

}  // namespace win::com::detail

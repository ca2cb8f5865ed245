/*
 * Writes a version resource as nested nodes, each headed by its total length, value length and
 * type. Lengths are written as 0 and patched once the children are in place.
 */
#include "VersionInfo.h"

#include "ByteWriter.h"

namespace rcc {
namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint16_t kFixedSize = 52;

void PatchLength(ByteWriter& w, size_t start, const SourcePos& pos)
{
  // Padding before a child counts in its parent's length, not in the child's own.
  size_t length = w.Size() - start;
  if (length > 0xFFFF)
    throw CompileError(pos, "version block larger than 65535 bytes");
  w.PatchU16(start, static_cast<uint16_t>(length));
}

void WriteNode(ByteWriter& w, const VersionNode& n, const SourcePos& pos)
{
  size_t start = w.Size();
  w.U16(0);
  if (n.isBlock) {
    w.U16(0);
    w.U16(1);
  } else if (n.isText) {
    // "1.0" gives 4, counting the NUL. A value too long for this cast also makes the node exceed
    // 65535 bytes, which PatchLength refuses.
    w.U16(static_cast<uint16_t>(n.text.size() + 1));
    w.U16(1);
  } else {
    w.U16(static_cast<uint16_t>(n.binary.size()));
    w.U16(0);
  }
  w.WideZ(n.key);
  w.Align(4);
  if (!n.isBlock) {
    if (n.isText)
      w.WideZ(n.text);
    else
      w.Bytes(n.binary);
  }
  for (const VersionNode& c : n.children) {
    w.Align(4);
    WriteNode(w, c, pos);
  }
  PatchLength(w, start, pos);
}

}  // namespace

std::vector<uint8_t> VersionInfo::Serialize(const SourcePos& pos) const
{
  ByteWriter w;
  w.U16(0);
  w.U16(kFixedSize);
  w.U16(0);
  w.WideZ(u"VS_VERSION_INFO");
  // Thirteen 32-bit fields follow, the 52 bytes of kFixedSize.
  w.Align(4);
  w.U32(kFixedSignature);
  w.U32(kFixedStructVersion);
  w.U32(fileVersionMS);
  w.U32(fileVersionLS);
  w.U32(productVersionMS);
  w.U32(productVersionLS);
  w.U32(fileFlagsMask);
  w.U32(fileFlags);
  w.U32(fileOS);
  w.U32(fileType);
  w.U32(fileSubtype);
  w.U32(0);  // file date, unused
  w.U32(0);
  for (const VersionNode& c : children) {
    w.Align(4);
    WriteNode(w, c, pos);
  }
  PatchLength(w, 0, pos);
  return w.Take();
}

}  // namespace rcc

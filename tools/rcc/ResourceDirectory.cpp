/*
 * Packs compiled resources into one byte block and prints such a block as C++ source.
 * BuildDirectory reserves the entry table, then goes over the resources twice: first to append
 * names and fill in type, name and language, then to append the data and fill in offsets and
 * sizes. Entries keep the order of the list, so the caller must pass it sorted. DirectorySource
 * needs only the finished bytes.
 */
#include "ResourceDirectory.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "ByteWriter.h"

namespace rcc {
namespace {

constexpr uint32_t kFormat = 1;
constexpr uint32_t kEntrySize = 24;
constexpr uint32_t kNameFlag = 0x80000000u;

}  // namespace

std::vector<uint8_t> BuildDirectory(const std::vector<Resource>& resources)
{
  ByteWriter w;
  w.Bytes(std::string_view("RSRC", 4));
  w.U32(kFormat);
  w.U32(0);  // total size, patched
  w.U32(static_cast<uint32_t>(resources.size()));
  // Offsets are not known yet, so the table is zeroed now and patched later. With two resources
  // the entries start at 16 and 40 and the names at 64.
  size_t entries = w.Size();
  for (size_t i = 0; i < resources.size() * kEntrySize; ++i)
    w.U8(0);

  std::map<std::u16string, uint32_t> names;
  auto nameField = [&](const ResourceId& id) -> uint32_t {
    if (!id.isString)
      return id.ordinal;
    // A string used again, as type or as name, shares the offset of its first copy.
    auto it = names.find(id.name);
    if (it != names.end())
      return kNameFlag | it->second;
    w.Align(2);
    uint32_t at = static_cast<uint32_t>(w.Size());
    w.U16(static_cast<uint16_t>(id.name.size()));
    w.WideZ(id.name);
    names.emplace(id.name, at);
    return kNameFlag | at;
  };

  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    size_t e = entries + i * kEntrySize;
    w.PatchU32(e, nameField(r.type));
    w.PatchU32(e + 4, nameField(r.name));
    w.PatchU32(e + 8, r.language);
    w.PatchU32(e + 20, static_cast<uint32_t>(e));
  }
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    w.Align(8);
    size_t e = entries + i * kEntrySize;
    w.PatchU32(e + 12, static_cast<uint32_t>(w.Size()));
    w.PatchU32(e + 16, static_cast<uint32_t>(r.data.size()));
    w.Bytes(r.data);
  }
  w.Align(8);
  // The 32-bit casts above could have wrapped by now; throwing here drops the block before it is
  // returned.
  if (w.Size() > 0xFFFFFFF0u)
    throw std::runtime_error("resources larger than 4 GB");
  w.PatchU32(8, static_cast<uint32_t>(w.Size()));
  return w.Take();
}

std::string DirectorySource(const std::vector<uint8_t>& directory, const std::string& scriptName)
{
  std::string out;
  out += "// Resources compiled by rcc from " + scriptName + ".\n";
  out += "extern \"C\" {\n";
  std::string array = std::string(kDirectorySymbol) + "[" + std::to_string(directory.size()) + "]";
  // A namespace-scope const has internal linkage in C++, so this extern declaration must precede
  // the definition.
  out += "__attribute__((visibility(\"default\"))) extern const unsigned char " + array + ";\n";
  // Every module exports the block under the one name, found by the
  // loader in that module alone: not one object defined twice, which is
  // what clang's address sanitizer takes each second module's block for.
  out += "#if defined(__clang__)\n__attribute__((no_sanitize(\"address\")))\n#endif\n";
  out += "__attribute__((used, aligned(16), section(\"" + std::string(kDirectorySection) + "\")))\n";
  out += "const unsigned char " + array + " = {\n";
  char buf[8];
  for (size_t i = 0; i < directory.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(directory[i]));
    out += buf;
    if (i % 24 == 23)
      out += '\n';
  }
  out += "\n};\n}\n";
  return out;
}

}  // namespace rcc

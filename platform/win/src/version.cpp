// Version information: the VS_VERSIONINFO block of a module's resources,
// read from the module file's resource section, and queries into it.
#include "win/verapi.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin/path.h"
#include "standin/text.h"
#include "win/codepage.h"
#include "win/error.h"
#include "win/rsrc.h"

namespace {

namespace fs = std::filesystem;

// Larger resource sections are not believed.
constexpr uint64_t kMaxSection = 256u << 20;

// Put together byte by byte, so neither the alignment of the data nor the byte order of the host
// matters. The caller must have checked that the bytes are there.
uint16_t Rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Rd32(const uint8_t* p) { return static_cast<uint32_t>(Rd16(p)) | (static_cast<uint32_t>(Rd16(p + 2)) << 16); }

uint64_t Rd64(const uint8_t* p) { return static_cast<uint64_t>(Rd32(p)) | (static_cast<uint64_t>(Rd32(p + 4)) << 32); }

// The name is tried as a Windows path first, then as a host path as it stands. If neither is a
// file the mapped path is returned, and ReadResourceSection reports it as not found.
fs::path HostFile(LPCWSTR name)
{
  std::u16string_view text(name);
  std::error_code ec;
  fs::path mapped = win::ToHostPath(text);
  if (fs::is_regular_file(mapped, ec))
    return mapped;
  fs::path literal(win::Utf16ToUtf8(text));
  if (fs::is_regular_file(literal, ec))
    return literal;
  return mapped;
}

bool ReadAt(std::ifstream& in, uint64_t offset, void* buffer, uint64_t size)
{
  // An earlier short read leaves error flags that would make the seek and the read fail.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in.gcount()) == size;
}

// The bytes of the resource section of an ELF64 little-endian file.
DWORD ReadResourceSection(const fs::path& file, std::vector<uint8_t>& section)
{
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    return ERROR_FILE_NOT_FOUND;
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return ERROR_ACCESS_DENIED;
  uint8_t eh[64];
  // Byte 4 is the class, where 2 means 64-bit, and byte 5 the data encoding, where 1 means
  // little-endian; the Rd functions rely on the latter.
  if (!ReadAt(in, 0, eh, sizeof eh) ||
      std::memcmp(eh,
                  "\x7F"
                  "ELF",
                  4) != 0 ||
      eh[4] != 2 || eh[5] != 1)
    return ERROR_BAD_FORMAT;
  uint64_t shoff = Rd64(eh + 0x28);
  uint16_t shentsize = Rd16(eh + 0x3A);
  uint32_t shnum = Rd16(eh + 0x3C);
  uint32_t shstrndx = Rd16(eh + 0x3E);
  if (shoff == 0 || shentsize < 64)
    return ERROR_BAD_FORMAT;
  uint8_t sh[64];
  // Counts too large for the header are kept in section 0.
  if (shnum == 0 || shstrndx == 0xFFFF) {
    if (!ReadAt(in, shoff, sh, sizeof sh))
      return ERROR_BAD_FORMAT;
    // The real section count stands in the size field of section 0, and the real index of the name
    // table in its link field.
    if (shnum == 0)
      shnum = static_cast<uint32_t>(Rd64(sh + 0x20));
    if (shstrndx == 0xFFFF)
      shstrndx = Rd32(sh + 0x28);
  }
  if (shnum > 65536 || shstrndx >= shnum)
    return ERROR_BAD_FORMAT;
  // The step between headers comes from the file and may exceed 64, but just the first 64 bytes of
  // each are used.
  auto header = [&](uint32_t i, uint8_t* out) { return ReadAt(in, shoff + uint64_t{i} * shentsize, out, 64); };
  if (!header(shstrndx, sh))
    return ERROR_BAD_FORMAT;
  uint64_t namesSize = Rd64(sh + 0x20);
  if (namesSize > kMaxSection)
    return ERROR_BAD_FORMAT;
  // The extra zero byte ends the last name even if the table in the file does not, so strcmp below
  // stays inside the buffer.
  std::vector<char> names(namesSize + 1, 0);
  if (!ReadAt(in, Rd64(sh + 0x18), names.data(), namesSize))
    return ERROR_BAD_FORMAT;
  for (uint32_t i = 0; i < shnum; ++i) {
    if (!header(i, sh))
      return ERROR_BAD_FORMAT;
    uint32_t name = Rd32(sh);
    if (name >= namesSize || std::strcmp(names.data() + name, WIN_RESOURCE_SECTION) != 0)
      continue;
    uint64_t size = Rd64(sh + 0x20);
    // Tested before the resize, so a size field from the file cannot ask for more than 256 MiB.
    if (Rd32(sh + 4) != 1 /* SHT_PROGBITS */ || size > kMaxSection)
      return ERROR_BAD_FORMAT;
    section.resize(size);
    if (!ReadAt(in, Rd64(sh + 0x18), section.data(), size))
      return ERROR_BAD_FORMAT;
    return ERROR_SUCCESS;
  }
  return ERROR_RESOURCE_DATA_NOT_FOUND;
}

// One entry of the version tree: wLength, wValueLength, wType, key, value,
// children, each part 4-aligned from the block start.
struct Node {
  size_t start = 0;
  size_t end = 0;  // start + wLength
  uint16_t valueLength = 0;
  uint16_t type = 0;
  // Points into the block, so a Node must not outlive the bytes it was read from.
  std::u16string_view key;
  size_t value = 0;
  size_t children = 0;
};

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays.
size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// The entry at `at`, which must lie inside [.., limit).
bool ReadNode(const uint8_t* block, size_t at, size_t limit, Node& n)
{
  if (at + 6 > limit)
    return false;
  uint16_t length = Rd16(block + at);
  // At least the three leading words must fit. This also makes every step to the next sibling move
  // forward, so the loops over children end.
  if (length < 6 || at + length > limit)
    return false;
  n.start = at;
  n.end = at + length;
  n.valueLength = Rd16(block + at + 2);
  n.type = Rd16(block + at + 4);
  size_t k = at + 6;
  while (k + 2 <= n.end && Rd16(block + k) != 0)
    k += 2;
  if (k + 2 > n.end)
    return false;
  n.key = std::u16string_view(reinterpret_cast<const char16_t*>(block + at + 6), (k - at - 6) / 2);
  // For the root key VS_VERSION_INFO at 0, 6 bytes of header and 30 of key put the terminator at
  // 36, so the value starts at 40. A value of 52 bytes then puts the children at 92.
  n.value = Align4(k + 2);
  // A text entry gives its value length in UTF-16 units, a binary one in bytes.
  size_t valueBytes = n.type == 1 ? size_t{n.valueLength} * 2 : n.valueLength;
  if (n.value + valueBytes > n.end) {
    // A block that ends right after its key has no value.
    if (valueBytes != 0)
      return false;
  }
  // This may lie at or past the end of the entry, which means it has no children.
  n.children = Align4(n.value + valueBytes);
  return true;
}

// Checks every entry of a block read from a file.
bool Valid(const uint8_t* block, size_t size, const Node& n, int depth)
{
  // Limits the recursion, since the nesting depth comes from the file.
  if (depth > 16)
    return false;
  for (size_t at = n.children; at < n.end;) {
    Node child;
    // Each child is held to its parent's end, so no entry can reach beyond the one around it.
    if (!ReadNode(block, at, n.end, child) || !Valid(block, size, child, depth + 1))
      return false;
    at = Align4(child.end);
  }
  return true;
}

DWORD ReadVersionBlock(LPCWSTR fileName, std::vector<uint8_t>& out)
{
  if (!fileName || !*fileName)
    return ERROR_INVALID_PARAMETER;
  std::vector<uint8_t> section;
  DWORD error = ReadResourceSection(HostFile(fileName), section);
  if (error != ERROR_SUCCESS)
    return error;
  win::detail::ResourceLookup found =
      win::detail::FindInDirectory(section.data(), section.size(), RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  if (!found.data)
    return found.error;
  const uint8_t* block = static_cast<const uint8_t*>(found.data);
  Node root;
  if (!ReadNode(block, 0, found.size, root) || !Valid(block, found.size, root, 0))
    return ERROR_BAD_FORMAT;
  // The section buffer ends with this function, so the caller gets its own copy.
  out.assign(block, block + found.size);
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

// Reads and checks the whole block to learn its size. The handle is set to 0 even when the call
// fails.
DWORD WINAPI GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle)
{
  if (lpdwHandle)
    *lpdwHandle = 0;
  std::vector<uint8_t> block;
  DWORD error = ReadVersionBlock(lptstrFilename, block);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return 0;
  }
  return static_cast<DWORD>(block.size());
}

BOOL WINAPI GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData)
{
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<uint8_t> block;
  DWORD error = ReadVersionBlock(lptstrFilename, block);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // The file was read afresh, so the size is compared with the block as it is now; a short buffer
  // gets nothing rather than a part.
  if (dwLen < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

// Walks down from the root, one name per level: \StringFileInfo\040904B0\FileDescription takes
// three steps. The result points into the caller's block and is valid as long as that is.
BOOL WINAPI VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen)
{
  if (!pBlock || !lpSubBlock || !lplpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint8_t* block = static_cast<const uint8_t*>(pBlock);
  Node node;
  // The root's own length bounds everything below it.
  if (!ReadNode(block, 0, Rd16(block), node)) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::u16string_view path(lpSubBlock);
  size_t i = 0;
  while (i < path.size()) {
    // Skips separators, so leading and doubled ones do no harm, and a path of nothing but
    // backslashes gives the root's own value.
    if (path[i] == u'\\') {
      ++i;
      continue;
    }
    size_t j = path.find(u'\\', i);
    std::u16string_view name = path.substr(i, j == std::u16string_view::npos ? std::u16string_view::npos : j - i);
    i = j == std::u16string_view::npos ? path.size() : j;
    bool found = false;
    for (size_t at = node.children; at < node.end;) {
      Node child;
      if (!ReadNode(block, at, node.end, child))
        break;
      // Names match without regard to case, and the first matching child is taken.
      if (win::EqualNoCase(child.key, name)) {
        node = child;
        found = true;
        break;
      }
      at = Align4(child.end);
    }
    if (!found) {
      SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
      return FALSE;
    }
  }
  *lplpBuffer = const_cast<uint8_t*>(block + node.value);
  // The length is in the entry's own unit: characters for text, bytes for binary data.
  if (puLen)
    *puLen = node.valueLength;
  return TRUE;
}

}  // extern "C"

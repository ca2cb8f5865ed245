/*
 * Turns a registry tree into the bytes of a hive file and parses such bytes into a tree.
 * SerializeHive encodes the roots into a payload with one Writer, then frames it with a second.
 * ParseHive checks magic, version, length and checksum in that order before a Reader walks the
 * payload and ReadKey recurses through the subkeys. A Reader call that runs out of bytes returns
 * false, and the failure travels up with a reason. The highest id met is carried through the
 * recursion, so that the next id handed out lies above it.
 */
#include "registry_file.h"

#include <array>
#include <cstring>

namespace win::registry {
namespace {

constexpr uint8_t kMagic[8] = {'W', 'I', 'N', 'H', 'I', 'V', 'E', 0x1A};
constexpr size_t kHeaderSize = 8 + 4 + 8 + 4;
constexpr size_t kCrcSize = 4;
// Deeper than any path the originals allow (512 levels).
constexpr int kMaxDepth = 512;

class Writer {
public:
  void U32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v)
  {
    for (int i = 0; i < 8; ++i)
      out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Text(const std::u16string& s)
  {
    // The count is in UTF-16 units, not bytes: "ab" takes 4 + 2 * 2 = 8 bytes.
    U32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) {
      out.push_back(static_cast<uint8_t>(c & 0xFF));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  void Bytes(const std::vector<uint8_t>& b)
  {
    U32(static_cast<uint32_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  // The parameter type is qualified because inside Writer the plain name Key means this method.
  void Key(const registry::Key& k)
  {
    U64(k.id);
    U64(k.lastWrite);
    Text(k.name);
    Text(k.className);
    if (withSecurity) {
      Text(k.owner);
      // Keeps an empty list (count 0) apart from no list at all (kNoDacl).
      U32(k.hasDacl ? static_cast<uint32_t>(k.dacl.size()) : kNoDacl);
      for (const auto& ace : k.dacl) {
        Text(ace.sid);
        U32(ace.mask);
      }
    }
    U32(static_cast<uint32_t>(k.values.size()));
    for (const auto& v : k.values) {
      Text(v.name);
      U32(v.type);
      Bytes(v.data);
    }
    U32(static_cast<uint32_t>(k.subkeys.size()));
    for (const auto& sub : k.subkeys)
      Key(*sub);
  }

  std::vector<uint8_t> out;
  bool withSecurity = false;
};

// Any key with an owner or a list: only then the file needs version 2.
bool HasSecurity(const registry::Key& k)
{
  if (!k.owner.empty() || k.hasDacl)
    return true;
  for (const auto& sub : k.subkeys)
    if (HasSecurity(*sub))
      return true;
  return false;
}

class Reader {
public:
  // Borrows the bytes without copying them, so the buffer must outlive the Reader.
  Reader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  bool U32(uint32_t& v)
  {
    if (Left() < 4)
      return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(p_[i]) << (8 * i);
    p_ += 4;
    return true;
  }
  bool U64(uint64_t& v)
  {
    if (Left() < 8)
      return false;
    v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += 8;
    return true;
  }
  bool Text(std::u16string& s)
  {
    uint32_t n = 0;
    // Dividing what is left, rather than doubling n, cannot overflow, and the check comes before
    // resize so that a damaged count cannot ask for a huge allocation.
    if (!U32(n) || Left() / 2 < n)
      return false;
    s.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      s[i] = static_cast<char16_t>(p_[2 * i] | (p_[2 * i + 1] << 8));
    p_ += 2 * static_cast<size_t>(n);
    return true;
  }
  bool Bytes(std::vector<uint8_t>& b)
  {
    uint32_t n = 0;
    if (!U32(n) || Left() < n)
      return false;
    b.assign(p_, p_ + n);
    p_ += n;
    return true;
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

private:
  const uint8_t* p_;
  const uint8_t* end_;
};

bool ReadSecurity(Reader& r, registry::Key& key, std::string& reason)
{
  uint32_t aceCount = 0;
  if (!r.Text(key.owner) || !r.U32(aceCount)) {
    reason = "key record cut short";
    return false;
  }
  if (aceCount == kNoDacl)
    return true;
  // An entry takes at least 8 bytes, a 4-byte text count and a 4-byte mask. The kNoDacl marker has
  // to be handled before this test, which would reject it.
  if (aceCount > r.Left() / 8) {
    reason = "entry count beyond the file";
    return false;
  }
  key.hasDacl = true;
  key.dacl.resize(aceCount);
  for (auto& ace : key.dacl) {
    if (!r.Text(ace.sid) || !r.U32(ace.mask)) {
      reason = "entry cut short";
      return false;
    }
  }
  return true;
}

bool ReadKey(Reader& r, registry::Key& key, int depth, uint64_t& maxId, std::string& reason, bool withSecurity)
{
  // Roots are depth 0, so 512 levels below a root pass and the next is refused; this bounds the
  // recursion on a damaged file.
  if (depth > kMaxDepth) {
    reason = "keys nested too deep";
    return false;
  }
  uint32_t valueCount = 0;
  if (!r.U64(key.id) || !r.U64(key.lastWrite) || !r.Text(key.name) || !r.Text(key.className) || !r.U32(valueCount)) {
    reason = "key record cut short";
    return false;
  }
  if (withSecurity && !ReadSecurity(r, key, reason))
    return false;
  if (key.id == 0) {
    reason = "key without an id";
    return false;
  }
  // Roots are exempt from the name check. Below them a backslash is refused because it separates
  // the levels of a registry path.
  if (depth > 0 && (key.name.empty() || key.name.find(u'\\') != std::u16string::npos)) {
    reason = "invalid key name";
    return false;
  }
  maxId = std::max(maxId, key.id);
  // Each value takes at least 12 bytes: a count below what is left is sane.
  if (valueCount > r.Left() / 12) {
    reason = "value count beyond the file";
    return false;
  }
  key.values.resize(valueCount);
  for (auto& v : key.values) {
    if (!r.Text(v.name) || !r.U32(v.type) || !r.Bytes(v.data)) {
      reason = "value record cut short";
      return false;
    }
    // Compares only with the values already read: the loop stops at the current one, as those
    // after it are not filled in yet.
    for (const auto& other : key.values) {
      if (&other == &v)
        break;
      if (SameName(other.name, v.name)) {
        reason = "two values of one name";
        return false;
      }
    }
  }
  uint32_t subCount = 0;
  // The smallest key record is 32 bytes: two u64 (16) and four u32 counts (16) for name, class,
  // values and subkeys. With 100 bytes left, at most 3 subkeys are accepted.
  if (!r.U32(subCount) || subCount > r.Left() / 32) {
    reason = "subkey count beyond the file";
    return false;
  }
  key.subkeys.reserve(subCount);
  for (uint32_t i = 0; i < subCount; ++i) {
    auto sub = std::make_unique<registry::Key>();
    if (!ReadKey(r, *sub, depth + 1, maxId, reason, withSecurity))
      return false;
    // The address stays valid when the owning pointer is moved, since each key is allocated on its
    // own and only the unique_ptr changes hands.
    sub->parent = &key;
    key.subkeys.push_back(std::move(sub));
  }
  if (!SortSubkeys(key)) {
    reason = "two subkeys of one name";
    return false;
  }
  return true;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size)
{
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  // Starting from all ones and inverting at the end is the usual CRC-32 convention: "123456789"
  // gives 0xCBF43926, and empty input gives 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i)
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> SerializeHive(const Tree& tree)
{
  Writer payload;
  bool withSecurity = false;
  // One owner or list anywhere switches every key record to the longer form, so all roots are
  // searched before the first is written.
  for (size_t i = 0; i < kRootCount; ++i)
    withSecurity = withSecurity || HasSecurity(tree.Root(i));
  payload.withSecurity = withSecurity;
  payload.U32(static_cast<uint32_t>(kRootCount));
  for (size_t i = 0; i < kRootCount; ++i) {
    payload.U32(static_cast<uint32_t>(i));
    payload.Key(tree.Root(i));
  }

  Writer file;
  file.out.assign(kMagic, kMagic + sizeof kMagic);
  file.U32(withSecurity ? kFormatVersion : kPlainFormatVersion);
  file.U64(tree.NextId());
  file.U32(static_cast<uint32_t>(payload.out.size()));
  file.out.insert(file.out.end(), payload.out.begin(), payload.out.end());
  // The checksum is computed before U32 appends it, so it covers everything from the magic to the
  // end of the payload.
  file.U32(Crc32(file.out.data(), file.out.size()));
  return file.out;
}

ParseResult ParseHive(const std::vector<uint8_t>& bytes, Tree& tree, std::string& reason)
{
  if (bytes.size() < kHeaderSize + kCrcSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic)) {
    reason = "not a hive file";
    return ParseResult::Corrupt;
  }
  Reader header(bytes.data() + sizeof kMagic, kHeaderSize - sizeof kMagic);
  uint32_t version = 0;
  uint64_t nextId = 0;
  uint32_t length = 0;
  // These three reads cannot fail: the size check above guarantees the 4 + 8 + 4 bytes they take.
  header.U32(version);
  header.U64(nextId);
  header.U32(length);
  // Decided before length and checksum, since a newer format may arrange those differently. The
  // separate result matters to Hive::Refresh, which leaves a newer file in place but moves a
  // corrupt one aside.
  if (version > kFormatVersion) {
    reason = "format version " + std::to_string(version);
    return ParseResult::NewerVersion;
  }
  // The size must match exactly: a length of 100 needs 24 + 100 + 4 = 128 bytes. This also keeps
  // the checksum reads below inside the buffer.
  if (version == 0 || bytes.size() != kHeaderSize + length + kCrcSize) {
    reason = "length does not match (torn or truncated file)";
    return ParseResult::Corrupt;
  }
  Reader crcField(bytes.data() + kHeaderSize + length, kCrcSize);
  uint32_t crc = 0;
  crcField.U32(crc);
  if (crc != Crc32(bytes.data(), kHeaderSize + length)) {
    reason = "checksum does not match";
    return ParseResult::Corrupt;
  }

  Reader r(bytes.data() + kHeaderSize, length);
  uint32_t rootCount = 0;
  if (!r.U32(rootCount) || rootCount > kRootCount) {
    reason = "bad root count";
    return ParseResult::Corrupt;
  }
  std::array<bool, kRootCount> seen{};
  uint64_t maxId = 0;
  for (uint32_t i = 0; i < rootCount; ++i) {
    uint32_t index = 0;
    // An index may appear only once, otherwise a second record would replace a root already set.
    if (!r.U32(index) || index >= kRootCount || seen[index]) {
      reason = "bad root index";
      return ParseResult::Corrupt;
    }
    seen[index] = true;
    auto root = std::make_unique<Key>();
    if (!ReadKey(r, *root, 0, maxId, reason, version >= 2))
      return ParseResult::Corrupt;
    if (root->id != RootId(index)) {
      reason = "bad root id";
      return ParseResult::Corrupt;
    }
    // Roots go in one at a time, so a later failure leaves the tree partly filled; Hive::Refresh
    // therefore parses into a new Tree and adopts it only on Ok.
    tree.SetRoot(index, std::move(root));
  }
  if (r.Left() != 0) {
    reason = "bytes after the last key";
    return ParseResult::Corrupt;
  }
  // Roots the file leaves out keep the ids the tree gave them (1 to 4): no
  // new key may be given one of those.
  maxId = std::max<uint64_t>(maxId, RootId(kRootCount - 1));
  // The stored next id is raised if a key already reaches it: nextId 7 with a highest id of 9
  // gives 10.
  tree.SetNextId(std::max(nextId, maxId + 1));
  if (!tree.Reindex()) {
    reason = "two keys of one id";
    return ParseResult::Corrupt;
  }
  return ParseResult::Ok;
}

}  // namespace win::registry

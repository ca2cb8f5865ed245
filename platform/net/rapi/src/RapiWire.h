// The frames between the desktop side and the device's connection host: a
// 32-bit little-endian length, then the body. A request's body starts with
// its operation; a reply's with the device's error code of the call.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace rapi::wire {

enum class Op : uint8_t {
  Hello = 1,
  FindFirst,
  FindNext,
  FindEnd,
  Open,
  Read,
  Write,
  Seek,
  Close,
  Invoke,
  MakeFolder,
  Remove,
  Rename,
  FileSize,
  RegOpen,
  RegCreate,
  RegClose,
  RegRemoveKey,
  RegQueryInfo,
  RegEnumKey,
  RegQueryValue,
  RegSetValue,
  StartProgram,
};

inline constexpr uint32_t kMagic = 0x49504152u;  // "RAPI"
inline constexpr uint32_t kVersion = 1;
// No frame is larger; a longer length is a broken peer.
inline constexpr uint32_t kMaxFrame = 64u << 20;
// The most one read hands back (a larger request gets fewer bytes).
inline constexpr uint32_t kMaxRead = 4u << 20;
// The size of a device find record on the wire (CE_FIND_DATA).
inline constexpr size_t kFindRecordSize = 40 + 260 * 2;

class Writer {
public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const void* data, size_t size)
  {
    U32(static_cast<uint32_t>(size));
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  void Text(std::u16string_view text)
  {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t c : text) {
      bytes_.push_back(static_cast<uint8_t>(c & 0xFF));
      bytes_.push_back(static_cast<uint8_t>(c >> 8));
    }
  }
  std::vector<uint8_t>& Data() { return bytes_; }

private:
  std::vector<uint8_t> bytes_;
};

// Reads a body; every read checks the room left, and a short body makes
// Ok() false for good.
class Reader {
public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit Reader(const std::vector<uint8_t>& body) : Reader(body.data(), body.size()) {}

  bool Ok() const { return ok_; }
  uint8_t U8()
  {
    if (!Need(1))
      return 0;
    return data_[pos_++];
  }
  uint32_t U32()
  {
    if (!Need(4))
      return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // A counted block, viewed in place.
  std::string_view Bytes()
  {
    const uint32_t n = U32();
    if (!Need(n))
      return {};
    std::string_view v(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return v;
  }
  std::u16string Text()
  {
    const uint32_t n = U32();
    if (n > (size_ - pos_) / 2 || !Need(size_t{n} * 2))
      return ok_ = false, std::u16string();
    std::u16string t(n, u'\0');
    for (uint32_t i = 0; i < n; ++i)
      t[i] = static_cast<char16_t>(data_[pos_ + 2 * i] | (data_[pos_ + 2 * i + 1] << 8));
    pos_ += size_t{n} * 2;
    return t;
  }

private:
  bool Need(size_t n)
  {
    if (!ok_ || n > size_ - pos_)
      return ok_ = false;
    return true;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A frame that has begun must go on arriving: a pause longer than this
// within it is a broken peer.
inline constexpr int kFrameStallMs = 10000;

// Whole frames over a connected stream socket; false when the link failed.
bool SendFrame(int fd, const std::vector<uint8_t>& body);
// The body grows with the bytes that arrive, never to the length announced
// ahead of them. firstByteMs bounds the wait for the frame to begin, stallMs
// every later pause (negative: no bound).
bool ReceiveFrame(int fd, std::vector<uint8_t>& body, int firstByteMs = -1, int stallMs = -1);
// The peer of a connected UNIX-domain socket runs as this process's user.
bool PeerIsSameUser(int fd);

}  // namespace rapi::wire

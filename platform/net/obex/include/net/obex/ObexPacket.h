// OBEX packets as they go over the wire: an opcode or response code, the
// packet's 16-bit length (big-endian, the whole packet), for CONNECT and
// its answer the version, flags and largest packet size, then the headers.
// A header's identifier tells its form by its top two bits: a text
// (UTF-16BE with a terminating zero, after a 16-bit length that counts the
// header's own three bytes), a byte sequence (same length), one byte, or
// a 32-bit number (big-endian).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace net::obex {

enum Opcode : uint8_t {
  kPut = 0x02,
  kConnect = 0x80,
  kDisconnect = 0x81,
  kPutFinal = 0x82,
  kAbort = 0xFF,
};

enum ResponseCode : uint8_t {
  kContinue = 0x90,
  kSuccess = 0xA0,
  kBadRequest = 0xC0,
  kForbidden = 0xC3,
  kNotAcceptable = 0xC6,
  kInternalError = 0xD0,
};

enum HeaderId : uint8_t {
  kName = 0x01,
  kLength = 0xC3,
  kBody = 0x48,
  kEndOfBody = 0x49,
};

enum HeaderForm : uint8_t {
  kText = 0x00,
  kBytes = 0x40,
  kByte = 0x80,
  kNumber = 0xC0,
};

inline constexpr uint8_t kVersion = 0x10;
// The smallest largest-packet size a peer may announce, and ours.
inline constexpr uint16_t kMinimumPacket = 255;
inline constexpr uint16_t kOurPacket = 0x2000;
inline constexpr size_t kPacketPrefix = 3;
inline constexpr size_t kConnectFields = 4;

struct Header {
  uint8_t id = 0;
  std::u16string text;         // kText
  std::vector<uint8_t> bytes;  // kBytes
  uint32_t value = 0;          // kByte, kNumber

  static Header Text(uint8_t id, std::u16string text);
  static Header Bytes(uint8_t id, std::vector<uint8_t> bytes);
  static Header Number(uint8_t id, uint32_t value);
  HeaderForm Form() const { return static_cast<HeaderForm>(id & 0xC0); }
  bool operator==(const Header&) const = default;
};

struct Packet {
  uint8_t code = 0;
  // CONNECT and its answer only.
  bool connectFields = false;
  uint8_t version = kVersion;
  uint8_t flags = 0;
  uint16_t maxPacket = kOurPacket;
  std::vector<Header> headers;

  const Header* Find(uint8_t id) const;
};

// The packet's bytes; empty when it would exceed 65535 bytes.
std::vector<uint8_t> Encode(const Packet& packet);
size_t EncodedSize(const Header& header);

// Reads a whole packet (its length field must match size); connectFields
// tells whether it carries the CONNECT fields. Nothing on a malformed one.
std::optional<Packet> Decode(const uint8_t* data, size_t size, bool connectFields);
// The length a packet's first three bytes announce.
inline size_t AnnouncedLength(const uint8_t* prefix) { return static_cast<size_t>(prefix[1]) << 8 | prefix[2]; }

}  // namespace net::obex

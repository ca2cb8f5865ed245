/*
 * Turns a Packet into its bytes on the wire and back. Encode adds up EncodedSize over the headers
 * to fill the length field before AppendHeader writes them, so those two functions must agree on
 * every header form. Decode walks the headers with DecodeHeader, which returns the bytes it used,
 * and gives up the whole packet at the first malformed one. Numbers go high byte first in both
 * directions.
 */
#include "net/obex/ObexPacket.h"

namespace net::obex {

namespace {

void Put8(std::vector<uint8_t>& out, uint8_t value) { out.push_back(value); }

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
  Put16(out, static_cast<uint16_t>(value >> 16));
  Put16(out, static_cast<uint16_t>(value));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

uint32_t Get32(const uint8_t* p)
{
  // The first byte is widened before the shift, since from 0x80 up it would not fit a signed int
  // shifted by 24.
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

void AppendHeader(std::vector<uint8_t>& out, const Header& header)
{
  Put8(out, header.id);
  switch (header.Form()) {
  case kText:
    // The cast cannot cut the size, because Encode has already refused packets above 0xFFFF bytes.
    Put16(out, static_cast<uint16_t>(EncodedSize(header)));
    for (char16_t c : header.text)
      Put16(out, static_cast<uint16_t>(c));
    Put16(out, 0);
    break;
  case kBytes:
    Put16(out, static_cast<uint16_t>(EncodedSize(header)));
    out.insert(out.end(), header.bytes.begin(), header.bytes.end());
    break;
  case kByte:
    Put8(out, static_cast<uint8_t>(header.value));
    break;
  case kNumber:
    Put32(out, header.value);
    break;
  }
}

// One header at data[0..size); its size, 0 when malformed.
size_t DecodeHeader(const uint8_t* data, size_t size, Header& header)
{
  header = Header{};
  header.id = data[0];
  switch (header.Form()) {
  case kByte:
    if (size < 2)
      return 0;
    header.value = data[1];
    return 2;
  case kNumber:
    if (size < 5)
      return 0;
    header.value = Get32(data + 1);
    return 5;
  default:
    break;
  }
  if (size < 3)
    return 0;
  const size_t length = Get16(data + 1);
  // The length counts the id and its own two bytes, so 3 is an empty header; one beyond size would
  // read past the packet.
  if (length < 3 || length > size)
    return 0;
  if (header.Form() == kBytes) {
    header.bytes.assign(data + 3, data + length);
    return length;
  }
  // A text is UTF-16BE pairs ending in a zero pair; an empty header (no
  // pairs at all) is an empty text too.
  const size_t payload = length - 3;
  if (payload % 2 != 0)
    return 0;
  for (size_t i = 0; i < payload; i += 2)
    header.text.push_back(static_cast<char16_t>(Get16(data + 3 + i)));
  // The closing zero pair is required and then dropped: 00 61 00 00 becomes a one-character text,
  // while 00 41 alone is refused.
  if (!header.text.empty()) {
    if (header.text.back() != u'\0')
      return 0;
    header.text.pop_back();
  }
  return length;
}

}  // namespace

Header Header::Text(uint8_t id, std::u16string text)
{
  Header header;
  header.id = id;
  header.text = std::move(text);
  return header;
}

Header Header::Bytes(uint8_t id, std::vector<uint8_t> bytes)
{
  Header header;
  header.id = id;
  header.bytes = std::move(bytes);
  return header;
}

Header Header::Number(uint8_t id, uint32_t value)
{
  Header header;
  header.id = id;
  header.value = value;
  return header;
}

// The first of several headers with the same id wins. The pointer leads into headers and holds
// only while that vector is left unchanged.
const Header* Packet::Find(uint8_t id) const
{
  for (const Header& header : headers)
    if (header.id == id)
      return &header;
  return nullptr;
}

size_t EncodedSize(const Header& header)
{
  switch (header.Form()) {
  case kText:
    // The closing zero counts too: a five-character name takes 3 + 2 * 6 = 15 bytes.
    return 3 + 2 * (header.text.size() + 1);
  case kBytes:
    return 3 + header.bytes.size();
  case kByte:
    return 2;
  default:
    return 5;
  }
}

std::vector<uint8_t> Encode(const Packet& packet)
{
  size_t size = kPacketPrefix + (packet.connectFields ? kConnectFields : 0);
  for (const Header& header : packet.headers)
    size += EncodedSize(header);
  // The length field has 16 bits, so a larger packet gives an empty vector, which callers must
  // take as failure.
  if (size > 0xFFFF)
    return {};
  std::vector<uint8_t> out;
  out.reserve(size);
  Put8(out, packet.code);
  Put16(out, static_cast<uint16_t>(size));
  if (packet.connectFields) {
    Put8(out, packet.version);
    Put8(out, packet.flags);
    Put16(out, packet.maxPacket);
  }
  for (const Header& header : packet.headers)
    AppendHeader(out, header);
  return out;
}

std::optional<Packet> Decode(const uint8_t* data, size_t size, bool connectFields)
{
  // The size test comes first so that AnnouncedLength is not asked about an incomplete prefix.
  if (size < kPacketPrefix || AnnouncedLength(data) != size)
    return std::nullopt;
  Packet packet;
  packet.code = data[0];
  packet.connectFields = connectFields;
  size_t at = kPacketPrefix;
  if (connectFields) {
    if (size < kPacketPrefix + kConnectFields)
      return std::nullopt;
    packet.version = data[3];
    packet.flags = data[4];
    packet.maxPacket = Get16(data + 5);
    at += kConnectFields;
  }
  while (at < size) {
    Header header;
    // DecodeHeader uses no more than the size it is given, so at ends exactly on size and size -
    // at cannot wrap.
    const size_t used = DecodeHeader(data + at, size - at, header);
    if (used == 0)
      return std::nullopt;
    packet.headers.push_back(std::move(header));
    at += used;
  }
  return packet;
}

}  // namespace net::obex

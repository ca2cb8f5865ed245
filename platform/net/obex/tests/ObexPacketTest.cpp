// OBEX packets against bytes written out by hand: opcodes, the big-endian
// length of the whole packet, the CONNECT fields, and the header forms
// (UTF-16BE name with its zero, 4-byte length, body and end of body).
#include <gtest/gtest.h>

#include <vector>

#include "net/obex/ObexPacket.h"

namespace {

using namespace net::obex;
using Bytes = std::vector<uint8_t>;

TEST(ObexPacket, ConnectRequestAndAnswer)
{
  Packet connect;
  connect.code = kConnect;
  connect.connectFields = true;
  connect.maxPacket = 0x2000;
  EXPECT_EQ(Encode(connect), (Bytes{0x80, 0x00, 0x07, 0x10, 0x00, 0x20, 0x00}));

  const Bytes answer = {0xA0, 0x00, 0x07, 0x10, 0x00, 0x04, 0x00};
  auto decoded = Decode(answer.data(), answer.size(), true);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->code, kSuccess);
  EXPECT_EQ(decoded->version, 0x10);
  EXPECT_EQ(decoded->maxPacket, 0x0400);
  EXPECT_TRUE(decoded->headers.empty());
}

TEST(ObexPacket, PutWithNameAndLength)
{
  Packet put;
  put.code = kPut;
  put.headers = {Header::Text(kName, u"a.sor"), Header::Number(kLength, 0x00012345)};
  const Bytes expected = {
      0x02, 0x00, 0x17,                                                                      // PUT, 23 bytes
      0x01, 0x00, 0x0F, 0x00, 'a',  0x00, '.', 0x00, 's', 0x00, 'o', 0x00, 'r', 0x00, 0x00,  // name
      0xC3, 0x00, 0x01, 0x23, 0x45,                                                          // length
  };
  EXPECT_EQ(Encode(put), expected);
  auto decoded = Decode(expected.data(), expected.size(), false);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->headers, put.headers);
}

TEST(ObexPacket, BodyEndOfBodyAndTextBeyondLatin)
{
  Packet final;
  final.code = kPutFinal;
  final.headers = {Header::Bytes(kEndOfBody, {0xDE, 0xAD})};
  EXPECT_EQ(Encode(final), (Bytes{0x82, 0x00, 0x08, 0x49, 0x00, 0x05, 0xDE, 0xAD}));

  Packet body;
  body.code = kPut;
  body.headers = {Header::Bytes(kBody, {}), Header::Text(kName, u"Ж")};
  EXPECT_EQ(Encode(body), (Bytes{0x02, 0x00, 0x0D, 0x48, 0x00, 0x03, 0x01, 0x00, 0x07, 0x04, 0x16, 0x00, 0x00}));

  Packet disconnect;
  disconnect.code = kDisconnect;
  EXPECT_EQ(Encode(disconnect), (Bytes{0x81, 0x00, 0x03}));
}

TEST(ObexPacket, MalformedPacketsAreRefused)
{
  const std::vector<Bytes> cases = {
      {0xA0, 0x00},                                      // shorter than its prefix
      {0xA0, 0x00, 0x05, 0x00, 0x00},                    // CONNECT answer without its fields
      {0x02, 0x00, 0x05, 0x00},                          // length does not match
      {0x02, 0x00, 0x06, 0x01, 0x00, 0x09},              // header longer than the packet
      {0x02, 0x00, 0x08, 0x01, 0x00, 0x05, 0x00, 0x41},  // text without its zero
      {0x02, 0x00, 0x07, 0x01, 0x00, 0x04, 0x00},        // text of an odd byte count
      {0x02, 0x00, 0x06, 0xC3, 0x00, 0x01},              // number cut short
      {0x02, 0x00, 0x06, 0x48, 0x00, 0x02},              // header length below its own prefix
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_FALSE(Decode(cases[i].data(), cases[i].size(), i == 1)) << "case " << i;
  // An empty name header (no text at all) is an empty name.
  const Bytes empty = {0x02, 0x00, 0x06, 0x01, 0x00, 0x03};
  auto decoded = Decode(empty.data(), empty.size(), false);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->headers.at(0).text, u"");
}

TEST(ObexPacket, TooLargeAPacketIsNotEncoded)
{
  Packet put;
  put.code = kPut;
  put.headers = {Header::Bytes(kBody, Bytes(0xFFFF, 0))};
  EXPECT_TRUE(Encode(put).empty());
}

}  // namespace

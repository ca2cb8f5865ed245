// The bridge's service record, byte by byte, and as a peer finds it.
#include <gtest/gtest.h>

#include <vector>

#include "BridgeWorld.h"
#include "ServiceRecord.h"

namespace {

// The argument is the channel, and the expected bytes hold for channel 7 alone.
TEST(OtdrnetdServiceRecord, BytesOfTheRecord)
{
  const std::vector<uint8_t> expected = {0x35, 0x3D, 0x09, 0x00, 0x01, 0x35, 0x11, 0x1C, 0x00, 0x00, 0x11, 0x01, 0x00,
                                         0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB, 0x09, 0x00,
                                         0x04, 0x35, 0x0C, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03,
                                         0x08, 0x07, 0x09, 0x00, 0x06, 0x35, 0x09, 0x09, 0x65, 0x6E, 0x09, 0x00, 0x6A,
                                         0x09, 0x01, 0x00, 0x09, 0x01, 0x00, 0x25, 0x03, 0x53, 0x53, 0x41};
  const auto record = BuildServiceRecord(7);
  // Comparing as vectors checks the length along with the bytes.
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()), expected);
}

// The channel is not known beforehand: it is read from the published address, and the expected
// record is then built for it. This ties the address and the record to the same channel.
TEST(OtdrnetdServiceRecord, PublishedOnTheListeningChannel)
{
  BridgeWorld world;
  world.StartBridge();
  ASSERT_TRUE(world.WaitForService());

  WSAQUERYSETW query{};
  query.dwSize = sizeof query;
  query.dwNameSpace = NS_BTH;
  GUID serial = SerialPortServiceClass_UUID;
  query.lpServiceClassId = &serial;
  HANDLE lookup = nullptr;
  ASSERT_EQ(WSALookupServiceBeginW(&query, LUP_RETURN_ALL, &lookup), 0);
  alignas(8) unsigned char buffer[4096];
  DWORD length = sizeof buffer;
  // The strings, the address and the blob are reached through pointers in this result, so they are
  // compared before the second lookup call reuses the buffer.
  auto* result = reinterpret_cast<WSAQUERYSETW*>(buffer);
  ASSERT_EQ(WSALookupServiceNextW(lookup, 0, &length, result), 0);
  EXPECT_EQ(std::u16string(result->lpszServiceInstanceName), u"OTDR");
  EXPECT_EQ(std::u16string(result->lpszComment), u"OTDR Service");
  // Must hold before the first address is used below.
  ASSERT_EQ(result->dwNumberOfCsAddrs, 1u);
  const auto* address = reinterpret_cast<const SOCKADDR_BTH*>(result->lpcsaBuffer[0].RemoteAddr.lpSockaddr);
  const ULONG channel = address->port;
  // RFCOMM server channels run from 1 to 30, so the later cast to uint8_t loses nothing.
  EXPECT_GE(channel, 1u);
  ASSERT_TRUE(result->lpBlob);
  const auto record = BuildServiceRecord(static_cast<uint8_t>(channel));
  EXPECT_EQ(std::vector<uint8_t>(result->lpBlob->pBlobData, result->lpBlob->pBlobData + result->lpBlob->cbSize),
            std::vector<uint8_t>(record.begin(), record.end()));
  // One record only.
  length = sizeof buffer;
  // The length is both input and output, which is why it is set back to the full buffer size
  // before this call.
  EXPECT_NE(WSALookupServiceNextW(lookup, 0, &length, result), 0);
  WSALookupServiceEnd(lookup);
}

}  // namespace

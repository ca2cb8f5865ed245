// The trace stream over a COM stream: what it says is left to read, and a
// block the map declares longer than the stream.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Kivra/SorStream.h"
#include "common/sor/SorBlockSpecial.h"
#include "common/sor/SorFileException.h"
#include "common/sor/ZrvSorData.h"
#include "win/objbase.h"

using namespace Quendor::Sor;

namespace {

// A memory stream holding the bytes, at position 0.
IStream* StreamOf(const std::vector<uint8_t>& bytes)
{
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK)
    return nullptr;
  ULONG written = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

TEST(SorStreamTest, BytesLeftAndArraysBeyondThem)
{
  IStream* stream = StreamOf({1, 0, 2, 0, 3, 0});
  ASSERT_NE(stream, nullptr);
  SorStream file(stream);
  EXPECT_EQ(file.bytesLeft(), 6u);
  std::vector<uint16_t> array{9};
  EXPECT_THROW(file.readArray(array, 4), SorFileException);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(file.tell(), 0u);
  file.readArray(array, 2);
  EXPECT_EQ(array, (std::vector<uint16_t>{1, 2}));
  EXPECT_EQ(file.bytesLeft(), 2u);
  file.seek(10);  // a COM stream may stand past its end
  EXPECT_EQ(file.bytesLeft(), 0u);
  stream->Release();
}

TEST(SorStreamTest, ABlockLongerThanTheStreamKeepsTheBytesItHolds)
{
  const char* source = std::getenv("PROJECT_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  std::ifstream in(
      std::filesystem::path(source) / "Kivra/src/common/sor/tests/hostile/kivra-empty-id-block-past-end.sor",
      std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 696u);
  IStream* stream = StreamOf(bytes);
  ASSERT_NE(stream, nullptr);
  SorStream file(stream);
  ZrvSorData trace;
  trace.read(file);
  const auto* block = dynamic_cast<const SorBlockSpecial*>(trace.getBlock(""));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->m_Data, std::vector<uint8_t>(bytes.end() - 16, bytes.end()));
  stream->Release();
}

}  // namespace

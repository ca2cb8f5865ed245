// Program images of the signal processor: hex text ("EXE"), plain binary
// and the scrambled binary ("BIT"), and the boot sequence that loads one
// and starts it.
#include <cstdio>
#include <string>
#include <vector>

#include "TMeasDeviceRoot.h"
#include "utility/HostFile.h"

using measwire::Byte;
using measwire::Op;

namespace {

// The scramble of "BIT" images: every byte of the file is XOR'ed with this.
constexpr uint8_t kBitScramble = 0xA5;

}  // namespace

int32_t TMeasDeviceRoot::BootDsp(const char* path, const char* kind, uint16_t start)
{
  if (!kind || kind[0] == '\0')
    return 1;
  uint8_t type = 0;
  if (Port) {
    if (TypeQuery(type))
      DevInfo[devinfo::kTypeByte] = type;
    else
      ErrorCode = 12;
  }
  if (LoadDspImage(path, kind, start) != kImageOk) {
    ErrorCode = 10;
    return 0;
  }
  // A load refused because of a pending error loaded nothing.
  if (ErrorCode != 0)
    return 0;
  uint8_t state = 0;
  if (Identify(state) == 0) {
    ErrorCode = 8;
    return 0;
  }
  SetDspState(state);
  if (Port) {
    SendOp(Op::StartProgram);
    SendWord(start);
    Pause(5);
    if (TypeQuery(type))
      DevInfo[devinfo::kTypeByte] = type;
  }
  const int32_t answered = Identify(state);
  if (answered == 0)
    ErrorCode = 12;
  else
    SetDspState(state);
  return answered;
}

int32_t TMeasDeviceRoot::LoadDspImage(const char* path, const char* kind, uint16_t start)
{
  if (ErrorCode != 0)
    return kImageOk;
  const std::string k = kind ? kind : "";
  if (k.find("EXE") != std::string::npos)
    return LoadDspHexImage(path);
  devutil::FilePtr file = devutil::OpenFile(path, "rb");
  if (!file)
    return kImageNotOpened;
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_SET);
  const size_t n = size > 0 ? static_cast<size_t>(size) / 3 : 0;
  std::vector<uint8_t> words(n * 3);
  if (std::fread(words.data(), 3, n, file.get()) < n)
    return kImageShort;
  SetAddress("P", start);
  Pause(1);
  const bool scrambled = k.find("BIT") != std::string::npos;
  for (size_t i = 0; i < n && Port; ++i) {
    // "BIT" files hold the words last first, each byte scrambled.
    const uint8_t* g = words.data() + 3 * (scrambled ? n - 1 - i : i);
    const uint8_t x = scrambled ? kBitScramble : 0;
    SendOp(Op::WritePm);
    SendByte(static_cast<uint8_t>(g[2] ^ x));
    SendByte(static_cast<uint8_t>(g[0] ^ x));
    SendByte(static_cast<uint8_t>(g[1] ^ x));
    Pause(1);
  }
  SetResetWord(static_cast<uint16_t>(start + n));
  return kImageOk;
}

int32_t TMeasDeviceRoot::LoadDspHexImage(const char* path)
{
  devutil::FilePtr file = devutil::OpenFile(path, "r");
  if (!file)
    return kImageNotOpened;
  std::string image;
  char memory[2] = {'P', '\0'};
  uint16_t sectionAddress = 0;
  int32_t words = 0;
  char line[40];
  bool haveLine = std::fgets(line, sizeof line, file.get()) != nullptr;
  while (haveLine) {
    if (line[0] == '@') {
      memory[0] = line[1];
      unsigned short address = 0;
      if (std::fgets(line, sizeof line, file.get()) == nullptr || std::sscanf(line, "%hx", &address) != 1)
        return kImageBadSection;
      sectionAddress = address;
      if (Features().textLoads) {
        SetAddress(memory, sectionAddress, &image);
        image.push_back('\0');
      }
      SetResetWord(sectionAddress);
      haveLine = std::fgets(line, sizeof line, file.get()) != nullptr;
      continue;
    }
    unsigned long value = 0;
    if (std::sscanf(line, "%lx", &value) == 1) {
      std::string word;
      EncodeWord(memory, static_cast<uint32_t>(value), &word);
      // An image that does not fit the image buffer is refused, not cut.
      if (image.size() + word.size() > kImageBufferSize)
        return kImageBadSection;
      image += word;
      SetResetWord(static_cast<uint16_t>(ResetWord() + 1));
      ++words;
    }
    haveLine = std::fgets(line, sizeof line, file.get()) != nullptr;
  }
  if (!Port)
    return kImageOk;
  if (Features().textLoads) {
    Send(image.data(), static_cast<int32_t>(image.size()));
    return kImageOk;
  }
  uint8_t ignored = 0;
  Identify(ignored);
  std::vector<uint8_t> block(image.begin(), image.end());
  TransferBlock(block.data(), memory, sectionAddress, kWrite, words);
  Identify(ignored);
  // The read-back keeps words least significant byte first; compare in the
  // order they were written.
  const size_t w = memory[0] == 'P' ? 3 : 2;
  auto readBack = [&](std::vector<uint8_t>& back) {
    back.assign(block.size(), 0);
    TransferBlock(back.data(), memory, sectionAddress, kRead, words);
    for (size_t i = 0; i + w <= back.size(); i += w)
      std::swap(back[i], back[i + w - 1]);
  };
  std::vector<uint8_t> back;
  readBack(back);
  for (size_t i = 0; i < block.size(); ++i) {
    if (back[i] == block[i])
      continue;
    readBack(back);
    if (back != block)
      return kImageVerify;
  }
  return kImageOk;
}

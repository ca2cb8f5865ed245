// Writes the seed inputs of the identification fuzz target into a folder (a
// host path): the answers the simulated instrument gives to the exchange,
// for short- and long-record instruments of several models and dates.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnswerPort.h"
#include "DesktopIdentity.h"
#include "ZRVDevInfo.h"
#include "otdr/device/OtdrDevice.h"

namespace {

// The simulated instrument behind a port; every byte it answers is kept.
class TDevicePort : public TPort {
public:
  // The device is held by reference and must outlive the port; main declares it first for that
  // reason.
  explicit TDevicePort(OtdrDevice& device) : device_(device) {}

  int Reset() override
  {
    device_.LineReset(now_);
    return 1;
  }
  int Write(const char* buffer, int count) override
  {
    device_.Receive(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(count), now_);
    return 1;
  }
  int Read(char* buffer, int count) override
  {
    const size_t wanted = static_cast<size_t>(count < 0 ? -count : count);
    size_t got = 0;
    // Replies become ready at set times. When none is ready, the port's own clock jumps to the
    // time of the next one instead of waiting. The loop ends when no reply is pending or when the
    // next time would not move the clock on, which would otherwise spin without end.
    while (got < wanted) {
      const size_t n = device_.TakeReply(reinterpret_cast<uint8_t*>(buffer) + got, wanted - got, now_);
      got += n;
      if (n == 0) {
        const auto next = device_.NextReplyTime();
        if (!next || *next <= now_)
          break;
        now_ = *next;
      }
    }
    // A positive count is all or nothing, as in TAnswerPort, so a short exact read answers 0 and
    // adds nothing to the saved bytes.
    if (count > 0 && got < wanted)
      return 0;
    answers.insert(answers.end(), buffer, buffer + got);
    return static_cast<int>(got);
  }

  // The replies of the whole exchange in the order they were read, which is the order TAnswerPort
  // later serves them in.
  std::vector<uint8_t> answers;

private:
  OtdrDevice& device_;
  uint64_t now_ = 0;
};

void Save(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
  // Binary mode keeps a 0x0A byte from being widened to two bytes on Windows.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_identity_corpus FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  struct Instrument {
    const char* file;
    uint16_t model;
    uint8_t code;
    uint8_t monthCount, day;
    // The short rows date the instrument by monthCount and day, the long row by monthsSince2000;
    // the fields a row does not use are 0.
    uint16_t monthsSince2000;
  } instruments[] = {
      {"short-500.bin", 500, 100, 13, 5, 0},
      {"short-720.bin", 720, 107, 1, 1, 0},
      {"short-700-wrapped.bin", 700, 107, 4, 5, 0},
      {"long-900.bin", 900, 108, 0, 0, 150},
  };
  int status = 0;
  for (const Instrument& i : instruments) {
    OtdrPersonality personality = DefaultOtdrPersonality();
    personality.model = i.model;
    personality.codeByte = i.code;
    personality.monthCount = i.monthCount;
    personality.day = i.day;
    personality.monthsSince2000 = i.monthsSince2000;
    OtdrDevice device(personality);
    // Each instrument gets a new device and port, so its clock starts at 0 and its answers hold no
    // bytes of the row before.
    TDevicePort port(device);
    TIdentDevCom identity;
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0);
    // A failed exchange does not stop the run: what was answered is still saved, the other rows
    // follow, and the program ends with 1.
    if (ReadDesktopIdentity(identity, &port, record.data()) != TIdentDevCom::kOk) {
      std::fprintf(stderr, "make_identity_corpus: %s: the exchange failed\n", i.file);
      status = 1;
    }
    Save(folder / i.file, port.answers);
  }
  return status;
}

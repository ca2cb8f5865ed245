#include "DesktopIdentity.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "ZRVDevInfo.h"
#include "link/DevInfoBlock.h"
#include "standin/filetime.h"

namespace {

// Passes every call to the real port and keeps the bytes of the last read,
// which after the exchange are the identification record.
class TRecordingPort : public TPort {
public:
  explicit TRecordingPort(TPort& port) : port_(port) {}

  int Reset() override { return port_.Reset(); }
  int SetLed(int on) override { return port_.SetLed(on); }
  int Write(const char* buffer, int count) override { return port_.Write(buffer, count); }
  int Read(char* buffer, int count) override
  {
    int n = port_.Read(buffer, count);
    last_.clear();
    if (n > 0)
      last_.assign(buffer, buffer + n);
    return n;
  }
  void Sleep(int ms) override { port_.Sleep(ms); }

  const std::vector<uint8_t>& LastRead() const { return last_; }

private:
  TPort& port_;
  std::vector<uint8_t> last_;
};

}  // namespace

int32_t LocalMidnightSeconds(int year, int month, int day)
{
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  // UTC = local + bias; daylight-saving time adds its own bias.
  const int64_t biasMinutes = static_cast<int64_t>(zone.Bias) + zone.DaylightBias;
  return static_cast<int32_t>(
      win::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + biasMinutes * 60);
}

bool IdentificationRecordDate(const uint8_t* b, int length, int32_t& seconds)
{
  if (length == 11) {
    const int model = b[0] + 256 * b[1];
    // Month count 1 = January 1990.
    int n = b[7] - 1;
    int year = 1990 + n / 12;
    int day = b[8];
    // The month byte wraps for the later models.
    if (model > 650 && year < 2005) {
      n += 256;
      year = 1990 + n / 12;
      day = b[8] - 1;
    }
    seconds = LocalMidnightSeconds(year, n % 12 + 1, day);
    return true;
  }
  if (length == 14) {
    const int months = b[6] + 256 * b[7];  // w3: months since January 2000
    // The long record carries no day: the first of the month.
    seconds = LocalMidnightSeconds(2000 + months / 12, months % 12 + 1, 1);
    return true;
  }
  return false;
}

int ReadDesktopIdentity(TIdentDevCom& identity, TPort* port, uint8_t* record)
{
  if (!port || !record)
    return TIdentDevCom::kNoPortOrRecord;
  // The instrument's block carries the same head; only the fourth word sits
  // elsewhere.
  std::vector<uint8_t> block(devinfo::kSize, 0);
  std::memcpy(block.data(), record, zrvdevinfo::kDate);
  std::memcpy(block.data() + devinfo::kResetWord, record + zrvdevinfo::kFourthWord, 2);

  TRecordingPort recording(*port);
  const int result = identity.ReadDeviceIdentity(&recording, block.data());

  std::memcpy(record, block.data(), zrvdevinfo::kDate);
  std::memcpy(record + zrvdevinfo::kFourthWord, block.data() + devinfo::kResetWord, 2);
  if (result == TIdentDevCom::kOk) {
    const auto& bytes = recording.LastRead();
    int32_t seconds = 0;
    if (IdentificationRecordDate(bytes.data(), static_cast<int>(bytes.size()), seconds))
      std::memcpy(record + zrvdevinfo::kDate, &seconds, sizeof seconds);
  }
  return result;
}

// The desktop form of the identification: the fields of the desktop record
// and the record's date.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "DesktopIdentity.h"
#include "ZRVDevInfo.h"

namespace {

// A port that answers the exchange from a script.
class ScriptPort : public TPort {
public:
  explicit ScriptPort(std::vector<uint8_t> answers) : answers_(answers.begin(), answers.end()) {}
  int Reset() override { return 1; }
  int Write(const char* b, int n) override
  {
    sent.append(b, static_cast<size_t>(n));
    return 1;
  }
  int Read(char* b, int n) override
  {
    // A script with too few bytes left gives nothing and keeps what it has, so a truncated answer
    // looks like a read that timed out.
    if (static_cast<int>(answers_.size()) < n)
      return 0;
    for (int i = 0; i < n; ++i) {
      b[i] = static_cast<char>(answers_.front());
      answers_.pop_front();
    }
    return n;
  }
  std::string sent;

private:
  std::deque<uint8_t> answers_;
};

int32_t StoredDate(const std::vector<uint8_t>& r)
{
  int32_t v;
  // Copied bytewise because the date's place in the byte record need not be aligned for an
  // int32_t.
  std::memcpy(&v, r.data() + zrvdevinfo::kDate, 4);
  return v;
}

TEST(DesktopIdentity, ShortRecordFieldsAndDate)
{
  struct Case {
    uint16_t model;
    // The same two bytes, 13 and 5, give both dates. Counting January 1990 as month 1, 13 is
    // January 1991; for model 700, 13 + 256 = 269 is May 2012, and the day drops from 5 to 4.
    int year, month, day;
  } cases[] = {
      {500, 1991, 1, 5},  // month count 13, day 5
      {700, 2012, 5, 4},  // the month byte wrapped: n + 256, day - 1
  };
  TIdentDevCom identity;
  for (const Case& c : cases) {
    // Words come low byte first: 0x2A 0x00 is 42, 0xA8 0x61 is 25000 and 0x04 0x00 is 4.
    ScriptPort port({0x21, 107, static_cast<uint8_t>(c.model & 0xFF), static_cast<uint8_t>(c.model >> 8), 0x2A, 0x00, 2,
                     0xA8, 0x61, 13, 5, 0x04, 0x00});
    // The 0xEE filling shows which bytes the reader leaves alone, such as the third word, which a
    // short record does not carry.
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0xEE);
    ASSERT_EQ(ReadDesktopIdentity(identity, &port, record.data()), 0);
    EXPECT_EQ(port.sent, std::string("\x80\x08P", 3));
    EXPECT_EQ(record[2] + 256 * record[3], c.model);
    EXPECT_EQ(record[4] + 256 * record[5], 42);
    EXPECT_EQ(record[6], 0xEE);
    double version;
    std::memcpy(&version, record.data() + 8, 8);
    EXPECT_DOUBLE_EQ(version, 2.5);  // 2 + 25000 x 0.00002
    EXPECT_EQ(record[zrvdevinfo::kFourthWord] + 256 * record[zrvdevinfo::kFourthWord + 1], 1024);
    EXPECT_EQ(StoredDate(record), LocalMidnightSeconds(c.year, c.month, c.day)) << c.model;
  }
}

TEST(DesktopIdentity, LongRecordAndItsCheckWord)
{
  // w0..w5 and their sum.
  const uint16_t w[6] = {720, 0, 123, 150, 7, 2048};
  std::vector<uint8_t> answer = {0x21, 108};
  // The sum covers the six words but not the two code bytes, and is kept to 16 bits. Here it is
  // 720 + 0 + 123 + 150 + 7 + 2048 = 3048, or 0x0BE8, sent as E8 0B.
  uint16_t sum = 0;
  for (uint16_t v : w) {
    answer.push_back(static_cast<uint8_t>(v & 0xFF));
    answer.push_back(static_cast<uint8_t>(v >> 8));
    sum = static_cast<uint16_t>(sum + v);
  }
  TIdentDevCom identity;
  {
    std::vector<uint8_t> good = answer;
    good.push_back(static_cast<uint8_t>(sum & 0xFF));
    good.push_back(static_cast<uint8_t>(sum >> 8));
    ScriptPort port(good);
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0xEE);
    ASSERT_EQ(ReadDesktopIdentity(identity, &port, record.data()), 0);
    // The second code byte picks the request: 107 is followed by P for the short record, 108 by S
    // for the long one.
    EXPECT_EQ(port.sent, std::string("\x80\x08S", 3));
    EXPECT_EQ(record[2] + 256 * record[3], 720);
    EXPECT_EQ(record[4] + 256 * record[5], 0);
    EXPECT_EQ(record[6] + 256 * record[7], 7);
    double version;
    std::memcpy(&version, record.data() + 8, 8);
    // The long record holds the version in hundredths, so the word 123 reads as 1.23.
    EXPECT_DOUBLE_EQ(version, 1.23);
    EXPECT_EQ(record[zrvdevinfo::kFourthWord] + 256 * record[zrvdevinfo::kFourthWord + 1], 2048);
    // 150 months after January 2000: July 2012.
    EXPECT_EQ(StoredDate(record), LocalMidnightSeconds(2012, 7, 1));
  }
  {
    std::vector<uint8_t> bad = answer;
    // One more than the true sum, so only the check word can cause the refusal.
    bad.push_back(static_cast<uint8_t>((sum + 1) & 0xFF));
    bad.push_back(static_cast<uint8_t>((sum + 1) >> 8));
    ScriptPort port(bad);
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0xEE);
    // A record that fails its own check identifies nothing (the shared
    // exchange reports it as unreadable) and leaves the record beyond the
    // two code bytes as it was.
    EXPECT_EQ(ReadDesktopIdentity(identity, &port, record.data()), 7);
    EXPECT_EQ(record[0], 0x21);
    EXPECT_EQ(record[1], 108);
    for (size_t i = 2; i < zrvdevinfo::kSize; ++i)
      ASSERT_EQ(record[i], 0xEE) << i;
  }
}

TEST(DesktopIdentity, FailuresByStep)
{
  TIdentDevCom identity;
  struct Case {
    std::vector<uint8_t> answers;
    // Each result names the step that failed: 3 without a first byte, 4 without the second, and 7
    // when the body is cut short, the same value a wrong check word gives.
    int result;
  } cases[] = {
      {{}, 3},
      {{0x21}, 4},
      {{0x21, 107, 1, 2, 3}, 7},
      {{0x21, 108, 1, 2, 3}, 7},
  };
  for (const Case& c : cases) {
    ScriptPort port(c.answers);
    std::vector<uint8_t> record(zrvdevinfo::kSize, 0);
    EXPECT_EQ(ReadDesktopIdentity(identity, &port, record.data()), c.result);
  }
}

TEST(DesktopIdentity, LocalMidnightOfTheEpoch)
{
  TIME_ZONE_INFORMATION zone{};
  GetTimeZoneInformation(&zone);
  // The biases are minutes to add to local time to reach UTC. With a bias of 300 and a daylight
  // bias of -60, local midnight falls 240 x 60 = 14400 seconds after the epoch.
  EXPECT_EQ(LocalMidnightSeconds(1970, 1, 1), (zone.Bias + zone.DaylightBias) * 60);
  // 2000 was a leap year, so 29 February lies between and the gap is two days.
  EXPECT_EQ(LocalMidnightSeconds(2000, 3, 1) - LocalMidnightSeconds(2000, 2, 28), 2 * 86400);
}

}  // namespace

/*
 * Checks the text TLogFile writes, with the clock and the time zone pinned so that stamps can be
 * compared exactly. Each test opens a log in a temporary folder, writes through its methods, lets
 * the log go out of scope and then reads the file back. The expected text is put together from
 * Header() and kStamp, because the header goes out with the first record and not on opening. The
 * clock and TZ belong to the whole process, so the fixture sets them before each test and puts
 * them back after it.
 */
#include "utility/TLogFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <standin/clock.h>

#include "TempFolder.h"

namespace {

const std::string kHyphens(61, '-');

// Local time pinned to 2020-01-01 01:02:03.456 UTC with the zone UTC.
class LogTest : public ::testing::Test {
protected:
  // TZ is copied into a string because setenv may invalidate the pointer from getenv. The separate
  // flag tells a variable that was empty from one that was not set. tzset must follow each change,
  // or the C library may go on using the old zone.
  void SetUp() override
  {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz == nullptr ? std::string() : tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC0", 1);
    tzset();
    // The offset counts units of 100 ns: 1 h 2 min 3.456 s is 3723.456 s, times 10,000,000 gives
    // 37234560000.
    clock_ = std::make_shared<win::ManualClock>(win::ManualClock::kDefaultStart + 37234560000ull);
    win::SetClock(clock_);
  }
  void TearDown() override
  {
    win::SetClock(nullptr);
    if (hadTz_) {
      setenv("TZ", savedTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  std::string Path(const std::string& name) const { return dir_.Narrow(name); }

  TempFolder dir_;
  std::shared_ptr<win::ManualClock> clock_;
  std::string savedTz_;
  bool hadTz_ = false;
};

// The milliseconds follow an apostrophe, not a point.
const char kStamp[] = "01.01.2020 01:02:03'456";

// Four lines: hyphens, stamp, an empty line, hyphens. The thread test skips exactly this many.
std::string Header() { return kHyphens + "\n" + kStamp + "\n\n" + kHyphens + "\n"; }

TEST_F(LogTest, FirstRecordOfARunFollowsTheHeader)
{
  {
    TLogFile log(Path("a.log").c_str(), true, 0);
    ASSERT_TRUE(log.IsOpen());
    log.Error('A', "Load failed", "x.sor");
    log.Message('M', "Started", nullptr);
    // A null title or detail is written as empty text, but the blanks around it stay: hence the
    // two blanks before "detail" and the one after "Started".
    log.Warning('W', nullptr, "detail");
    log.WriteValue("count", -7);
    log.WriteLine("plain", nullptr);
  }
  EXPECT_EQ(dir_.Read("a.log"), Header() + std::string(kStamp) + "  A E\t Load failed x.sor\n" + kStamp +
                                    "  M M\t Started \n" + kStamp +
                                    "  W W\t  detail\n"
                                    "count = -7\n"
                                    "plain \n");
}

TEST_F(LogTest, TruncateStartsEmptyAppendFollowsTheOldContent)
{
  dir_.Write("t.log", "old content\n");
  {
    TLogFile log(Path("t.log").c_str(), false, 0);
    log.Message('X', "second run", "d");
  }
  const std::string appended = "old content\n" + Header() + kStamp + "  X M\t second run d\n";
  EXPECT_EQ(dir_.Read("t.log"), appended);
  {
    TLogFile log(Path("t.log").c_str(), false, 0);
    log.Message('X', "third run", "d");
  }
  EXPECT_EQ(dir_.Read("t.log"), appended + Header() + kStamp + "  X M\t third run d\n");
  {
    // Opening with truncation and writing nothing leaves an empty file, since the header waits for
    // a record.
    TLogFile log(Path("t.log").c_str(), true, 0);
  }
  EXPECT_EQ(dir_.Read("t.log"), "");
}

TEST_F(LogTest, LevelMaskSelectsKinds)
{
  struct Case {
    uint32_t mask;
    const char* kinds;
  };
  // Bit 1 lets errors through, 2 warnings and 4 messages. So 6 is 2 + 4 and gives "MW", in the
  // order in which the loop below looks for the kinds.
  const Case cases[] = {{1, "E"}, {2, "W"}, {4, "M"}, {0, ""}, {7, "EMW"}, {6, "MW"}};
  for (const auto& c : cases) {
    {
      TLogFile log(Path("m.log").c_str(), true, 0);
      log.SetLevelMask(c.mask);
      log.Error('S', "e", "");
      log.Message('S', "m", "");
      log.Warning('S', "w", "");
      // Values do not pass through the mask: this line is expected even for mask 0, where no
      // header is written.
      log.WriteValue("v", 1);
    }
    const std::string text = dir_.Read("m.log");
    std::string kinds;
    for (const char kind : {'E', 'M', 'W'}) {
      if (text.find(std::string("S ") + kind + "\t") != std::string::npos)
        kinds += kind;
    }
    EXPECT_EQ(kinds, c.kinds) << c.mask;
    EXPECT_NE(text.find("v = 1\n"), std::string::npos) << c.mask;
    // No record, no header.
    EXPECT_EQ(text.find(kHyphens) != std::string::npos, c.mask != 0) << c.mask;
  }
}

TEST_F(LogTest, EchoRepeatsRecordsOnStandardErrorButNotTheHeader)
{
  testing::internal::CaptureStderr();
  {
    // The last argument 1 turns the echo on; 0 and 2 leave it off, as the second half shows for 2.
    TLogFile log(Path("e.log").c_str(), true, 1);
    log.Error('E', "to both", "d");
    log.WriteLine("file only", "x");
  }
  const std::string echoed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(echoed, std::string(kStamp) + "  E E\t to both d\n");
  EXPECT_EQ(dir_.Read("e.log"), Header() + kStamp + "  E E\t to both d\nfile only x\n");

  testing::internal::CaptureStderr();
  {
    TLogFile log(Path("e2.log").c_str(), true, 2);
    log.Error('E', "file", "d");
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, RecordWithoutTimeStamp)
{
  {
    TLogFile log(Path("n.log").c_str(), true, 0);
    // The false drops the stamp and its two blanks from the record, but the header before it still
    // carries the time.
    log.WriteRecord('P', 'M', "meter", "on", false);
  }
  EXPECT_EQ(dir_.Read("n.log"), Header() + "P M\t meter on\n");
}

TEST_F(LogTest, UnopenedLogWritesNothing)
{
  testing::internal::CaptureStderr();
  // The echo is on here, yet a log that could not be opened must not write to standard error
  // either.
  TLogFile log(Path("no\\folder\\x.log").c_str(), true, 1);
  EXPECT_FALSE(log.IsOpen());
  log.Error('A', "e", "d");
  log.WriteValue("v", 1);
  log.WriteLine("l", "d");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, RecordsFromSeveralThreadsNeverInterleave)
{
  constexpr int kThreads = 8;
  constexpr int kRecords = 400;
  {
    TLogFile log(Path("mt.log").c_str(), true, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&log, t] {
        // Each thread repeats its own letter 150 times, so a piece of another thread's line inside
        // a record breaks the pattern below.
        const std::string body(150, static_cast<char>('a' + t));
        for (int i = 0; i < kRecords; ++i) {
          const std::string detail = std::to_string(t) + ":" + std::to_string(i);
          switch (i % 3) {
          case 0:
            log.Error(static_cast<char>('0' + t), body.c_str(), detail.c_str());
            break;
          case 1:
            log.Message(static_cast<char>('0' + t), body.c_str(), detail.c_str());
            break;
          default:
            log.WriteLine(body.c_str(), detail.c_str());
            break;
          }
        }
      });
    }
    // The threads hold the log by reference and must end before the scope closes it.
    for (auto& thread : threads)
      thread.join();
  }
  std::istringstream in(dir_.Read("mt.log"));
  std::string line;
  for (int i = 0; i < 4; ++i)
    std::getline(in, line);  // the header
  // Group 1 is the optional stamp and source, since WriteLine writes neither. Group 3 takes the
  // first letter and \3 demands the same one 149 times more. Groups 4 and 5 are the thread and
  // record numbers of the detail.
  const std::regex record("(01\\.01\\.2020 01:02:03'456  ([0-7]) [EM]\\t )?([a-h])\\3{149} ([0-7]):([0-9]+)");
  std::set<std::string> seen;
  int count = 0;
  while (std::getline(in, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, record)) << line;
    // Letter and thread number must belong together: 'c' - 'a' is 2, so the detail must start with
    // "2:".
    EXPECT_EQ(m[3].str()[0] - 'a', std::stoi(m[4].str())) << line;
    if (m[2].matched) {
      EXPECT_EQ(m[2].str(), m[4].str()) << line;
    }
    seen.insert(m[4].str() + ":" + m[5].str());
    ++count;
  }
  // The count shows lost or extra lines, and the set shows repeated ones: 8 * 400 = 3200 for both.
  EXPECT_EQ(count, kThreads * kRecords);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
}

}  // namespace

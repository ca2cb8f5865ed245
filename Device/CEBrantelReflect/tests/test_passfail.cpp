// Pass/fail sets and their file: reading, grading limits, change
// notification and round trips, with a write that fails half-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CoreTestSupport.h"
#include "ToolkitTestSupport.h"
#include "appcore/PassFailThresholdsContainer.h"

namespace {

// The same file twice: this is the path the container is given, and kHostPath is where the test
// finds it below the machine's root. Change both together, or Read writes one file and the
// container looks for another.
constexpr const char16_t* kPath = u"\\Hard Disk\\Software\\reflect\\etc_gui\\pass_fail_thresholds.ini";
constexpr const char* kHostPath = "Hard Disk/Software/reflect/etc_gui/pass_fail_thresholds.ini";

class CountingObserver : public CPassFailThresholdsContainerObserver {
public:
  void OnThresholdsChanged(PassFailThresholdsContainer&) override { ++calls; }
  int calls = 0;
};

class PassFail : public CoreMachineTest {
protected:
  // The observer is attached before a test reads anything, so a test's first successful read
  // already counts as one call.
  void SetUp() override
  {
    CoreMachineTest::SetUp();
    container_.AddObserver(&observer_);
  }
  // Replaces the whole file with the text, then reads it through the container; the result is the
  // container's own, so a test can assert on it.
  bool Read(const std::string& text)
  {
    machine_->Write(kHostPath, text);
    return container_.ReadFromDisk(kPath);
  }
  // Opened as binary so that line ends compare byte for byte with what was written.
  std::string FileText() const
  {
    std::ifstream in(machine_->Root() / kHostPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  PassFailThresholdsContainer container_;
  CountingObserver observer_;
};

TEST_F(PassFail, ReadsSectionsAsTheFileSaysThem)
{
  ASSERT_TRUE(
      Read("loss=9\n"
           "[default]\r\nimmutable=true\r\nloss=0.5\r\nreflectance=-40\r\nattenuation_1550=0.25\r\n"
           "attenuation_1310=0.35\r\nattenuation_01550=0.3\r\n"
           "[b]\nimmutable=TRUE\nloss =7\nloss=1.5dB\nattenuation_1625nm=0.4\n; a comment\nstray\n"
           "[Empty]\n"
           "[twice]\nimmutable=true\nloss=1\nattenuation_850=3\n"
           "[twice]\nreflectance=-55\n"));
  // One call for the whole file, not one for each section.
  EXPECT_EQ(observer_.calls, 1);
  // Five section headers but four names, since "twice" appears two times. The loss=9 above the
  // first header makes no set.
  ASSERT_EQ(container_.GetThresholdsNum(), 4u);
  // Capitals sort first.
  EXPECT_EQ(container_.GetName(0), u"Empty");
  EXPECT_EQ(container_.GetName(1), u"b");
  EXPECT_EQ(container_.GetName(2), u"default");
  EXPECT_EQ(container_.GetIndexByName(u"twice"), 3u);

  const PassFailThresholds& def = container_.GetThresholdsByName(u"default");
  EXPECT_TRUE(container_.IsImmutable(2));
  EXPECT_DOUBLE_EQ(def.GetLoss(), 0.5);
  EXPECT_DOUBLE_EQ(def.GetReflectance(), -40);
  // Three attenuation lines leave two limits: 01550 and 1550 are the same number, so 0.3
  // overwrites 0.25 in the first place.
  ASSERT_EQ(def.GetAttenuationsNum(), 2u);
  EXPECT_EQ(def.GetAttenuation(0).first, 1550);
  EXPECT_DOUBLE_EQ(def.GetAttenuation(0).second, 0.3);  // later limit, earlier place
  EXPECT_DOUBLE_EQ(def.GetAttenuationThreshold(1310), 0.35);
  EXPECT_DOUBLE_EQ(def.GetAttenuationThreshold(1490), 0.5);

  const PassFailThresholds& b = container_.GetThresholdsByName(u"b");
  // The value is compared by case: TRUE does not make the set immutable, while true does for
  // "default".
  EXPECT_FALSE(container_.IsImmutable(1));
  EXPECT_DOUBLE_EQ(b.GetLoss(), 1.5);
  EXPECT_DOUBLE_EQ(b.GetAttenuationThreshold(1625), 0.4);

  EXPECT_EQ(container_.GetThresholdsByName(u"Empty").GetAttenuationsNum(), 0u);
  // The fallback for a wavelength without a limit is 0.5 and not the set's own loss: a section
  // without a loss line has loss 0, as "twice" shows below.
  EXPECT_DOUBLE_EQ(container_.GetThresholdsByName(u"Empty").GetAttenuationThreshold(1310), 0.5);
  // The later section of a name replaces the earlier one whole.
  const PassFailThresholds& twice = container_.GetThresholdsByName(u"twice");
  EXPECT_FALSE(container_.IsImmutable(3));
  EXPECT_DOUBLE_EQ(twice.GetLoss(), 0);
  EXPECT_DOUBLE_EQ(twice.GetReflectance(), -55);
  EXPECT_EQ(twice.GetAttenuationsNum(), 0u);
  EXPECT_FALSE(container_.HasThresholdsWithName(u"Default"));
  ExpectFatal([&] { container_.GetThresholdsByName(u"Default"); });
  // With four sets the last index is 3, so 4 is the first one out of range.
  ExpectFatal([&] { container_.GetThresholds(4); });
}

TEST_F(PassFail, EmptyFilesAndMissingFiles)
{
  ASSERT_TRUE(Read("[a]\nloss=1\n"));
  // A file with values but no section reads successfully: it empties the container and notifies.
  ASSERT_TRUE(Read("loss=1\nreflectance=2\n"));
  EXPECT_EQ(container_.GetThresholdsNum(), 0u);
  EXPECT_EQ(observer_.calls, 2);
  // Puts one set back, so that the failed read below has something to keep.
  ASSERT_TRUE(Read("[a]\nloss=1\n"));
  std::filesystem::remove(machine_->Root() / kHostPath);
  // A failed read keeps what was held and tells nobody.
  EXPECT_FALSE(container_.ReadFromDisk(kPath));
  EXPECT_EQ(container_.GetThresholdsNum(), 1u);
  EXPECT_EQ(observer_.calls, 3);
}

TEST_F(PassFail, SetThresholdsTellsOnlyRealChanges)
{
  ASSERT_TRUE(Read("[a]\nloss=0.5\nreflectance=-40\nattenuation_1310=0.35\nattenuation_1550=0.25\n"));
  observer_.calls = 0;
  PassFailThresholds same;
  same.SetLoss(0.5 + 5e-7);
  same.SetReflectance(-40);
  // Set in the opposite order to the file, 1550 before 1310: the order of the limits does not
  // count as a change, nor does a difference of 5e-7.
  same.SetAttenuationThreshold(1550, 0.25);
  same.SetAttenuationThreshold(1310, 0.35 - 5e-7);
  container_.SetThresholds(0, same);
  EXPECT_EQ(observer_.calls, 0);
  PassFailThresholds changed = same;
  changed.SetAttenuationThreshold(1310, 0.36);
  container_.SetThresholds(0, changed);
  EXPECT_EQ(observer_.calls, 1);
  EXPECT_DOUBLE_EQ(container_.GetThresholds(0).GetAttenuationThreshold(1310), 0.36);
  // Each limit here is also in changed, with the same value; the 1550 limit is what is missing. A
  // comparison that looked up just the left side's limits would call the two equal.
  PassFailThresholds fewer;
  fewer.SetLoss(0.5);
  fewer.SetReflectance(-40);
  fewer.SetAttenuationThreshold(1310, 0.36);
  EXPECT_NE(fewer, changed);
}

TEST_F(PassFail, WriteAndReadBackKeepsOrderAndSixDigits)
{
  // The second name is "мой" in Windows-1251 bytes; it is looked up as UTF-16 after the round
  // trip.
  ASSERT_TRUE(
      Read("[default]\nimmutable=true\nloss=0.5\nreflectance=-40\n"
           "[\xEC\xEE\xE9]\nloss=0.1234567\nreflectance=-35.5\nattenuation_1625=0.4\nattenuation_1310=0.35\n"));
  ASSERT_TRUE(container_.WriteToDisk(kPath));
  // The input's bare \n becomes \r\n, the missing immutable line is written as false, and
  // 0.1234567 is rounded to 0.123457. The limits stay as read, 1625 before 1310, not sorted by
  // wavelength.
  EXPECT_EQ(FileText(),
            "[default]\r\nimmutable=true\r\nloss=0.5\r\nreflectance=-40\r\n\r\n"
            "[\xEC\xEE\xE9]\r\nimmutable=false\r\nloss=0.123457\r\nreflectance=-35.5\r\n"
            "attenuation_1625=0.4\r\nattenuation_1310=0.35\r\n\r\n");
  // A fresh container, so the values checked come from the written file and not from memory.
  PassFailThresholdsContainer back;
  ASSERT_TRUE(back.ReadFromDisk(kPath));
  ASSERT_EQ(back.GetThresholdsNum(), 2u);
  EXPECT_TRUE(back.IsImmutable(back.GetIndexByName(u"default")));
  const PassFailThresholds& mine = back.GetThresholdsByName(u"мой");
  EXPECT_DOUBLE_EQ(mine.GetLoss(), 0.123457);
  EXPECT_EQ(mine.GetAttenuation(0).first, 1625);
  EXPECT_EQ(mine.GetAttenuation(1).first, 1310);
  EXPECT_FALSE(std::filesystem::exists(machine_->Root() / (std::string(kHostPath) + ".tmp")));
}

// A write that cannot be finished leaves the old file as it was.
TEST_F(PassFail, FailedWriteKeepsTheOldFile)
{
  // Bare \n and no reflectance line: had the file been written again, its text would differ from
  // this.
  const std::string old = "[default]\nimmutable=true\nloss=0.5\n";
  ASSERT_TRUE(Read(old));
  // The temporary file's place is taken by a folder: the new text cannot be written.
  std::filesystem::create_directories(machine_->Root() / (std::string(kHostPath) + ".tmp"));
  EXPECT_FALSE(container_.WriteToDisk(kPath));
  EXPECT_EQ(FileText(), old);
}

}  // namespace

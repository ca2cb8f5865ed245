// The lasers from opm.ini's two sections (or the engine's list) and the
// commands that switch them, against a scripted engine service.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "appcore/LightSource.h"
#include "standin/path.h"
#include "win/TempMachine.h"

namespace {

namespace fs = std::filesystem;

// The tests write an opm.ini, build a LightSourceConfig from it and drive a LightSource, while
// Engine plays the engine service. Engine is passed as a plain function pointer and can carry no
// state, so its script and its record live in these globals. SetUp resets them before each test,
// and a test changes them before the call they should affect.
std::vector<uint32_t> commands;
int32_t answer = 1;
std::vector<std::pair<uint16_t, uint16_t>> engineLasers;

// For a laser command, in points at one 32-bit word and out must be null. For the list, in
// receives the count and out receives an array made with new[], which this function neither keeps
// nor frees.
int32_t Engine(int32_t code, void* in, void* out)
{
  if (code == LightSource::kLaserService) {
    EXPECT_EQ(out, nullptr);
    commands.push_back(*static_cast<uint32_t*>(in));
    return answer;
  }
  if (code == LightSourceConfig::kLaserListService) {
    auto* pairs = new uint16_t[2 * engineLasers.size()];
    // The engine puts the wavelength first and the identifier second, the reverse of the order
    // Pairs prints: {1625, 9} comes out as "{9,1625}".
    for (size_t i = 0; i < engineLasers.size(); ++i) {
      pairs[2 * i] = engineLasers[i].first;
      pairs[2 * i + 1] = engineLasers[i].second;
    }
    *static_cast<int32_t*>(in) = static_cast<int32_t>(engineLasers.size());
    *static_cast<uint16_t**>(out) = pairs;
    return 1;
  }
  return 0;
}

class LightSourceTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    commands.clear();
    answer = 1;
    // Identifier 9 appears in none of the ini texts, so "{9,1625}" in a result proves that the
    // list came from the engine.
    engineLasers = {{1625, 9}};
  }
  // The file is truncated on opening, so each call replaces the previous opm.ini completely.
  void WriteIni(const std::string& text)
  {
    const fs::path path = win::ToHostPath(u"\\opm.ini");
    std::ofstream(path, std::ios::binary) << text;
  }
  // A new config is built on each call, so it sees the opm.ini written just before. The default
  // unit "7" matches the section [LightSource_7].
  std::vector<LaserEntry> Lasers(const CString& deviceId = u"7")
  {
    LightSourceConfig config("\\opm.ini", deviceId, &Engine);
    std::vector<LaserEntry> lasers;
    for (size_t i = 0; i < config.GetLasersNum(); ++i)
      lasers.push_back(config.GetLaser(i));
    return lasers;
  }
  static std::string Pairs(const std::vector<LaserEntry>& lasers)
  {
    std::string text;
    for (const LaserEntry& l : lasers)
      text += "{" + std::to_string(l.id) + "," + std::to_string(l.wavelength) + "}";
    return text;
  }

  win::testing::TempMachine machine_{win::MachineKind::Instrument, "lightsource"};
};

constexpr const char* kGeneral =
    "[LightSource]\nLsLasersNum=2\nLsLaserId0=1\nLsLaserWaveLength0=1310\nLsLaserId1=2\nLsLaserWaveLength1=1550\n";

// The unit's section wins key by key: overriding entry 0 gives {3,1625} while entry 1 stays
// {2,1550} from the general section. A unit count of 1 cuts the list, a count of 5 still gives
// two. When the ini yields no laser at all, through a missing or unreadable count or a first
// identifier of 0, the engine's list takes over.
TEST_F(LightSourceTest, SectionsMerge)
{
  const struct {
    const char* name;
    std::string ini;
    const char* lasers;
  } cases[] = {
      {"general only", kGeneral, "{1,1310}{2,1550}"},
      {"unit entry overrides", std::string(kGeneral) + "[LightSource_7]\nLsLaserId0=3\nLsLaserWaveLength0=1625\n",
       "{3,1625}{2,1550}"},
      {"unit count shortens", std::string(kGeneral) + "[LightSource_7]\nLsLasersNum=1\n", "{1,1310}"},
      {"count never lengthens", std::string(kGeneral) + "[LightSource_7]\nLsLasersNum=5\n", "{1,1310}{2,1550}"},
      {"another unit's section is not read", std::string(kGeneral) + "[LightSource_8]\nLsLasersNum=1\n",
       "{1,1310}{2,1550}"},
      {"no count anywhere: the engine's list",
       "[LightSource]\nLsLaserId0=1\nLsLaserWaveLength0=1310\n[LightSource_7]\nNoOPM=1\n", "{9,1625}"},
      {"a missing wavelength ends the list",
       "[LightSource]\nLsLasersNum=2\nLsLaserId0=1\nLsLaserWaveLength0=1310\nLsLaserId1=2\n", "{1,1310}"},
      {"a count that is no number is 0", "[LightSource]\nLsLasersNum=two\nLsLaserId0=1\nLsLaserWaveLength0=1310\n",
       "{9,1625}"},
      {"an identifier of 0 ends the list", "[LightSource]\nLsLasersNum=2\nLsLaserId0=0\nLsLaserWaveLength0=1310\n",
       "{9,1625}"},
  };
  for (const auto& c : cases) {
    WriteIni(c.ini);
    EXPECT_EQ(Pairs(Lasers()), c.lasers) << c.name;
  }
}

// The general text ends inside [LightSource], so in the first case the appended NoOPM=1 belongs to
// that section and is ignored. In the unit's section the value must be 1; 2 and an empty value
// leave the flag off.
TEST_F(LightSourceTest, FlagsOnlyFromTheUnitSectionAndOnlyOne)
{
  const struct {
    std::string ini;
    bool noOpm;
  } cases[] = {
      {std::string(kGeneral) + "NoOPM=1\n", false},
      {std::string(kGeneral) + "[LightSource_7]\nNoOPM=1\n", true},
      {std::string(kGeneral) + "[LightSource_7]\nNoOPM=2\n", false},
      {std::string(kGeneral) + "[LightSource_7]\nNoOPM=\n", false},
  };
  for (const auto& c : cases) {
    WriteIni(c.ini);
    LightSourceConfig config("\\opm.ini", u"7", &Engine);
    EXPECT_EQ(config.IsNoOPM(), c.noOpm) << c.ini;
  }
}

TEST_F(LightSourceTest, MissingFileAndUnboundEngine)
{
  // SetUp writes no opm.ini, so the file really is missing here. A file without the laser sections
  // is accepted, and with a null engine the list is simply empty.
  EXPECT_THROW(LightSourceConfig("\\opm.ini", u"7", &Engine), CConfigError);
  WriteIni("[Other]\n");
  LightSourceConfig config("\\opm.ini", u"7", nullptr);
  EXPECT_EQ(config.GetLasersNum(), 0u);
}

TEST_F(LightSourceTest, CommandsAndOneLaserAtATime)
{
  WriteIni(kGeneral);
  LightSourceConfig config("\\opm.ini", u"7", &Engine);
  LightSource source(config, &Engine);
  EXPECT_FALSE(source.IsAnyLaserOn());
  EXPECT_TRUE(commands.empty()) << "nothing is sent at construction";
  // The first argument is the index in the list, not the laser's identifier; the second is the
  // mode.
  EXPECT_TRUE(source.SetLaserMode(0, 1));
  EXPECT_TRUE(source.SetLaserMode(1, 0));
  EXPECT_FALSE(source.GetLaserState(0).on);
  EXPECT_EQ(source.GetLaserState(0).mode, 0);
  EXPECT_TRUE(source.GetLaserState(1).on);
  EXPECT_TRUE(source.SwitchOff());
  EXPECT_TRUE(source.SwitchOff());
  // A command word is the identifier plus 256 times the mode: laser 1 in mode 1 is 257, laser 2 in
  // mode 0 is 2, and 0 means all off. Changing lasers sends no 0 in between, and a repeated
  // SwitchOff is sent again.
  EXPECT_EQ(commands, (std::vector<uint32_t>{1 + 256, 2, 0, 0}));
  EXPECT_FALSE(source.IsAnyLaserOn());
}

TEST_F(LightSourceTest, AnUnconfirmedCommandEndsWithAllOff)
{
  WriteIni(kGeneral);
  LightSourceConfig config("\\opm.ini", u"7", &Engine);
  LightSource source(config, &Engine);
  // The refusal also applies to the all-off command that follows 258, yet the state must still
  // read as off.
  answer = 0;
  EXPECT_FALSE(source.SetLaserMode(1, 1));
  EXPECT_FALSE(source.IsAnyLaserOn()) << "the screen never shows a state the engine did not confirm";
  EXPECT_EQ(commands, (std::vector<uint32_t>{2 + 256, 0}));
  LightSource unbound(config, nullptr);
  EXPECT_FALSE(unbound.SetLaserMode(0, 0));
  EXPECT_FALSE(unbound.IsAnyLaserOn());
}

TEST_F(LightSourceTest, WriteNoOPMKeepsTheRest)
{
  WriteIni(std::string("; lasers\r\n") + kGeneral);
  // The file has no [LightSource_7] yet, so the flag has to be added without disturbing the
  // comment or the two lasers.
  ASSERT_TRUE(LightSourceConfig::WriteNoOPM("\\opm.ini", u"7", 1));
  LightSourceConfig config("\\opm.ini", u"7", &Engine);
  EXPECT_TRUE(config.IsNoOPM());
  EXPECT_EQ(config.GetLasersNum(), 2u);
  std::ifstream in(win::ToHostPath(u"\\opm.ini"));
  std::stringstream text;
  text << in.rdbuf();
  // Searching backwards from position 0 can match only there, so this tests that the file still
  // begins with the comment.
  EXPECT_EQ(text.str().rfind("; lasers", 0), 0u) << text.str();
  EXPECT_FALSE(LightSourceConfig::WriteNoOPM("\\missing\\opm.ini", u"7", 1));
}

}  // namespace

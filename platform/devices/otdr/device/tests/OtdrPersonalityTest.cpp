// The personality file and its built-in default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "otdr/device/OtdrPersonality.h"

namespace {

// Checks that personality text, alone or loaded from disk, becomes an OtdrPersonality whose code
// byte sets the protocol level. The parser starts from the built-in default, so empty text yields
// the default unit and each key replaces only its own value. It returns false with a message on
// bad input, and the tests hold it to leaving the output untouched then. The level also bounds how
// long the unit text may be, so code and unit lines are judged together.
TEST(OtdrPersonality, DefaultIsTheLevelTwoUnit)
{
  OtdrPersonality p = DefaultOtdrPersonality();
  EXPECT_EQ(p.model, 720);
  EXPECT_EQ(p.codeByte, 107);
  EXPECT_EQ(p.ProtocolLevel(), 2);
  EXPECT_DOUBLE_EQ(p.TickNs(), 25.0);
  EXPECT_EQ(p.firmwareText.rfind("MFID=", 0), 0u);
  EXPECT_EQ(p.firmwareText.back(), '$');
  std::string error;
  OtdrPersonality parsed;
  EXPECT_TRUE(ParseOtdrPersonality("", "", parsed, error)) << error;
  EXPECT_EQ(parsed.unitText, p.unitText);
}

TEST(OtdrPersonality, ProtocolLevelFollowsTheCodeByte)
{
  // Both sides of each step are covered: 101 is still level 0, 102 to 106 are level 1, 107 alone
  // is level 2, and 108 upwards is level 3.
  const struct {
    uint8_t code;
    int level;
  } cases[] = {{0, 0}, {101, 0}, {102, 1}, {106, 1}, {107, 2}, {108, 3}, {200, 3}};
  for (const auto& c : cases) {
    OtdrPersonality p;
    p.codeByte = c.code;
    EXPECT_EQ(p.ProtocolLevel(), c.level) << int(c.code);
  }
}

TEST(OtdrPersonality, KeysReplaceTheDefaultsAndTextsAreBuiltFromLines)
{
  const char* text =
      "# a level-3 unit\n"
      "name=SIM-750-L3\n"
      "model=750\n"
      "code=109\n"
      "clock=100\n"
      "type=0x22\n"
      "firmware=MFID=OR-750\n"
      "firmware=TS=1\n"
      "firmware=$\n"
      "unit=MFID=OR-750\n"
      "unit=[Unit]\n"
      "laser=1310,-3\n"
      "laser=1550,-4.5\n"
      "link=front reflectance=-50\n"
      "link=fibre length=2000\n"
      "link=end\n";
  OtdrPersonality p;
  std::string error;
  ASSERT_TRUE(ParseOtdrPersonality(text, "", p, error)) << error;
  EXPECT_EQ(p.name, "SIM-750-L3");
  EXPECT_EQ(p.model, 750);
  EXPECT_EQ(p.typeByte, 0x22);
  EXPECT_EQ(p.ProtocolLevel(), 3);
  // Repeated keys append lines in file order. Firmware and unit lines end in CR LF, except that
  // the closing $ stands bare, while link lines end in a plain LF.
  EXPECT_EQ(p.firmwareText, "MFID=OR-750\r\nTS=1\r\n$");
  EXPECT_EQ(p.unitText, "MFID=OR-750\r\n[Unit]\r\n");
  ASSERT_EQ(p.lasers.size(), 2u);
  EXPECT_EQ(p.lasers[1].wavelengthNm, 1550);
  EXPECT_DOUBLE_EQ(p.lasers[1].launchDb, -4.5);
  EXPECT_EQ(p.linkText, "front reflectance=-50\nfibre length=2000\nend\n");
}

TEST(OtdrPersonality, FaultsAreReportedWithTheirLine)
{
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"model=70000\n", "line 1: bad value for model"},
      {"code=x\n", "line 1: bad value for code"},
      {"\nspeed=3\n", "line 2: unknown key speed"},
      {"clock\n", "line 1: no '='"},
      {"laser=1550\n", "line 1: bad value for laser"},
      {"linkcode=256\n", "line 1: bad value for linkcode"},
      {"link=fibre length=10\n", "link: "},
  };
  for (const auto& c : cases) {
    OtdrPersonality p;
    // A value that is neither the default 720 nor in any case, so a parser that reset or half
    // filled its output before failing would show.
    p.model = 1;
    std::string error;
    EXPECT_FALSE(ParseOtdrPersonality(c.text, "", p, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(p.model, 1) << "a refused file changes nothing";
  }
}

TEST(OtdrPersonality, UnitTextMustFitTheDescriptionMemoryOfItsLevel)
{
  std::string line = "unit=" + std::string(120, 'k') + "\n";
  std::string text;
  for (int i = 0; i < 5; ++i)
    text += line;  // 5 x 122 bytes: too long at level 2, fine at level 3
  OtdrPersonality p;
  std::string error;
  EXPECT_FALSE(ParseOtdrPersonality(text, "", p, error));
  EXPECT_TRUE(ParseOtdrPersonality("code=109\n" + text, "", p, error)) << error;
}

TEST(OtdrPersonality, LinkFileIsReadBesideThePersonality)
{
  auto dir = std::filesystem::temp_directory_path() / "otdr_personality_XXXXXX";
  std::string pattern = dir.string();
  // mkdtemp replaces the X's in place, so it needs a writable string, and root can be built only
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path root(pattern);
  // The temporary streams close at the end of their statements, so the files are complete before
  // they are loaded.
  std::ofstream(root / "two.link") << "fibre length=2000\nend reflectance=-20\n";
  std::ofstream(root / "unit.otdr") << "model=730\nlinkfile=two.link\n";
  OtdrPersonality p;
  std::string error;
  EXPECT_TRUE(LoadOtdrPersonality((root / "unit.otdr").string(), p, error)) << error;
  EXPECT_EQ(p.model, 730);
  EXPECT_NE(p.linkText.find("length=2000"), std::string::npos);
  std::ofstream(root / "bad.otdr") << "linkfile=missing.link\n";
  EXPECT_FALSE(LoadOtdrPersonality((root / "bad.otdr").string(), p, error));
  EXPECT_FALSE(LoadOtdrPersonality((root / "none.otdr").string(), p, error));
  std::filesystem::remove_all(root);
}

TEST(OtdrPersonality, Crc16IsTheXmodemForm)
{
  const char* check = "123456789";
  EXPECT_EQ(Crc16Xmodem(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
  // No bytes leave the initial value of 0, and the null pointer must not be read.
  EXPECT_EQ(Crc16Xmodem(nullptr, 0), 0);
}

}  // namespace

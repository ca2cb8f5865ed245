// Which font files the PDF writer takes. The program runs twice: with the
// project's own font configuration, and with one where the common families
// are Type 1 and CFF fonts (FONTCONFIG_FILE), as on many desktops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FontFileResolver.h"
#include "PdfTestSupport.h"
#include "rengine/PrinterPodofoBackend.h"
#include "rengine/RengineException.h"

// A folder without a trailing slash; the paths below add their own.
extern const char HOSTILE_FONTS_DIR[];

namespace rengine {
namespace {

using impl::FontFileCandidates;
using impl::ResolveFontFile;
using impl::WhyFontFileUnusable;

// The two paths below are built from this string at start-up, so it must stay above them: globals
// of one source are initialized from top to bottom.
const std::string HostileDir = HOSTILE_FONTS_DIR;
const std::string Type1Font = HostileDir + "/CourierNew-Type1Test.pfb";
const std::string CffFont = HostileDir + "/Arial-CFFTest.otf";

// Tells the two runs apart by the path in FONTCONFIG_FILE. The variable being set is not enough,
// as it may name some other configuration; when it is unset, getenv gives null.
bool UnderHostileFonts()
{
  const char* named = std::getenv("FONTCONFIG_FILE");
  return named && std::string(named).find("hostile-fonts") != std::string::npos;
}

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// An empty reason means usable. The refused cases are a Type 1 font, an OpenType font with CFF
// outlines, a file that is no font, a missing file and an empty path.
TEST(rengine_FontFiles, OnlyTrueTypeOutlinesAreUsable)
{
  struct Case {
    std::string path;
    bool usable;
  } cases[] = {
      {testing::DejaVuSans, true},
      {testing::LiberationSerif, true},
      {Type1Font, false},
      {CffFont, false},
      {HostileDir + "/make-fonts.sh", false},
      {"/no/such/font.ttf", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WhyFontFileUnusable(c.path).empty(), c.usable) << c.path << ": " << WhyFontFileUnusable(c.path);
}

// Holds in both runs, and even for a family that does not exist: the result is a file the PDF
// writer can take.
TEST(rengine_FontFiles, AFamilyResolvesToAUsableFileWhateverTheMachineOffers)
{
  for (const char* family : {"Courier New", "Arial", "DejaVu Sans", "Tahoma", "Times New Roman", "No Such Family"}) {
    const std::string file = ResolveFontFile(family);
    // Fatal, because without a file the next check has nothing to judge.
    ASSERT_FALSE(file.empty()) << family;
    EXPECT_EQ(WhyFontFileUnusable(file), "") << family << " -> " << file;
  }
  if (UnderHostileFonts()) {
    // The refused fonts were really offered first.
    EXPECT_EQ(FontFileCandidates("Courier New").front(), Type1Font);
    EXPECT_EQ(FontFileCandidates("Arial").front(), CffFont);
  }
}

// Which file a family gets depends on the configuration, so any value of FONTCONFIG_FILE skips the
// test, not just that of the hostile fonts.
TEST(rengine_FontFiles, TheProjectsConfigurationMapsTheCommonFacesOntoItsFonts)
{
  if (std::getenv("FONTCONFIG_FILE"))
    GTEST_SKIP() << "a font configuration is named by FONTCONFIG_FILE";
  struct Case {
    const char* family;
    const char* file;
  } cases[] = {
      {"Courier New", "LiberationMono-Regular.ttf"},      {"Arial", "LiberationSans-Regular.ttf"},
      {"Times New Roman", "LiberationSerif-Regular.ttf"}, {"DejaVu Sans", "DejaVuSans.ttf"},
      {"Liberation Mono", "LiberationMono-Regular.ttf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileName(ResolveFontFile(c.family)), c.file) << c.family;
}

// A font named by its path is not replaced by another one. The exception has to say which file was
// refused and why.
TEST(rengine_FontFiles, ANamedFileOfAnotherKindIsRefusedWithItsReason)
{
  for (const std::string& path : {Type1Font, CffFont}) {
    treport::FontParams params;
    params.path = path;
    params.kind = treport::FontKindSubset;
    try {
      // The constructor itself must throw. If it does not, FAIL leaves the test at once and the
      // second font is not tried.
      PrinterPodofoBackend backend(params, 0);
      FAIL() << "made a PDF font from " << path;
    } catch (const RengineException& e) {
      EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
      EXPECT_NE(e.GetMessage().find("not a TrueType"), std::string::npos) << e.GetMessage();
    }
  }
}

}  // namespace
}  // namespace rengine

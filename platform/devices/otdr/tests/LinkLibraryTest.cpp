// Every link of the library, acquired by the model, shows its sections,
// events, peaks and end where its description puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LinkChecks.h"
#include "otdr/LinkDescription.h"

namespace {

// Loads each link file named in the table, acquires a curve from its model and has
// CheckCurveAgainstLink compare the two, then holds the number of checks made against the table's
// minimum. A second test compares the table with the folder, so the two must be changed together.
// Without PROJECT_SOURCE_DIR the folder is looked up from the working directory.
std::filesystem::path LibraryFolder()
{
  const char* root = std::getenv("PROJECT_SOURCE_DIR");
  return std::filesystem::path(root != nullptr ? root : ".") / "platform/devices/otdr/tests/data";
}

// How much of each link the checks must see, so that none passes by
// skipping everything.
struct LibraryCase {
  const char* file;
  int32_t slopes;
  int32_t steps;
  int32_t peaks;
};

// The counts are minimums. A row of zeros leaves just the checks at the fibre end to fail.
constexpr LibraryCase Library[] = {
    {"short-1310-clean.link", 3, 2, 1},
    {"short-1550-noisy.link", 3, 2, 1},
    {"long-1550-clean.link", 4, 3, 1},
    {"long-1310-noisy.link", 2, 1, 0},
    {"close-events-1550.link", 4, 3, 2},
    {"gainer-1310.link", 2, 1, 0},
    {"saturated-connector-1550.link", 2, 1, 0},
    {"break-1550.link", 2, 1, 1},
    {"shorter-than-deadzone-1310.link", 0, 0, 0},
};

// GoogleTest finds this by argument type and names the file in its output instead of dumping the
// struct's bytes.
void PrintTo(const LibraryCase& c, std::ostream* out) { *out << c.file; }

class LinkLibraryTest : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LinkLibraryTest, CurveMatchesDescription)
{
  const LibraryCase& c = GetParam();
  LinkDescription d;
  std::string error;
  ASSERT_TRUE(LoadLinkDescription((LibraryFolder() / c.file).string(), d, error)) << error;
  const FibreModel model(d.link);
  const BackscatterCurve curve = model.Acquire(d.acquisition);
  // Distances are scaled with the trace's index, which may differ from a section's own.
  const LinkCheckCounts counts = CheckCurveAgainstLink(model, d.acquisition, d.traceGroupIndex, curve.samples,
                                                       CurveLevels(curve.samples), curve.noiseSigma, c.file);
  // The report keeps the real counts, which helps when setting a row's minimums.
  RecordProperty("slopes", counts.slopes);
  RecordProperty("steps", counts.steps);
  RecordProperty("peaks", counts.peaks);
  EXPECT_GE(counts.slopes, c.slopes) << c.file;
  EXPECT_GE(counts.steps, c.steps) << c.file;
  EXPECT_GE(counts.peaks, c.peaks) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Library, LinkLibraryTest, ::testing::ValuesIn(Library));

TEST(LinkLibrary, EveryFileIsChecked)
{
  int32_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LibraryFolder())) {
    if (entry.path().extension() != ".link")
      continue;
    ++files;
    bool listed = false;
    for (const LibraryCase& c : Library)
      listed = listed || entry.path().filename() == c.file;
    EXPECT_TRUE(listed) << entry.path() << " is not in the table of checked links";
  }
  // Catches the opposite case: a row whose file is gone, or a file listed twice.
  EXPECT_EQ(files, static_cast<int32_t>(std::size(Library)));
}

}  // namespace

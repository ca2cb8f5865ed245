// The scene test set gives its expected conclusions, and the tool writes a
// picture a person can open.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Annotation.h"
#include "SceneFile.h"
#include "ofd/Ofd.h"

namespace fs = std::filesystem;

namespace {

// Each instance makes a directory of its own and removes it with all its contents when it goes out
// of scope. The name joins the process id with a counter shared by the instances, so neither two
// test processes running at once nor two instances in one process meet in the same folder.
class TempDir {
public:
  TempDir()
  {
    path_ = fs::temp_directory_path() / ("ofdtool-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

private:
  static inline int counter_ = 0;
  fs::path path_;
};

std::vector<fs::path> scenePaths()
{
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(OFDTOOL_SCENES))
    if (entry.path().extension() == ".json")
      paths.push_back(entry.path());
  // A directory iterator gives its entries in no set order; sorting makes runs repeatable.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The conclusion of the last frame of a scene, through the flat interface.
int32_t analyseScene(const ofdtool::SceneFile& scene)
{
  // One handle takes all the frames in order, so what the library gathers over several frames can
  // count towards the last. Each call writes into the same result, and a scene without frames
  // would leave it zeroed and give conclusion 0.
  OfdHandle handle = nullptr;
  EXPECT_EQ(ofd_create(&handle), 0);
  EXPECT_EQ(ofd_set_options(handle, &scene.options), 0);
  OfdResult result{};
  for (const auto& frame : scene.frames) {
    endface::EndFaceImage image = endface::render(frame, scene.format);
    // The descriptor borrows the pixels of image, which must therefore outlive the call to
    // ofd_analyse.
    OfdImage d{static_cast<uint32_t>(image.format()),
               image.width(),
               image.height(),
               image.stride(),
               image.data(),
               0,
               scene.frameTime};
    EXPECT_EQ(ofd_analyse(handle, &d, &result, nullptr, nullptr), 0);
  }
  ofd_destroy(handle);
  return result.conclusion;
}

}  // namespace

TEST(OfdScenes, EveryScene_GivesItsExpectedConclusion)
{
  const auto paths = scenePaths();
  // Without this a wrong or empty scene folder would leave the loop nothing to check.
  ASSERT_GE(paths.size(), 13u);
  // One counter for each conclusion from 0 to 12. The expected value is the index, so a scene with
  // a higher code needs a longer vector.
  std::vector<int32_t> seen(13, 0);
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const ofdtool::SceneFile scene = ofdtool::loadSceneFile(path.string());
    // This must be an ASSERT, which leaves the test, because the next lines dereference the
    // optional.
    ASSERT_TRUE(scene.expect.has_value());
    EXPECT_EQ(analyseScene(scene), *scene.expect);
    ++seen[static_cast<size_t>(*scene.expect)];
  }
  // Every conclusion the scope program's limits can give is in the set.
  for (int32_t code : {0, 1, 2, 3, 4, 5, 7, 8, 11})
    EXPECT_GT(seen[static_cast<size_t>(code)], 0) << "no scene for conclusion " << code;
}

TEST(OfdTool, WritesAnnotatedPicture_AndChecksTheExpectation)
{
  TempDir dir;
  for (const auto& path : scenePaths()) {
    SCOPED_TRACE(path.filename().string());
    const fs::path png = dir.path() / (path.stem().string() + ".png");
    // The single quotes keep a path with spaces as one argument for the shell. The tool's output
    // goes to a file that the next scene overwrites.
    const std::string command = std::string(OFDTOOL_PATH) + " '" + path.string() + "' -o '" + png.string() + "' > '" +
                                (dir.path() / "out.txt").string() + "'";
    // Status 0 also means that the tool agreed with the scene's expectation, since a mismatch
    // makes it exit with 1, as the next test shows.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(png, std::ios::binary);
    // Zeroed first, so that a missing or short file fails the comparison. In a PNG file the
    // letters stand at bytes 1 to 3, after one byte that is not text.
    char signature[8] = {};
    in.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  }
}

TEST(OfdTool, MismatchedExpectation_FailsTheRun)
{
  TempDir dir;
  const fs::path scene = dir.path() / "wrong.json";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the tool starts.
  std::ofstream(scene) << R"({"scope": 1, "expect": 0, "frame": {"fibre": false}})";
  const std::string command =
      std::string(OFDTOOL_PATH) + " '" + scene.string() + "' -o '" + (dir.path() / "w.png").string() + "' > /dev/null";
  const int status = std::system(command.c_str());
  // system() returns a wait status and not the exit code: on Linux an exit with 1 comes back as
  // 256, from which WEXITSTATUS takes the 1.
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST(OfdScenes, ScopeTypes_SetTheInspectionProgramsOptions)
{
  // An empty object is a valid scene. Its options are the baseline that shows which values a scope
  // type changes, such as framesAveraged from 1 to 4.
  const OfdOptions base = ofdtool::parseScene("{}").options;
  EXPECT_EQ(base.framesAveraged, 1);
  EXPECT_EQ(base.seedThreshold, 152);

  const OfdOptions one = ofdtool::parseScene(R"({"scope": 1})").options;
  EXPECT_EQ(one.blurLimit, 1.0);
  EXPECT_EQ(one.framesAveraged, 4);
  EXPECT_EQ(one.minFiberRadius, 42.0);
  EXPECT_EQ(one.maxFiberRadius, 48.0);
  EXPECT_EQ(one.zoneADiameter, 25.0);
  EXPECT_EQ(one.seedThreshold, 254);
  EXPECT_EQ(one.growThreshold, 253);
  EXPECT_EQ(one.gradientWeight, 256);

  const ofdtool::SceneFile two = ofdtool::parseScene(R"({"scope": 2, "multimode": true})");
  EXPECT_EQ(two.options.minFiberRadius, 17.0);
  EXPECT_EQ(two.options.maxFiberRadius, 23.0);
  EXPECT_EQ(two.options.zoneADiameter, 65.0);
  EXPECT_EQ(two.frameTime, 0.1);
}

TEST(OfdScenes, FramesOverrideTheBaseFrame)
{
  const ofdtool::SceneFile s = ofdtool::parseScene(R"({
    "frame": {"width": 100, "height": 80, "centre": [50, 40], "noise": 3,
              "spots": [{"x": 1, "y": 2, "radius": 3, "depth": 4}]},
    "frames": [{"seed": 7}, {"seed": 8, "shift": [1.5, -2]}]})");
  ASSERT_EQ(s.frames.size(), 2u);
  EXPECT_EQ(s.frames[0].seed, 7u);
  EXPECT_EQ(s.frames[1].seed, 8u);
  EXPECT_EQ(s.frames[1].shiftX, 1.5);
  EXPECT_EQ(s.frames[1].shiftY, -2.0);
  // Width, noise and spots come from the base frame, though this frame sets keys of its own. The
  // spot count of 1 shows that the base list is taken over once and not added again for the second
  // frame.
  EXPECT_EQ(s.frames[1].width, 100u);
  EXPECT_EQ(s.frames[1].noise, 3.0);
  ASSERT_EQ(s.frames[1].spots.size(), 1u);
  EXPECT_EQ(s.frames[1].spots[0].depth, 4.0);
}

TEST(OfdScenes, BadScenes_AreRefusedWithAReason)
{
  const char* bad[] = {
      "{",                                    // not JSON
      R"({"format": "rgba"})",                // unknown format
      R"({"frame": {"width": 0}})",           // empty frame
      R"({"frame": {"width": "wide"}})",      // not a number
      R"({"frame": {"centre": [1, 2, 3]}})",  // not a pair
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ofdtool::parseScene(text), ofdtool::SceneError);
  }
  // A file that cannot be read raises the same type as bad text, so a caller needs one handler for
  // both.
  EXPECT_THROW(ofdtool::loadSceneFile("/nonexistent/scene.json"), ofdtool::SceneError);
}

// ofdtool scene.json [-o picture.png]: renders the frames of a scene, runs the
// end-face analysis on each, prints every result and writes the last frame
// with its zones and defects drawn.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Annotation.h"
#include "SceneFile.h"
#include "ofd/Ofd.h"
#include "toolcli/ToolCommandLine.h"

namespace {

// The position is the conclusion code, so the order must match the analyser's codes. From 5 on,
// each zone has a pair: zone C, for example, has 9 for a class-2 finding and 10 for too many
// class-1 findings.
constexpr const char* conclusionTexts[] = {
    "passed",
    "not stable",
    "blurred",
    "no fibre found",
    "fibre not centred",
    "class-2 finding in zone A",
    "too many class-1 findings in zone A",
    "class-2 finding in zone B",
    "too many class-1 findings in zone B",
    "class-2 finding in zone C",
    "too many class-1 findings in zone C",
    "class-2 finding in zone D",
    "too many class-1 findings in zone D",
};

// A code outside the table, negative ones included, gives "?" instead of reading past its ends.
const char* conclusionText(int32_t code)
{
  return code >= 0 && code < static_cast<int32_t>(std::size(conclusionTexts)) ? conclusionTexts[code] : "?";
}

// Reads the defect list through the result, so it must run while the analyser handle still exists.
// Frames are numbered from 1 in the output, and each zone's three counts are printed in size class
// order, 0 to 2.
void printResult(size_t index, size_t count, const OfdResult& r)
{
  std::printf("frame %zu/%zu: conclusion %d (%s)\n", index + 1, count, r.conclusion, conclusionText(r.conclusion));
  std::printf("  stable %u sharp %u blur %.4f\n", r.stable, r.sharp, r.blur);
  std::printf("  fibre %u centre %d %d zone radii A %d B %d C %d D %d, %.4f um/pixel\n", r.fiberFound, r.centerX,
              r.centerY, r.zoneARadius, r.zoneBRadius, r.zoneCRadius, r.zoneDRadius, r.micronsPerPixel);
  const char zones[] = "ABCD";
  std::printf("  counts");
  for (int z = 0; z < 4; ++z)
    std::printf(" %c %u/%u/%u", zones[z], r.counts[z][0], r.counts[z][1], r.counts[z][2]);
  std::printf("\n  defects %u\n", r.defectCount);
  for (uint32_t i = 0; i < r.defectCount; ++i) {
    const OfdDefect& d = r.defects[i];
    std::printf("    label %u box %d %d %d %d area %d size %.2f um zone %d class %d\n", d.label, d.left, d.top, d.right,
                d.bottom, d.area, d.size, d.zone, d.sizeClass);
  }
}

const toolcli::ToolInfo kTool{
    "ofdtool",
    "SCENE.json [-o PICTURE.png]",
    "Runs the fibre end-face defect analysis on the synthetic frames of a scene file, prints\n"
    "every frame's result and writes the last frame with the zones and defects drawn.",
    {{"-o", "PICTURE.png", "the picture to write (default: the scene's name with .png, in the current folder)"}},
    "ofdtool tools/ofdtool/scenes/01_scope1_clean.json -o clean.png",
    1,
    1,
    "SCENE.json",
    "Exit status: 0 the scene ran (and met its expected conclusion), 1 the conclusion differs\n"
    "or the scene could not be run, 2 a wrong command line."};

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const std::string& scenePath = args.Operands()[0];
  // The default name drops the scene's folder: scenes/01_scope1_clean.json gives
  // 01_scope1_clean.png in the current folder.
  std::string pngPath = args.Value("-o");
  if (pngPath.empty())
    pngPath = std::filesystem::path(scenePath).stem().string() + ".png";

  ofdtool::SceneFile scene;
  try {
    scene = ofdtool::loadSceneFile(scenePath);
  } catch (const ofdtool::SceneError& e) {
    std::fprintf(stderr, "ofdtool: %s: %s\n", scenePath.c_str(), e.what());
    return 1;
  }

  OfdHandle handle = nullptr;
  // The options are set only if the handle was created, since the second call is skipped when the
  // first one fails.
  if (ofd_create(&handle) != 0 || ofd_set_options(handle, &scene.options) != 0) {
    std::fprintf(stderr, "ofdtool: the analyser refused the scene's options\n");
    ofd_destroy(handle);
    return 1;
  }

  // The result and the frame live outside the loop because the picture and the expected conclusion
  // use what the last turn left in them. parseScene supplies at least one frame, so the loop runs.
  OfdResult result{};
  endface::EndFaceImage frame;
  for (size_t i = 0; i < scene.frames.size(); ++i) {
    frame = endface::render(scene.frames[i], scene.format);
    // The description borrows the frame's pixels instead of owning them. It is rebuilt on each
    // turn because the frame, and with it the data pointer and stride, is replaced.
    OfdImage image{};
    image.format = static_cast<uint32_t>(frame.format());
    image.width = frame.width();
    image.height = frame.height();
    image.stride = frame.stride();
    image.pixels = frame.data();
    image.frameTime = scene.frameTime;
    // One handle takes all the frames in scene order, so the analyser sees them as one sequence
    // with the scene's frame time.
    const int32_t rc = ofd_analyse(handle, &image, &result, nullptr, nullptr);
    // The first failing frame ends the run: later frames are not analysed and no picture is
    // written.
    if (rc != 0) {
      std::fprintf(stderr, "ofdtool: ofd_analyse failed with %d on frame %zu\n", rc, i + 1);
      ofd_destroy(handle);
      return 1;
    }
    printResult(i, scene.frames.size(), result);
  }

  std::string error;
  // The annotation reads the defects through the result, so it has to finish before the handle is
  // destroyed.
  const bool written = ofdtool::writePng(ofdtool::annotate(frame, result), pngPath, error);
  ofd_destroy(handle);  // the defect list belongs to the analyser
  if (!written) {
    std::fprintf(stderr, "ofdtool: %s\n", error.c_str());
    return 1;
  }
  std::printf("picture %s\n", pngPath.c_str());
  // Only the last frame's conclusion is compared. Without an expected value the exit code is 0
  // whatever the analysis concluded, and a picture that could not be written has already ended the
  // run with 1.
  if (scene.expect) {
    const bool ok = *scene.expect == result.conclusion;
    std::printf("expected conclusion %d: %s\n", *scene.expect, ok ? "ok" : "MISMATCH");
    return ok ? 0 : 1;
  }
  return 0;
}

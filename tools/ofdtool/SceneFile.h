// A scene file: the analyser options to use and the frames of a sequence.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "endface/EndFaceImage.h"
#include "endface/EndFaceScene.h"
#include "ofd/Ofd.h"

namespace ofdtool {

class SceneError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct SceneFile {
  int32_t scopeType = 0;  // 1 or 2: the inspection program's options; 0 the defaults
  bool multimode = false;
  double frameTime = 0.133333;
  endface::PixelFormat format = endface::PixelFormat::Bgr24;
  OfdOptions options{};
  std::vector<endface::EndFaceScene> frames;
  std::optional<int32_t> expect;  // conclusion expected for the last frame
};

// The options the inspection program writes for a scope type (1 or 2) over
// the analyser's own; other types keep them.
OfdOptions scopeOptions(const OfdOptions& analyserOptions, int32_t scopeType, bool multimode);

// Reads a scene file; SceneError names what is wrong.
SceneFile loadSceneFile(const std::string& path);
SceneFile parseScene(const std::string& json);

}  // namespace ofdtool

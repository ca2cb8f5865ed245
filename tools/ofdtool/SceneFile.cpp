/*
 * Builds a complete scene from JSON text: the analyser options and at least one frame description.
 * Values are layered, each layer overriding only the keys it names: the analyser's defaults, the
 * scope's row and the scene's "options" for the analysis, and the built-in frame, "frame" and each
 * entry of "frames" for the pictures. Malformed JSON, values that the shared readers cannot
 * convert and frame sizes out of range are reported as SceneError.
 */
#include "SceneFile.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <sstream>

#include "ofd/FiberDefectAnalyser.h"
#include "ofd/StandardZones.h"

namespace ofdtool {

namespace pt = boost::property_tree;

namespace {

// Inspection program options per scope type.
struct ScopeRow {
  int32_t type;
  int32_t framesAveraged;
  double minRadius;
  double maxRadius;
  double frameTime;
};

// A scope type without a row here keeps the analyser's options unchanged.
constexpr ScopeRow scopeRows[] = {
    {1, 4, 42.0, 48.0, 0.133333},
    {2, 4, 17.0, 23.0, 0.1},
};

// A missing key gives the fallback, but a key whose value does not convert to T is an error, so a
// typing mistake in a value does not silently become the default. An empty key reads the node
// itself, which readPair needs because array elements have no names.
template <class T>
T get(const pt::ptree& tree, const std::string& key, T fallback)
{
  const auto child = key.empty() ? boost::optional<const pt::ptree&>(tree) : tree.get_child_optional(key);
  if (!child)
    return fallback;
  try {
    return child->get_value<T>();
  } catch (const pt::ptree_error&) {
    throw SceneError("bad value for \"" + key + "\"");
  }
}

// An absent key leaves x and y as they were. The numbers are collected first and assigned only
// when there are exactly two, so [320, 240] sets x to 320 and y to 240, while [320] throws and
// changes neither.
void readPair(const pt::ptree& tree, const std::string& key, double& x, double& y)
{
  const auto child = tree.get_child_optional(key);
  if (!child)
    return;
  std::vector<double> values;
  for (const auto& item : *child)
    values.push_back(get<double>(item.second, "", 0.0));
  if (values.size() != 2)
    throw SceneError("\"" + key + "\" needs two numbers");
  x = values[0];
  y = values[1];
}

// Applies the keys of one frame description to a scene.
void applyFrame(const pt::ptree& f, endface::EndFaceScene& s)
{
  // Each field passes its current value as the fallback, so a key that is not given keeps what the
  // scene already held.
  s.width = get<uint32_t>(f, "width", s.width);
  s.height = get<uint32_t>(f, "height", s.height);
  s.fibre = get<bool>(f, "fibre", s.fibre);
  readPair(f, "centre", s.centreX, s.centreY);
  s.claddingRadius = get<double>(f, "claddingRadius", s.claddingRadius);
  s.coreRadius = get<double>(f, "coreRadius", s.coreRadius);
  s.brightness = get<double>(f, "brightness", s.brightness);
  s.contrast = get<double>(f, "contrast", s.contrast);
  s.coreContrast = get<double>(f, "coreContrast", s.coreContrast);
  s.blurRadius = get<double>(f, "blur", s.blurRadius);
  s.noise = get<double>(f, "noise", s.noise);
  s.seed = get<uint64_t>(f, "seed", s.seed);
  readPair(f, "shift", s.shiftX, s.shiftY);
  // A given list replaces the inherited one instead of adding to it, so an empty "spots" array
  // removes the spots of the base frame. Each new spot starts from the defaults of its type.
  if (const auto spots = f.get_child_optional("spots")) {
    s.spots.clear();
    for (const auto& item : *spots) {
      endface::Spot spot;
      spot.x = get<double>(item.second, "x", spot.x);
      spot.y = get<double>(item.second, "y", spot.y);
      spot.radius = get<double>(item.second, "radius", spot.radius);
      spot.depth = get<double>(item.second, "depth", spot.depth);
      s.spots.push_back(spot);
    }
  }
  if (const auto scratches = f.get_child_optional("scratches")) {
    s.scratches.clear();
    for (const auto& item : *scratches) {
      endface::Scratch mark;
      readPair(item.second, "from", mark.x0, mark.y0);
      readPair(item.second, "to", mark.x1, mark.y1);
      mark.width = get<double>(item.second, "width", mark.width);
      mark.depth = get<double>(item.second, "depth", mark.depth);
      s.scratches.push_back(mark);
    }
  }
  // Tested after all keys are applied, so inherited sizes are covered too. 4096 is accepted and
  // 4097 is not.
  if (s.width == 0 || s.height == 0 || s.width > 4096 || s.height > 4096)
    throw SceneError("frame size must be 1 to 4096 pixels each way");
}

// Options a scene may set over the scope's.
void applyOptions(const pt::ptree& o, OfdOptions& options)
{
  options.pyramidFactor = get<int32_t>(o, "pyramidFactor", options.pyramidFactor);
  options.framesAveraged = get<int32_t>(o, "framesAveraged", options.framesAveraged);
  options.blurLimit = get<double>(o, "blurLimit", options.blurLimit);
  options.minFiberRadius = get<double>(o, "minFiberRadius", options.minFiberRadius);
  options.maxFiberRadius = get<double>(o, "maxFiberRadius", options.maxFiberRadius);
  // Read as int32_t and then narrowed, because uint8_t is a character type and a stream would take
  // "254" as characters, not as a number.
  options.seedThreshold = static_cast<uint8_t>(get<int32_t>(o, "seedThreshold", options.seedThreshold));
  options.growThreshold = static_cast<uint8_t>(get<int32_t>(o, "growThreshold", options.growThreshold));
  options.dropHarmless = get<uint32_t>(o, "dropHarmless", options.dropHarmless);
}

}  // namespace

OfdOptions scopeOptions(const OfdOptions& analyserOptions, int32_t scopeType, bool multimode)
{
  OfdOptions o = analyserOptions;
  for (const ScopeRow& row : scopeRows) {
    if (row.type != scopeType)
      continue;
    o.blurLimit = 1.0;
    Ofd::setStandardZones(o, multimode);
    o.pyramidFactor = 1;
    o.framesAveraged = row.framesAveraged;
    o.minFiberRadius = row.minRadius;
    o.maxFiberRadius = row.maxRadius;
    o.seedThreshold = 254;
    o.growThreshold = 253;
  }
  return o;
}

SceneFile parseScene(const std::string& json)
{
  pt::ptree root;
  // Parser errors are turned into SceneError so that callers have one exception type to catch for
  // a bad scene.
  try {
    std::istringstream in(json);
    pt::read_json(in, root);
  } catch (const pt::json_parser_error& e) {
    throw SceneError("not a JSON scene: " + e.message() + " at line " + std::to_string(e.line()));
  }

  SceneFile scene;
  scene.scopeType = get<int32_t>(root, "scope", 0);
  scene.multimode = get<bool>(root, "multimode", false);
  scene.frameTime = scene.scopeType == 2 ? 0.1 : 0.133333;
  const std::string format = get<std::string>(root, "format", "bgr");
  if (format == "gray")
    scene.format = endface::PixelFormat::Gray8;
  else if (format == "bgr")
    scene.format = endface::PixelFormat::Bgr24;
  else
    throw SceneError("\"format\" must be \"gray\" or \"bgr\"");
  // Scope and multimode must be known before this call, and the scene's own options must come
  // after it, or the scope's row would overwrite them.
  scene.options = scopeOptions(Ofd::defaultOptions(), scene.scopeType, scene.multimode);
  if (const auto options = root.get_child_optional("options"))
    applyOptions(*options, scene.options);
  if (const auto expect = root.get_optional<int32_t>("expect"))
    scene.expect = *expect;

  endface::EndFaceScene base;
  if (const auto frame = root.get_child_optional("frame"))
    applyFrame(*frame, base);
  const auto frames = root.get_child_optional("frames");
  if (!frames || frames->empty()) {
    scene.frames.push_back(base);
  } else {
    for (const auto& item : *frames) {
      // Every entry starts from a fresh copy of the base, so changes do not carry over: with noise
      // 2 in "frame", the entries {}, {"noise": 5}, {} give 2, 5 and 2.
      endface::EndFaceScene s = base;
      applyFrame(item.second, s);
      scene.frames.push_back(s);
    }
  }
  return scene;
}

// A file that cannot be opened raises the same exception type as bad content, so the caller
// handles both in one place.
SceneFile loadSceneFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw SceneError("cannot open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parseScene(text.str());
}

}  // namespace ofdtool

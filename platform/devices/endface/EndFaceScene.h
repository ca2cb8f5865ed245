// Description of one synthetic end-face frame: the fibre, its marks and the
// camera's blur, noise and shake. Lengths are in pixels of the frame.
#pragma once

#include <cstdint>
#include <vector>

namespace endface {

// A dark disc.
struct Spot {
  double x = 0.0;
  double y = 0.0;
  double radius = 1.0;
  double depth = 60.0;  // grey levels darker than the surface under it
};

// A dark straight mark of a given width.
struct Scratch {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;
  double width = 1.0;
  double depth = 60.0;
};

struct EndFaceScene {
  uint32_t width = 320;
  uint32_t height = 240;
  bool fibre = true;  // false: the ferrule surface alone
  double centreX = 160.0;
  double centreY = 120.0;
  double claddingRadius = 45.0;
  double coreRadius = 4.5;
  double brightness = 70.0;    // grey level of the cladding
  double contrast = 110.0;     // how much brighter the ferrule around it is
  double coreContrast = 10.0;  // how much brighter the core is than the cladding
  double blurRadius = 0.0;     // standard deviation of the Gaussian blur; 0 none
  double noise = 0.0;          // standard deviation of the added noise
  uint64_t seed = 1;
  double shiftX = 0.0;  // shake: the whole picture moves by this
  double shiftY = 0.0;
  std::vector<Spot> spots;
  std::vector<Scratch> scratches;
};

}  // namespace endface

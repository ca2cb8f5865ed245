// Flat interface of the fibre end-face defect analysis. The records keep their
// field order with native pointer sizes: callers size them with sizeof.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Image descriptor filled by the caller. A mask reuses the first five fields
// as {kind = 3, width, height, stride, pixels}.
struct OfdImage {
  uint32_t format;  // 1 gray, 2 blue-green-red, 3 mask
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint8_t* pixels;  // height * stride readable bytes
  uint32_t reserved;
  double frameTime;  // seconds per frame
};

// Limits of one inspection zone, sizes in micrometres.
struct ZoneCriteria {
  double minSize;
  int32_t maxCount;
  uint32_t reserved;
  double maxSize;
};

struct OfdOptions {
  double blurLimit;
  double fiberDiameter;
  double zoneADiameter;
  double zoneBDiameter;
  double zoneCDiameter;
  double zoneDDiameter;
  ZoneCriteria zoneA;
  ZoneCriteria zoneB;
  ZoneCriteria zoneC;
  ZoneCriteria zoneD;
  int32_t pyramidFactor;
  int32_t framesAveraged;
  double minFiberRadius;
  double maxFiberRadius;
  int32_t gradientWeight;
  int32_t contrastWeight;
  uint8_t seedThreshold;
  uint8_t growThreshold;
  uint8_t reserved[2];
  uint32_t dropHarmless;
};

struct OfdDefect {
  int32_t left;
  int32_t top;
  int32_t right;   // exclusive
  int32_t bottom;  // exclusive
  uint8_t label;
  int32_t area;
  double size;        // micrometres
  int32_t zone;       // 4 core, 3 cladding, 2 adhesive, 1 contact, 0 outside
  int32_t sizeClass;  // 0, 1 or 2
};

struct OfdResult {
  uint32_t stable;
  uint32_t sharp;
  double blur;
  uint32_t fiberFound;
  int32_t centerX;
  int32_t centerY;
  int32_t zoneARadius;
  int32_t zoneBRadius;
  int32_t zoneCRadius;
  int32_t zoneDRadius;
  uint32_t reserved;
  double micronsPerPixel;
  uint32_t defectCount;
  OfdDefect* defects;     // owned by the analyser, valid until the next call
  uint32_t counts[4][3];  // zones A..D by size class 0..2
  int32_t conclusion;     // ConclusionCode
};

enum ConclusionCode : int32_t {
  OfdPassed = 0,
  OfdNotStable = 1,
  OfdBlurred = 2,
  OfdNoFiber = 3,
  OfdNotCentred = 4,
  OfdZoneAClass2 = 5,
  OfdZoneAClass1 = 6,
  OfdZoneBClass2 = 7,
  OfdZoneBClass1 = 8,
  OfdZoneCClass2 = 9,
  OfdZoneCClass1 = 10,
  OfdZoneDClass2 = 11,
  OfdZoneDClass1 = 12,
};

typedef void* OfdHandle;

// 0 success, -1 failure inside the analysis, -2 null pointer, -4 wrong
// format or kind, -5 size differs from the frame's.
int32_t ofd_create(OfdHandle* handle);
int32_t ofd_destroy(OfdHandle handle);
int32_t ofd_get_options(OfdHandle handle, OfdOptions* options);
int32_t ofd_set_options(OfdHandle handle, const OfdOptions* options);
int32_t ofd_analyse(OfdHandle handle, const OfdImage* image, OfdResult* result, OfdImage* labelImage,
                    const OfdImage* mask);

}  // extern "C"

// The records without pointers are the same on every platform.
static_assert(sizeof(ZoneCriteria) == 24);
static_assert(sizeof(OfdOptions) == 184);
static_assert(offsetof(OfdOptions, zoneA) == 48 && offsetof(OfdOptions, pyramidFactor) == 144);
static_assert(offsetof(OfdOptions, minFiberRadius) == 152 && offsetof(OfdOptions, gradientWeight) == 168);
static_assert(offsetof(OfdOptions, seedThreshold) == 176 && offsetof(OfdOptions, dropHarmless) == 180);
static_assert(sizeof(OfdDefect) == 40);
static_assert(offsetof(OfdDefect, label) == 16 && offsetof(OfdDefect, area) == 20);
static_assert(offsetof(OfdDefect, size) == 24 && offsetof(OfdDefect, sizeClass) == 36);
static_assert(offsetof(OfdResult, micronsPerPixel) == 48 && offsetof(OfdResult, defectCount) == 56);

// The flat entry points: failures become result codes, never exceptions.
#include <new>

#include "ofd/FiberDefectAnalyser.h"
#include "ofd/Ofd.h"

using Ofd::FiberDefectAnalyser;

namespace {

// The handle's type cannot be checked here, so it must come from ofd_create.
FiberDefectAnalyser* analyserOf(OfdHandle handle) { return static_cast<FiberDefectAnalyser*>(handle); }

}  // namespace

extern "C" {

// The handle is nulled first, so it stays null if construction throws.
int32_t ofd_create(OfdHandle* handle)
{
  if (handle == nullptr)
    return -2;
  *handle = nullptr;
  try {
    *handle = new FiberDefectAnalyser();
  } catch (...) {
    return -1;
  }
  return 0;
}

// Also frees the defect list that the last result points to.
int32_t ofd_destroy(OfdHandle handle)
{
  if (handle == nullptr)
    return -2;
  try {
    delete analyserOf(handle);
  } catch (...) {
    return -1;
  }
  return 0;
}

int32_t ofd_get_options(OfdHandle handle, OfdOptions* options)
{
  if (handle == nullptr || options == nullptr)
    return -2;
  *options = analyserOf(handle)->options();
  return 0;
}

int32_t ofd_set_options(OfdHandle handle, const OfdOptions* options)
{
  if (handle == nullptr || options == nullptr)
    return -2;
  return analyserOf(handle)->setOptions(*options);
}

// The label image and mask may be null. Here -2 means a null argument; other codes come straight
// from analyse.
int32_t ofd_analyse(OfdHandle handle, const OfdImage* image, OfdResult* result, OfdImage* labelImage,
                    const OfdImage* mask)
{
  if (handle == nullptr || image == nullptr || result == nullptr)
    return -2;
  return analyserOf(handle)->analyse(*image, *result, labelImage, mask);
}

}  // extern "C"

// Copies the label plane into a caller's 8-bit image at full resolution.
#pragma once

#include <cstdint>

#include "ofd/ImagePlane.h"
#include "ofd/Ofd.h"

namespace Ofd {

// Every label pixel becomes a factor x factor block, values below 3 become 0;
// blocks are clipped to the target (an odd frame's last analysis pixel covers
// less than a whole block).
void writeLabelImage(const ImagePlane& labels, uint32_t factor, OfdImage& target);

}  // namespace Ofd

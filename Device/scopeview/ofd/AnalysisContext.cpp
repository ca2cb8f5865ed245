#include "ofd/AnalysisContext.h"

namespace Ofd {

// Most defects listed in one frame: labels 3 to 255.
constexpr size_t maxDefects = 253;

AnalysisContext::AnalysisContext(const OfdOptions& opts, const AnalyserSettings& set, bool drop, uint32_t w, uint32_t h)
    : options(&opts), settings(&set), dropHarmless(drop), width(w), height(h), pyramid(opts, w, h)
{
  frameQueue.reset(opts.framesAveraged > 1 ? static_cast<size_t>(opts.framesAveraged) + 1 : 1);
  defects.reserve(maxDefects);
  resultDefects.reserve(maxDefects);
}

}  // namespace Ofd

/*
 * Answers a single-trace request with a copy of the stored image and cleared metrics, while a pair
 * or a set ends in a runtime_error with the result untouched.
 */
#include "tracerender/ExternalDataTraceRenderer.h"

#include <stdexcept>

namespace treport {

void ExternalDataTraceRenderer::RenderTrace(int, int, bool, const TSorData&, TLenUnit&, RenderedTrace& result)
{
  result = RenderedTrace();
  result.image = _image;
}

void ExternalDataTraceRenderer::RenderBidir(int, int, bool, const TSorData&, const TSorData&, TLenUnit&, RenderedTrace&)
{
  throw std::runtime_error("not implemented");
}

void ExternalDataTraceRenderer::RenderTraces(int, int, bool, std::vector<const TSorData*>, TLenUnit&, RenderedTrace&)
{
  throw std::runtime_error("not implemented");
}

}  // namespace treport

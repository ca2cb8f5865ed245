/*
 * Resets the result, then stores one 24-bit pixel of three zero bytes.
 */
#include "tracerender/NullTraceRenderer.h"

namespace treport {

void NullTraceRenderer::Fill(RenderedTrace& result)
{
  result = RenderedTrace();
  result.image = ImageData(std::vector<uint8_t>(3, 0), 1, 1, 24);
}

}  // namespace treport

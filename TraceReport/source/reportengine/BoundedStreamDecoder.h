// Decodes a PDF stream's data filter by filter without letting any stage
// grow past a limit.
#pragma once

#include <podofo/podofo.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rengine::impl {

struct DecodedStream {
  std::vector<uint8_t> bytes;
  // A stage would have grown past the limit; bytes holds what came before.
  bool refused = false;
};

// Throws RengineException when a filter fails on damaged data. Deflated
// stages are inflated here: the library's own inflater keeps its zlib state
// when the output refuses more data, which a bomb would leak on every try.
DecodedStream DecodeBounded(const PoDoFo::PdfObject& object, size_t limit);

}  // namespace rengine::impl

// The report font of the instrument: its font file loaded once by the PDF
// library into the handle that every later report takes its font from.
#pragma once

#include <memory>
#include <string>

#include "rengine/FontConstructionData.h"

namespace treport {

// Always a handle; loaded tells whether the file gave a font (a handle
// without one is filled by the first report that succeeds in loading it).
std::unique_ptr<FontConstructionData> CreateFontConstructionData(const std::string& fontFilePath,
                                                                 bool* loaded = nullptr);

}  // namespace treport

/*
 * Creates the empty holder of prepared font data, returned through its base type to keep PoDoFo
 * out of sight.
 */
#include "rengine/FontConstructionData.h"

#include "FontConstructionDataImpl.h"

namespace treport {

FontConstructionData::~FontConstructionData() = default;

std::unique_ptr<FontConstructionData> MakeFontConstructionData()
{
  return std::make_unique<rengine::impl::FontConstructionDataImpl>();
}

}  // namespace treport

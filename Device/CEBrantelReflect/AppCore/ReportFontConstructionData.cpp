#include "appcore/ReportFontConstructionData.h"

#include <exception>

#include "rengine/FontParams.h"
#include "rengine/PrinterPodofoBackend.h"

namespace treport {

std::unique_ptr<FontConstructionData> CreateFontConstructionData(const std::string& fontFilePath, bool* loaded)
{
  std::unique_ptr<FontConstructionData> data = MakeFontConstructionData();
  bool ok = false;
  if (!fontFilePath.empty()) {
    // A scratch document that is never written: making its font from the
    // file (regular, no face name, not embedded, Identity encoding) fills
    // the handle with the glyph widths and the character map.
    FontParams request;
    request.path = fontFilePath;
    request.kind = FontKindNotEmbedded;
    try {
      rengine::PrinterPodofoBackend scratch(request, *data, 0);
      ok = true;
    } catch (const std::exception&) {
      ok = false;
    }
  }
  if (loaded != nullptr)
    *loaded = ok;
  return data;
}

}  // namespace treport

// The PDF back-end: an A4 document built in memory and serialised once.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "rengine/FontConstructionData.h"
#include "rengine/FontParams.h"
#include "rengine/PrinterBackend.h"

#pragma push_macro("DrawText")
#undef DrawText

namespace rengine {

class PrinterPodofoBackend : public PrinterBackend {
public:
  // orientation 1 is landscape, every other value portrait. Throws
  // RengineException when the font cannot be made.
  PrinterPodofoBackend(const treport::FontParams& defaultFontParams, int orientation);
  // With a prepared font, which always comes from a font file.
  PrinterPodofoBackend(const treport::FontParams& defaultFontParams,
                       treport::FontConstructionData& fontConstructionData, int orientation);
  ~PrinterPodofoBackend() override;

  PrinterPodofoBackend(const PrinterPodofoBackend&) = delete;
  PrinterPodofoBackend& operator=(const PrinterPodofoBackend&) = delete;

  void DrawLine(const Point& from, const Point& to) override;
  void DrawText(const Rect& rect, const std::string& text, const Alignment& alignment) override;
  void DrawImage(const Rect& rect, const treport::ImageData& image) override;
  treport::FontDesc GetCurrentFont() override;
  double GetTextHeight(const char* text, double width) override;
  double GetTextWidth(const char* text) override;
  PageSize GetPageSize() override;
  int AddPage() override;
  int GetPagesCount() override;
  int GetActivePage() override;
  void SetActivePage(int page) override;
  void SaveState() override;
  void RestoreState() override;
  void SetFont(const treport::FontDesc& font) override;
  std::string GetDefaultFontName() override;

  // Embeds the bytes as a file of the PDF; every ':' and '\' of the name
  // becomes '/'. Must come before the document is finished.
  void AttachFile(const uint8_t* data, size_t size, const std::string& name);

  void SetAuthor(const std::string& text);
  void SetCreator(const std::string& text);
  void SetTitle(const std::string& text);
  void SetSubject(const std::string& text);
  void SetKeywords(const std::string& text);

  // Writes the document once; later drawing does not reach the bytes.
  bool Finish();
  // 0 when finishing fails.
  size_t GetSerializedSize();
  bool WriteTo(std::ostream& out);
  bool SerializeTo(std::vector<uint8_t>& out);

private:
  void Init(const treport::FontParams& defaultFontParams, treport::FontConstructionData& fontConstructionData,
            int orientation);

  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rengine

#pragma pop_macro("DrawText")

/*
 * Silences the library's logging, turns its errors into text, and converts and compares its
 * strings by way of UTF-8.
 */
#include "PodofoSupport.h"

#include <mutex>

#include "rengine/Utf8.h"

namespace rengine::impl {

void QuietLibrary()
{
  static std::once_flag once;
  // The switches are process-wide, so one call is enough, whichever thread or back-end comes
  // first.
  std::call_once(once, [] {
    PoDoFo::PdfError::EnableLogging(false);
    PoDoFo::PdfError::EnableDebug(false);
  });
}

std::string LibraryErrorText(const PoDoFo::PdfError& error)
{
  std::string text = error.what() ? error.what() : "PdfError";
  if (const char* description = PoDoFo::PdfError::ErrorMessage(error.GetError()))
    text += std::string(": ") + description;
  return text;
}

PoDoFo::PdfString PdfStringFromUtf8(const std::string& text)
{
  return PoDoFo::PdfString(reinterpret_cast<const PoDoFo::pdf_utf8*>(text.c_str()));
}

bool PdfTextLess(const PoDoFo::PdfString& a, const PoDoFo::PdfString& b)
{
  // Going through UTF-8 makes strings compare alike whatever their internal encoding.
  return treport::FromUtf8(a.GetStringUtf8().c_str()) < treport::FromUtf8(b.GetStringUtf8().c_str());
}

}  // namespace rengine::impl

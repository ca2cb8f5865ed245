// Small helpers around the PDF library: its errors (PdfError is no standard
// exception) and its strings.
#pragma once

#include <podofo/podofo.h>

#include <string>

#include "rengine/RengineException.h"

namespace rengine::impl {

// Keeps the library from writing its diagnostics to the process's streams;
// its errors reach the engine as exceptions.
void QuietLibrary();

// The library's own text of an error.
std::string LibraryErrorText(const PoDoFo::PdfError& error);

// Runs f; a PdfError leaves as RengineException with the library's text.
template <class F>
auto TranslateLibraryErrors(F&& f) -> decltype(f())
{
  try {
    return f();
  } catch (const PoDoFo::PdfError& error) {
    throw RengineException(LibraryErrorText(error));
  }
}

// A Unicode PDF string from UTF-8 text.
PoDoFo::PdfString PdfStringFromUtf8(const std::string& text);

// Text strings compare as their UTF-16 code units (the bytes of UTF-16BE).
bool PdfTextLess(const PoDoFo::PdfString& a, const PoDoFo::PdfString& b);

}  // namespace rengine::impl

// What the report screen tests share: canvases whose pixels can be read,
// reference device contexts at a resolution, the library's exports looked
// up by name, and trace file bytes of the simulated links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/gdi.h"

namespace screentest {

// A 32-bit top-down bitmap in a memory DC, filled with one colour.
class Canvas {
public:
  Canvas(int width, int height, COLORREF fill);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC Dc() const { return _dc; }
  HBITMAP Bitmap() const { return _bitmap; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  COLORREF Pixel(int x, int y) const;
  // The smallest rectangle (right and bottom exclusive) of the pixels of
  // colour c, or of those not of colour c; empty when there are none.
  RECT BoundsOf(COLORREF c) const;
  RECT BoundsOfOther(COLORREF c) const;
  // Pixels not of colour c inside a rectangle.
  int CountOther(COLORREF c, const RECT& area) const;
  std::vector<uint32_t> Pixels() const;

private:
  RECT Bounds(COLORREF c, bool equal) const;

  HDC _dc = nullptr;
  HBITMAP _bitmap = nullptr;
  HGDIOBJ _previous = nullptr;
  uint32_t* _bits = nullptr;
  int _width;
  int _height;
};

// A device context of the screen at dpi dots per inch (the screen's
// resolution is set for the whole process), or of an A4 printer.
HDC ScreenDc(int dpi);
HDC PrinterDc(int dpi, bool landscape);

// The 14 exports of the library, looked up in the staged module.
struct ScreenApi {
  int (*RwLoadResourceDll)(const char*);
  int (*RwUnloadResourceDll)();
  int (*RwIsResourceDllLoaded)();
  void* (*RwCreateTracePreview)(const char*, int, int, HDC);
  int (*RwLoadReportPreviewSpecificResourceDll)(void*, const char*);
  void (*RwFreeReportPreview)(void*);
  int (*RwGenerateBriefReport)(void*, void*);
  int (*RwGenerateFullReport)(void*, void*);
  int (*RwSetLogoImageData)(void*, const unsigned char*, int, int);
  void* (*RwCreateTracesList)();
  void (*RwFreeTracesList)(void*);
  int (*RwAddTraceToTracesList)(void*, const unsigned char*, int, const char*);
  int (*RwGetPreviewPagesCount)(void*);
  int (*RwCopyPageBitmap)(void*, int, HDC, double);
};

// Loaded once per process and kept; null when the module or a name is missing.
const ScreenApi* Api();

// Bytes of a trace of the named simulated link with a few key events.
const std::vector<uint8_t>& TraceBytes(const std::string& link);

}  // namespace screentest

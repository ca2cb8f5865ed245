// The object behind a preview handle: the screen back-end with its pages,
// the plot resolution, the logo and the caption library of this preview.
// The report layouts, headers, footers and stylesheet are the report
// engine's own (TraceReporter), so the preview lays out the pages the PDF
// report has.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rengine/Printable.h"
#include "reportscreen/PrinterScreenBackend.h"
#include "reportscreen/TracesList.h"
#include "tracereport/TraceReporter.h"

class TLenUnit;

namespace reportscreen {

class TracePreview {
public:
  // plotResolution must be above 0. Throws ReportInitializationException
  // when the back-end or the layout cannot be made. The pages keep the rows
  // of band (every row unless given).
  TracePreview(const std::string& fontName, int plotResolution, bool landscape, HDC referenceDc,
               rengine::PageBand band = {});

  // This preview's own caption library, in place of the previous one.
  bool LoadResourceDll(const char* utf8Path);
  // A copy of width x height x 3 bytes becomes the header logo.
  void SetLogo(const uint8_t* pixels, int width, int height);

  rengine::PrintablePtr BuildBriefLayout(const treport::TraceItems& items, TLenUnit& units);
  rengine::PrintablePtr BuildFullLayout(const treport::TraceItems& items, TLenUnit& units);
  // Lays the contents out on the pages, with headers, footers and margins.
  void Print(rengine::PrintablePtr contents);
  // The brief or full report of the list; the list is not needed afterwards.
  void Generate(TracesList& list, bool full);

  rengine::PrinterScreenBackend& Backend() { return *_backend; }

private:
  std::unique_ptr<treport::TraceReporter> _layout;
  std::unique_ptr<rengine::PrinterScreenBackend> _backend;
};

}  // namespace reportscreen

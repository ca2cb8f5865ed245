/*
 * Joins the report engine's layout to the screen back-end: the layout turns a list of traces into
 * printable contents, and a reporter made from it draws them on the back-end's pages. Generate is
 * the whole path; the build and print steps can also be called one by one. A logo or caption
 * library goes to the layout, so it has to be set before the contents are built and printed.
 */
#include "reportscreen/TracePreview.h"

#include "rengine/RengineException.h"
#include "rengine/ReportAssert.h"
#include "sor/SorBytes.h"
#include "sor/TLenUnit.h"
#include "tracereport/ReportInitializationException.h"

namespace reportscreen {

namespace {

constexpr double PageMargin = 10.0;

}  // namespace

TracePreview::TracePreview(const std::string& fontName, int plotResolution, bool landscape, HDC referenceDc,
                           rengine::PageBand band)
{
  // A plot of no pixels cannot be drawn: refused like any bad argument.
  if (plotResolution <= 0)
    throw treport::ReportInitializationException("plotResolution > 0");
  // The layout and the back-end get the same font and orientation, so text is measured for the
  // pages it is drawn on.
  treport::FontParams font;
  font.name = fontName;
  font.kind = treport::FontKindNotEmbedded;
  _layout = std::make_unique<treport::TraceReporter>(font, static_cast<unsigned>(plotResolution), landscape);
  try {
    _backend = std::make_unique<rengine::PrinterScreenBackend>(font, landscape, referenceDc, band);
  } catch (const rengine::RengineException& e) {
    // Callers thus meet one exception type whether the resolution or the reference DC is refused.
    throw treport::ReportInitializationException(e.GetMessage());
  }
}

bool TracePreview::LoadResourceDll(const char* utf8Path) { return _layout->LoadResourceDll(utf8Path); }

void TracePreview::SetLogo(const uint8_t* pixels, int width, int height)
{
  // 24 bits a pixel, hence three bytes each.
  _layout->SetLogo(treport::ImageData(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), 24));
}

rengine::PrintablePtr TracePreview::BuildBriefLayout(const treport::TraceItems& items, TLenUnit& units)
{
  return _layout->BuildBriefReport(items, units);
}

rengine::PrintablePtr TracePreview::BuildFullLayout(const treport::TraceItems& items, TLenUnit& units)
{
  return _layout->BuildFullReport(items, units);
}

void TracePreview::Print(rengine::PrintablePtr contents)
{
  RENGINE_ASSERT(contents.get());
  const rengine::Margins margins{PageMargin, PageMargin, PageMargin, PageMargin};
  std::unique_ptr<rengine::Reporter> reporter = _layout->MakeReporter(margins, std::move(contents));
  RENGINE_ASSERT(reporter.get());
  reporter->Print(*_backend);
}

void TracePreview::Generate(TracesList& list, bool full)
{
  // Passed by reference into the layout, so it lives until Print has returned.
  TLenUnit units;
  // The report shows each trace as the trace file writer leaves it.
  for (std::unique_ptr<TSorData>& trace : list.Traces())
    WriteSorBytes(*trace);
  Print(full ? BuildFullLayout(list.Items(), units) : BuildBriefLayout(list.Items(), units));
}

}  // namespace reportscreen

// The preview lays out the report the PDF has: the same layout on the
// screen back-end and on the PDF back-end, with the same face, breaks into
// the same pages.
#include <gtest/gtest.h>

#include "ReportTestTraces.h"
#include "ScreenTestSupport.h"
#include "rengine/PrinterPodofoBackend.h"
#include "reportscreen/PrinterScreenBackend.h"
#include "reportscreen/TracesList.h"
#include "sor/TLenUnit.h"
#include "tracereport/TraceReporter.h"

namespace {

constexpr unsigned PlotResolution = 786432;

// Prints one report on the given back-end and returns how many pages that back-end then has. The
// count includes pages from before, so the back-end must be new. The layout is built anew each
// time and loads its own captions, so nothing carries over between calls.
int PagesOn(rengine::PrinterBackend& backend, reportscreen::TracesList& list, bool full, const char* face)
{
  treport::FontParams font;
  font.name = face;
  treport::TraceReporter layout(font, PlotResolution, false);
  EXPECT_TRUE(layout.LoadResourceDll((std::string("Z:") + CAPTIONS_EN).c_str()));
  // Must outlive the printing below, as the contents were built with a reference to it.
  TLenUnit units;
  rengine::PrintablePtr contents =
      full ? layout.BuildFullReport(list.Items(), units) : layout.BuildBriefReport(list.Items(), units);
  layout.MakeReporter(rengine::Margins{10, 10, 10, 10}, std::move(contents))->Print(backend);
  return backend.GetPagesCount();
}

TEST(ReportScreenSamePages, ScreenAndPdfBackEndsBreakTheLayoutAlike)
{
  const char* const links[] = {"short-1550-noisy", "close-events-1550", "short-1310-clean",
                               "break-1550",       "gainer-1310",       "saturated-connector-1550"};
  reportscreen::TracesList list;
  for (const char* link : links) {
    const std::vector<uint8_t>& bytes = screentest::TraceBytes(link);
    ASSERT_TRUE(list.Add(bytes.data(), bytes.size(), link));
  }
  HDC screen = screentest::ScreenDc(96);
  for (bool full : {false, true}) {
    treport::FontParams font;
    font.name = "DejaVu Sans";
    // New back-ends for each kind of report, so the pages of the brief one are not counted again
    // for the full one.
    rengine::PrinterScreenBackend onScreen(font, false, screen);
    rengine::PrinterPodofoBackend inPdf(font, 0);
    const int screenPages = PagesOn(onScreen, list, full, "DejaVu Sans");
    const int pdfPages = PagesOn(inPdf, list, full, "DejaVu Sans");
    EXPECT_EQ(screenPages, pdfPages) << (full ? "full" : "brief");
    // Equality alone would hold if both back-ends were wrong alike, so the numbers are fixed too:
    // six traces take six full pages, or two brief ones.
    EXPECT_EQ(full ? 6 : 2, pdfPages) << (full ? "full" : "brief");
  }
  DeleteDC(screen);
}

}  // namespace

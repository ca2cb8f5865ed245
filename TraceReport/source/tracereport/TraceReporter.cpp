/*
 * Assembles trace reports from nested layouts and prints them into a PDF back-end that the builder
 * owns. A Generate call builds the contents, wraps them in a reporter with headers, footers and
 * styles, and prints; WriteTo or SerializeTo then delivers the back-end's result. Header text,
 * footer text, logo and captions are read while a report is being made, so they must be set before
 * Generate. Failures to create the back-end or to write it out surface as this library's own
 * exceptions.
 */
#include "tracereport/TraceReporter.h"

#include "rengine/ColumnLayout.h"
#include "rengine/FastTable.h"
#include "rengine/RengineException.h"
#include "rengine/ReportAssert.h"
#include "rengine/Text.h"
#include "rengine/VerticalLayout.h"
#include "tracereport/BriefEventsTableModel.h"
#include "tracereport/EventsSummaryTable.h"
#include "tracereport/EventsTableModel.h"
#include "tracereport/Header.h"
#include "tracereport/HorizontalMeasurementParamsTable.h"
#include "tracereport/IntroInfoTable.h"
#include "tracereport/PageFiller.h"
#include "tracereport/ReportInitializationException.h"
#include "tracereport/ResourceException.h"
#include "tracereport/TraceInfoTable.h"
#include "tracereport/TracePlot.h"
#include "tracereport/VerticalMeasurementParamsTable.h"

namespace treport {

namespace {

constexpr double OuterSpacing = 8.0;
constexpr double FullSpacing = 8.0;
constexpr double BriefSpacing = 4.0;
constexpr double PageMargin = 10.0;
constexpr double BandHeight = 30.0;

// The zero resolution is a placeholder: the Build methods copy the constant and put in the
// builder's resolution, since TracePlot refuses 0. The last two values switch the extent table
// under the plot and the units-per-division rendering, so the two reports have opposite settings.
const PlottingParameters FullPlot{0, 2.25, true, false};
const PlottingParameters BriefPlot{0, 2.6, false, true};

FontParams MakeFontParams(const FontParams& font)
{
  // The second operand is always false; it just puts its text into the asserted expression. The
  // check itself is that kind does not exceed FontKindSubset.
  RENGINE_ASSERT((font.kind <= FontKindSubset) || (false && "Unhandled case ?"));
  return font;
}

rengine::PrintablePtr NameLine(const std::string& name) { return std::make_unique<rengine::Text>(name, 0, 0, 0); }

}  // namespace

TraceReporter::TraceReporter(const FontParams& font, unsigned plotResolution, bool landscape)
    : _plotResolution(plotResolution)
{
  // A resolution of 0 would give plots of no pixels: the builder is refused.
  if (plotResolution == 0) {
    throw ReportInitializationException("plotResolution > 0");
  }
  try {
    _backend = std::make_unique<rengine::PrinterPodofoBackend>(MakeFontParams(font), landscape ? 1 : 0);
  } catch (const rengine::RengineException& e) {
    // The engine's what() text becomes the message, to be read through GetMessage(), because
    // what() of the new exception gives just its class name.
    throw ReportInitializationException(e.what());
  } catch (const ResourceException&) {
    throw ReportInitializationException("Wasn't able to create resource loader");
  }
}

TraceReporter::TraceReporter(const FontParams& font, FontConstructionData& preparedFont, unsigned plotResolution,
                             bool landscape)
    : _plotResolution(plotResolution)
{
  // Checked before the back-end is made, as in the other constructor, so a refused builder costs
  // no font work.
  if (plotResolution == 0) {
    throw ReportInitializationException("plotResolution > 0");
  }
  try {
    _backend = std::make_unique<rengine::PrinterPodofoBackend>(MakeFontParams(font), preparedFont, landscape ? 1 : 0);
  } catch (const rengine::RengineException& e) {
    throw ReportInitializationException(e.what());
  }
}

void TraceReporter::SetLogo(ImageData logo)
{
  _logo = std::move(logo);
  _hasLogo = true;
}

void TraceReporter::AttachFile(const uint8_t* data, size_t size, const std::string& name)
{
  _backend->AttachFile(data, size, name);
}

// Gives a trace a name line, a row with the plot beside three parameter tables, then the full
// events table. The plots keep references to the renderer, trace and units, so these must outlive
// the returned contents. The pointers in an item are dereferenced here and must not be null.
rengine::PrintablePtr TraceReporter::BuildFullReport(const TraceItems& items, TLenUnit& units)
{
  auto contents = std::make_unique<rengine::VerticalLayout>(OuterSpacing);
  // A local copy, because the shared constant must keep its placeholder; TracePlot copies it
  // again, so the local may go out of scope.
  PlottingParameters plot = FullPlot;
  plot.resolution = _plotResolution;
  for (const TraceItem& item : items) {
    auto tables = std::make_unique<rengine::VerticalLayout>(FullSpacing);
    tables->Add(std::make_unique<IntroInfoTable>(*item.trace, units));
    tables->Add(std::make_unique<TraceInfoTable>(*item.trace, units, _captions));
    tables->Add(std::make_unique<VerticalMeasurementParamsTable>(*item.trace, units, _captions));
    auto row = std::make_unique<rengine::ColumnLayout>(FullSpacing);
    row->Add(std::make_unique<TracePlot>(*item.renderer, plot, *item.trace, units), 3);
    row->Add(std::move(tables), 2);
    contents->Add(NameLine(item.name));
    contents->Add(std::move(row));
    contents->Add(
        std::make_unique<rengine::FastTable>(std::make_unique<EventsTableModel>(*item.trace, units, _captions)));
    // Added after each trace, the last one included.
    contents->Add(std::make_unique<PageFiller>());
  }
  return contents;
}

// Packs a trace into one block: the name, a row of three summary tables, and a row with the plot
// beside the brief events table. Lifetimes and null pointers follow the same rules as in the full
// report.
rengine::PrintablePtr TraceReporter::BuildBriefReport(const TraceItems& items, TLenUnit& units)
{
  auto contents = std::make_unique<rengine::VerticalLayout>(OuterSpacing);
  PlottingParameters plot = BriefPlot;
  plot.resolution = _plotResolution;
  for (const TraceItem& item : items) {
    // The tighter spacing applies inside a trace's block; between blocks the outer spacing of 8
    // remains.
    auto block = std::make_unique<rengine::VerticalLayout>(BriefSpacing);
    block->Add(NameLine(item.name));
    auto first = std::make_unique<rengine::ColumnLayout>(BriefSpacing);
    first->Add(std::make_unique<IntroInfoTable>(*item.trace, units), 3);
    first->Add(std::make_unique<HorizontalMeasurementParamsTable>(*item.trace, units), 6);
    first->Add(std::make_unique<EventsSummaryTable>(*item.trace, units, _captions), 4);
    block->Add(std::move(first));
    auto second = std::make_unique<rengine::ColumnLayout>(BriefSpacing);
    second->Add(std::make_unique<TracePlot>(*item.renderer, plot, *item.trace, units), 13);
    second->Add(
        std::make_unique<rengine::FastTable>(std::make_unique<BriefEventsTableModel>(*item.trace, units, _captions)),
        10);
    block->Add(std::move(second));
    contents->Add(std::move(block));
  }
  return contents;
}

void TraceReporter::GenerateFullReport(const TraceItems& items, TLenUnit& units)
{
  PrintContents(BuildFullReport(items, units));
}

void TraceReporter::GenerateBriefReport(const TraceItems& items, TLenUnit& units)
{
  PrintContents(BuildBriefReport(items, units));
}

// Takes over the contents and fits them with page furniture. The first page gets header and footer
// objects of its own, with the same texts and logo as the later pages, since each setter takes
// ownership of what it is given.
std::unique_ptr<rengine::Reporter> TraceReporter::MakeReporter(const rengine::Margins& margins,
                                                               rengine::PrintablePtr contents)
{
  RENGINE_ASSERT(contents.get());
  auto reporter = std::make_unique<rengine::Reporter>(margins);
  reporter->SetContents(std::move(contents));
  // BandHeight goes both to the band object and to the reporter; keep the two equal, or the drawn
  // band and the height given for it would differ.
  reporter->SetFirstPageHeader(std::make_unique<Header>(_headerText, BandHeight, _hasLogo, _logo), BandHeight);
  reporter->SetFirstPageFooter(std::make_unique<Footer>(_footerText, BandHeight), BandHeight);
  reporter->SetHeader(std::make_unique<Header>(_headerText, BandHeight, _hasLogo, _logo), BandHeight);
  reporter->SetFooter(std::make_unique<Footer>(_footerText, BandHeight), BandHeight);
  reporter->SetStylesheet(Stylesheet(FontDesc("", 12), FontDesc("", 10), FontDesc("", 8)));
  return reporter;
}

// The reporter lives for this call alone; what it prints stays in the back-end, which is why
// output is a separate later step.
void TraceReporter::PrintContents(rengine::PrintablePtr contents)
{
  RENGINE_ASSERT(contents.get());
  const rengine::Margins margins{PageMargin, PageMargin, PageMargin, PageMargin};
  std::unique_ptr<rengine::Reporter> reporter = MakeReporter(margins, std::move(contents));
  RENGINE_ASSERT(reporter.get());
  reporter->Print(*_backend);
}

void TraceReporter::WriteTo(std::ostream& out)
{
  // Tested first so that a stream already unusable is told apart from a failure while writing.
  if (!out.good()) {
    throw TreportException("Ostream is in bad state. Can't use it to output");
  }
  if (!_backend->WriteTo(out)) {
    throw TreportException("Error during report serialization");
  }
}

void TraceReporter::SerializeTo(std::vector<uint8_t>& out)
{
  if (!_backend->SerializeTo(out)) {
    throw TreportException("Error during report serialization");
  }
}

size_t TraceReporter::GetSerializedSize() { return _backend->GetSerializedSize(); }

}  // namespace treport

// sor2png FILE.sor... [--brief|--full] [--out DIR] [--dpi N]
// Lays out one report of the traces, as the desktop program previews it
// (the preview library's own layout and page back-end), and writes every
// page as DIR/page-NNN.png at N dots per inch (96 unless given).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "ReportTraceFile.h"
#include "reportscreen/TracePreview.h"
#include "reportscreen/TracesList.h"
#include "standin/PngBandWriter.h"
#include "toolcli/ToolCommandLine.h"
#include "tracereport/ResourceDll.h"
#include "win/gdi.h"

namespace {

// As the desktop program makes its previews.
constexpr const char* FontName = "Courier New";
constexpr int PlotResolution = 786432;
// A4 in points, as the preview's pages.
constexpr int PageWidthPoints = 595;
constexpr int PageHeightPoints = 842;
constexpr int PointsPerInch = 72;
constexpr int MinDpi = 24;
constexpr int MaxDpi = 600;

const toolcli::ToolInfo kTool{"sor2png",
                              "FILE.sor... [--brief|--full] [--out DIR] [--dpi N]",
                              "Lays out one report of the traces as the desktop program previews it and writes\n"
                              "every page as DIR/page-NNN.png.",
                              {{"--brief", nullptr, "the brief report"},
                               {"--full", nullptr, "the full report (default)"},
                               {"--out", "DIR", "the folder of the pages (default: the current folder)"},
                               {"--dpi", "N", "dots per inch of the pages, 24 to 600 (default 96)"}},
                              "sor2png --brief --out pages --dpi 150 link.sor",
                              1,
                              toolcli::kAnyCount,
                              "FILE.sor"};

// The traces of the report, as read from the command line.
struct Trace {
  std::vector<uint8_t> bytes;
  std::string name;
  std::string path;
};

// A page at printer resolution is too large to hold whole beside the
// program (4958 x 7017 pixels at 600 dpi, 139 MB): the report is laid out
// once per band of rows, every page holding only that band, and each band
// is compressed as it comes. A band of a page stays within this many bytes,
// whatever the number of pages, so that a report of many pages is laid out
// as often as one of one page.
constexpr size_t BandBytes = size_t{80} << 20;
// Pages up to this size (200 dpi) are held whole and laid out once, as the
// preview holds them: a layout per band would cost more than it saves.
constexpr size_t WholePageBytes = size_t{16} << 20;

// The report of the traces laid out into pages that keep the rows of band;
// null with the reason on standard error.
std::unique_ptr<reportscreen::TracePreview> LayOut(const std::vector<Trace>& traces, bool brief, HDC screen,
                                                   rengine::PageBand band)
{
  // The layout changes the parsed traces: each pass parses its own.
  reportscreen::TracesList list;
  for (const Trace& trace : traces)
    if (!list.Add(trace.bytes.data(), trace.bytes.size(), trace.name.c_str())) {
      std::fprintf(stderr, "sor2png: %s is not a readable trace file\n", trace.path.c_str());
      return nullptr;
    }
  try {
    auto preview = std::make_unique<reportscreen::TracePreview>(FontName, PlotResolution, false, screen, band);
    preview->Generate(list, !brief);
    return preview;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sor2png: the report failed: %s\n", e.what());
    return nullptr;
  }
}

// Rows of a band: the fewest bands of a page within BandBytes, of even
// size.
int BandRowsFor(int width, int height)
{
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
  const size_t bands = std::max<size_t>((rowBytes * static_cast<size_t>(height) + BandBytes - 1) / BandBytes, 1);
  const size_t rows = std::max((static_cast<size_t>(height) + bands - 1) / bands,
                               static_cast<size_t>(win::gdi::PngBandWriter::BandRows()));
  return static_cast<int>(std::min(rows, static_cast<size_t>(height)));
}

// The PNG files of the pages, written band by band.
class PageFiles {
public:
  PageFiles(const std::string& folder, int width, int height) : _folder(folder), _width(width), _height(height) {}

  // Opens the files of pages 1 to count; false with the reason on standard
  // error.
  bool Open(int count)
  {
    for (int page = 0; page < count; ++page) {
      char name[32];
      std::snprintf(name, sizeof name, "page-%03d.png", page + 1);
      _paths.push_back(_folder + "/" + name);
      _files.push_back(std::make_unique<win::gdi::PngBandWriter>());
      if (!_files.back()->Open(_paths.back().c_str(), _width, _height))
        return Failed(page);
    }
    return true;
  }

  // The rows every page of the layout holds are the files' next rows.
  bool Append(rengine::ScreenPages& drawn)
  {
    // The same layout each time: a report that came out otherwise is not
    // pieced together.
    if (drawn.Count() != Count()) {
      std::fprintf(stderr, "sor2png: the report changed between its bands\n");
      return false;
    }
    for (int page = 0; page < Count(); ++page) {
      const rengine::ScreenPage& rows = drawn.Page(page);
      if (!_files[static_cast<size_t>(page)]->Append(rows.bitmap, rows.rows))
        return Failed(page);
    }
    return true;
  }

  // Completes every file and names it on standard output.
  bool Close()
  {
    for (int page = 0; page < Count(); ++page) {
      if (!_files[static_cast<size_t>(page)]->Close())
        return Failed(page);
      std::printf("%s\n", _paths[static_cast<size_t>(page)].c_str());
    }
    return true;
  }

private:
  int Count() const { return static_cast<int>(_files.size()); }
  bool Failed(int page)
  {
    std::fprintf(stderr, "sor2png: cannot write %s\n", _paths[static_cast<size_t>(page)].c_str());
    return false;
  }

  std::string _folder;
  int _width;
  int _height;
  std::vector<std::string> _paths;
  // A file that did not get all its rows is removed with its writer.
  std::vector<std::unique_ptr<win::gdi::PngBandWriter>> _files;
};

// Writes every page as folder/page-NNN.png. Small pages come from one
// layout of whole pages, larger ones from one layout per band, every page
// keeping that band; the first layout tells how many files to open.
// 1 when the report or a page cannot be made, else 0.
int WritePages(const std::vector<Trace>& traces, bool brief, HDC screen, int dpi, const std::string& folder)
{
  const int width = MulDiv(PageWidthPoints, dpi, PointsPerInch);
  const int height = MulDiv(PageHeightPoints, dpi, PointsPerInch);
  const bool whole = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(uint32_t) <= WholePageBytes;
  const int bandRows = whole ? height : BandRowsFor(width, height);
  PageFiles files(folder, width, height);
  for (int top = 0; top < height; top += bandRows) {
    const auto band = LayOut(traces, brief, screen,
                             whole ? rengine::PageBand{} : rengine::PageBand{top, std::min(bandRows, height - top)});
    if (!band || (top == 0 && !files.Open(band->Backend().Pages().Count())) || !files.Append(band->Backend().Pages()))
      return 1;
  }
  return files.Close() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
  toolcli::ToolCommandLine args(kTool, argc, argv);
  if (args.Done())
    return *args.Done();
  const bool brief = args.LastOf({"--brief", "--full"}, "--full") == "--brief";
  const std::string folder = args.Value("--out", ".");
  const auto dpiValue = args.Integer("--dpi", 96, MinDpi, MaxDpi);
  if (!dpiValue)
    return *args.Done();
  const int dpi = static_cast<int>(*dpiValue);
  const std::vector<std::string>& inputs = args.Operands();

  // Host paths reach the library's Windows-style loader through drive Z:.
  const std::string captions = std::string("Z:") + DEFAULT_CAPTIONS;
  if (!treport::LoadProcessResourceDll(captions.c_str())) {
    std::fprintf(stderr, "sor2png: cannot load the caption library %s\n", DEFAULT_CAPTIONS);
    return 1;
  }
  std::vector<Trace> traces;
  int status = 0;
  for (size_t i = 0; status == 0 && i < inputs.size(); ++i) {
    std::string why;
    auto file = ReadReportTraceFile(inputs[i], why);
    if (!file)
      status = args.Fail(why);
    else
      traces.push_back(Trace{std::move(file->bytes), file->name, inputs[i]});
  }
  // The pages take their resolution from a screen of that many dots per inch.
  win::gdi::SetScreenMetrics(800, 600, dpi);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (status == 0)
    status = WritePages(traces, brief, screen, dpi, folder);
  DeleteDC(screen);
  treport::UnloadProcessResourceDll();
  return status;
}

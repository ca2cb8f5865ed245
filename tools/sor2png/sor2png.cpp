// sor2png FILE.sor... [--brief|--full] [--out DIR] [--dpi N]
// Lays out one report of the traces, as the desktop program previews it,
// and writes every page as DIR/page-NNN.png at N dots per inch (96 unless
// given).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ReportTraceFile.h"
#include "reportscreen/reportscreen.h"
#include "standin/PngBandWriter.h"
#include "toolcli/ToolCommandLine.h"
#include "win/gdi.h"

namespace {

// As the desktop program makes its previews.
constexpr const char* FontName = "Courier New";
constexpr int PlotResolution = 786432;
// A4 in points; a page is this many points at the resolution.
constexpr int PageWidthPoints = 595;
constexpr int PageHeightPoints = 842;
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

// Copies every page through the library a band of rows at a time (the
// window origin moved down to the band's top row, so the page lands on a
// bitmap one band high) and writes each band as it comes: a page at
// printer resolution is not held a second time. False at the first page
// that cannot be written.
bool WritePages(void* preview, int dpi, const std::string& folder)
{
  const int width = MulDiv(PageWidthPoints, dpi, 72);
  const int height = MulDiv(PageHeightPoints, dpi, 72);
  const int bandRows = std::min(height, win::gdi::PngBandWriter::BandRows());
  const int pages = RwGetPreviewPagesCount(preview);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP band = CreateCompatibleBitmap(dc, width, bandRows);
  HGDIOBJ previous = SelectObject(dc, band);
  bool ok = true;
  for (int page = 0; ok && page < pages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "page-%03d.png", page + 1);
    const std::string path = folder + "/" + name;
    win::gdi::PngBandWriter png;
    ok = png.Open(path.c_str(), width, height);
    for (int top = 0; ok && top < height; top += bandRows) {
      SetWindowOrgEx(dc, 0, top, nullptr);
      ok = RwCopyPageBitmap(preview, page, dc, 1.0) && png.Append(band, std::min(bandRows, height - top));
    }
    ok = ok && png.Close();
    if (ok)
      std::printf("%s\n", path.c_str());
    else
      std::fprintf(stderr, "sor2png: cannot write %s\n", path.c_str());
  }
  SelectObject(dc, previous);
  DeleteObject(band);
  DeleteDC(dc);
  return ok;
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
  if (!RwLoadResourceDll(captions.c_str())) {
    std::fprintf(stderr, "sor2png: cannot load the caption library %s\n", DEFAULT_CAPTIONS);
    return 1;
  }
  // The pages take their resolution from a screen of that many dots per inch.
  win::gdi::SetScreenMetrics(800, 600, dpi);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  void* preview = RwCreateTracePreview(FontName, PlotResolution, 0, screen);
  void* list = RwCreateTracesList();
  int status = 0;
  if (!preview || !list) {
    std::fprintf(stderr, "sor2png: cannot make the preview\n");
    status = 1;
  }
  for (size_t i = 0; status == 0 && i < inputs.size(); ++i) {
    std::string why;
    const auto file = ReadReportTraceFile(inputs[i], why);
    if (!file) {
      status = args.Fail(why);
    } else if (!RwAddTraceToTracesList(list, file->bytes.data(), static_cast<int>(file->bytes.size()),
                                       file->name.c_str())) {
      status = args.Fail(inputs[i] + " is not a readable trace file");
    }
  }
  if (status == 0 && !(brief ? RwGenerateBriefReport(preview, list) : RwGenerateFullReport(preview, list))) {
    std::fprintf(stderr, "sor2png: the report failed\n");
    status = 1;
  }
  if (status == 0 && !WritePages(preview, dpi, folder))
    status = 1;
  RwFreeTracesList(list);
  RwFreeReportPreview(preview);
  DeleteDC(screen);
  RwUnloadResourceDll();
  return status;
}

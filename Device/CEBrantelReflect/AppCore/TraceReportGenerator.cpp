/*
 * Builds a PDF report of a list of traces and writes it to a file. Initialize must succeed first,
 * as it supplies the font data and length unit that Generate asserts. Both public report methods
 * go through Generate, which makes a plot renderer per trace, attaches each trace in serialized
 * form, sets the logo and document texts, renders in memory and writes the file last. Failures to
 * serialize or write are thrown as TreportException, while broken preconditions and GDI failures
 * are fatal assertions.
 */
#include "appcore/TraceReportGenerator.h"

#include <afxwin.h>

#include <string>

#include "MfcTraceRenderer/MfcTraceRenderer.h"
#include "appcore/FileResources.h"
#include "appcore/ReportFontConstructionData.h"
#include "devui/BitmapUtils.h"
#include "devui/FatalAssertion.h"
#include "devui/UnicodeUtils.h"
#include "rengine/FontParams.h"
#include "sor/SorBytes.h"
#include "standin/path.h"
#include "standin/replacing_file.h"
#include "tracereport/TraceItem.h"
#include "tracereport/TraceReporter.h"
#include "tracereport/TreportException.h"

namespace {

constexpr const char* kAssertSource = "TraceReportGenerator";

std::string Utf8(const CString& text) { return WideToUtf8String(std::u16string(text.GetString())); }

// The last component of a path, extensions included.
CString LastComponent(const CString& path)
{
  // ReverseFind gives -1 when there is no separator, so a bare name is kept whole by Mid(0). In
  // "Reports\Link.01.pdf" the cut is 7 and Mid(8) gives "Link.01.pdf".
  const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(cut + 1);
}

}  // namespace

TraceReportGenerator::TraceReportGenerator(TLenUnit& unit, const CString& path) { Initialize(unit, path); }

void TraceReportGenerator::Initialize(TLenUnit& unit, const CString& path)
{
  // Only the address is kept: the unit must outlive this object, and a later change to it shows in
  // the next report.
  lengthUnit = &unit;
  fontPath = path;
  // The font file is opened by the PDF library on the host's file system.
  hostFontPath = win::ToHostPath(std::u16string(path.GetString())).string();
  std::unique_ptr<treport::FontConstructionData> data = treport::CreateFontConstructionData(hostFontPath);
  // Throwing here keeps the earlier font data, though the unit and the paths are already the new
  // ones.
  if (!data)
    throw treport::TreportException("Can't initialize font construction data");
  fontConstructionData = std::move(data);
}

void TraceReportGenerator::GenerateBriefReport(const CString& path, const Traces& traces)
{
  Generate(BriefReport, path, traces, kBriefReportResolution);
}

void TraceReportGenerator::GenerateFullReport(const CString& path, const Traces& traces)
{
  Generate(FullReport, path, traces, kFullReportResolution);
}

// The kind is tested only against FullReport, so another value makes a brief report.
void TraceReportGenerator::Generate(int32_t kind, const CString& path, const Traces& traces, unsigned plotResolution)
{
  FATAL_ASSERT(fontConstructionData.get());
  FATAL_ASSERT(lengthUnit);
  treport::FontParams font;
  font.path = hostFontPath;
  font.kind = treport::FontKindNotEmbedded;
  treport::TraceReporter reporter(font, *fontConstructionData, plotResolution, kind == FullReport);

  // Owns the renderers to which the items hold plain pointers, so it must live until the report is
  // generated. Holding them by unique_ptr keeps their addresses fixed when the vector grows.
  std::vector<std::unique_ptr<treport::MfcTraceRenderer>> renderers;
  treport::TraceItems items;
  for (const TraceEntry& entry : traces) {
    FATAL_ASSERT(entry.data);
    renderers.push_back(std::make_unique<treport::MfcTraceRenderer>());
    items.push_back(treport::TraceItem{entry.data, Utf8(entry.name), renderers.back().get()});
  }
  // Items were pushed in the order of traces, so index i names the same trace in both lists. A
  // failure here ends the report before the target file is touched.
  for (size_t i = 0; i < traces.size(); ++i) {
    const std::vector<uint8_t> buff = WriteSorBytes(*traces[i].data);
    // A trace the writer cannot write is no reason to end the program.
    if (buff.empty())
      throw treport::TreportException("Can't serialize trace " + items[i].name);
    reporter.AttachFile(buff.data(), buff.size(), items[i].name);
  }
  treport::ImageData logo = LoadReportLogo();
  reporter.SetHeaderText(Utf8(LastComponent(path)));
  reporter.SetFooterText(kCompanyName);
  reporter.SetAuthor(kProductName);
  reporter.SetCreator(kProductName);
  reporter.SetSubject(kReportTitle);
  reporter.SetTitle(kReportTitle);
  reporter.SetLogo(std::move(logo));
  if (kind == FullReport)
    reporter.GenerateFullReport(items, *lengthUnit);
  else
    reporter.GenerateBriefReport(items, *lengthUnit);
  std::vector<uint8_t> bytes;
  reporter.SerializeTo(bytes);
  // An empty result is refused before writing, so it cannot replace an existing report.
  if (bytes.empty())
    throw treport::TreportException("Serialization error");
  if (!WriteBytesToFile(path, bytes))
    throw treport::TreportException("Serialization error");
}

// Copies the logo resource into a DIB section, because its pixels can be read directly through a
// pointer, and then converts them to packed bytes.
treport::ImageData TraceReportGenerator::LoadReportLogo()
{
  CBitmap bitmap;
  FATAL_ASSERT(bitmap.LoadBitmap(IDB_REPORT_LOGO));
  CDC srcDc;
  FATAL_ASSERT(srcDc.CreateCompatibleDC(nullptr));
  // The previous bitmap is kept so that it can be selected back; GDI does not delete a bitmap
  // while it is selected into a device context.
  CBitmap* srcPrevious = srcDc.SelectObject(&bitmap);
  FATAL_ASSERT(srcPrevious != nullptr);
  const CSize logoSize = GetBitmapSize(bitmap);
  CDC targetDc;
  FATAL_ASSERT(targetDc.CreateCompatibleDC(nullptr));
  const DibBitmap extractableLogoBitmap = CreateDibBitmap(&targetDc, logoSize.cx, logoSize.cy);
  FATAL_ASSERT(extractableLogoBitmap.first && extractableLogoBitmap.second);
  treport::ImageData image;
  {
    // Holds the section's handle for this block only, so the pixels must be copied into image
    // before the block ends.
    DibBitmapGuard section(extractableLogoBitmap.first);
    CBitmap* extractableLogoBitmapObj = CBitmap::FromHandle(extractableLogoBitmap.first);
    CBitmap* targetPrevious = targetDc.SelectObject(extractableLogoBitmapObj);
    FATAL_ASSERT(targetPrevious != nullptr);
    FATAL_ASSERT(targetDc.BitBlt(0, 0, logoSize.cx, logoSize.cy, &srcDc, 0, 0, SRCCOPY));
    image = MakeImageData(extractableLogoBitmap.second, logoSize.cx, logoSize.cy);
    // Both contexts let go of the bitmaps here, before the guard and the destructors release them.
    targetDc.SelectObject(targetPrevious);
    srcDc.SelectObject(srcPrevious);
  }
  return image;
}

// Repacks 32-bit pixels into three bytes each, high colour byte first, and drops the top byte:
// 0x00112233 becomes 0x11, 0x22, 0x33. The source must hold width * height pixels without gaps
// between rows.
treport::ImageData TraceReportGenerator::MakeImageData(const uint32_t* pixels, int width, int height)
{
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(width) * height * 3);
  for (int i = 0; i < width * height; ++i) {
    const uint32_t pixel = pixels[i];
    bytes.push_back(static_cast<uint8_t>((pixel >> 16) & 0xFF));
    bytes.push_back(static_cast<uint8_t>((pixel >> 8) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(pixel & 0xFF));
  }
  return treport::ImageData(std::move(bytes), static_cast<unsigned>(width), static_cast<unsigned>(height), 24);
}

bool TraceReportGenerator::WriteBytesToFile(const CString& path, const std::vector<uint8_t>& bytes)
{
  // An empty path is reported as a failure, which Generate turns into an exception.
  if (path.IsEmpty())
    return false;
  return win::WriteFileReplacing(win::ToHostPath(std::u16string(path.GetString())).string(), bytes.data(),
                                 bytes.size());
}

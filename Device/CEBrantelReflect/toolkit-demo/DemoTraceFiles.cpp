/*
 * Supplies the trace browser's demo with files, a document and a preview. SeedDemoTraces turns the
 * link descriptions into trace files, a PDF report that embeds two of them and a damaged file.
 * CDemoTraceDocument reads a trace from either format, keeps the opened one for a later copy and
 * records its last action as text. CDemoTracePreview draws into a memory bitmap that lasts between
 * calls, and OnPaint only copies that bitmap to the window.
 */
#include "DemoTraceFiles.h"

#include <algorithm>
#include <string>

#include "SyntheticTrace.h"
#include "devui/Message.h"
#include "devui/StringUtils.h"
#include "devui/UnicodeUtils.h"
#include "devui/WindowsPathUtils.h"
#include "otdr/LinkDescription.h"
#include "rengine/PdfFileExtractor.h"
#include "rengine/PrinterPodofoBackend.h"
#include "sor/SorBytes.h"
#include "sor/TSorFile.h"

namespace {

// Gives the trace, or null when the file could not be opened, when reading throws or when the
// status has turned bad by the end. The status is checked twice because a failed read need not
// throw.
std::unique_ptr<TSorData> ReadTrace(TSorFile& file)
{
  if (file.GetStatus() != SorStatusOk)
    return nullptr;
  auto trace = std::make_unique<TSorData>();
  try {
    trace->Read(file);
  } catch (...) {
    return nullptr;
  }
  return file.GetStatus() == SorStatusOk ? std::move(trace) : nullptr;
}

// Returns everything after the first dot of the file name, in lower case: "05_route7.SOR.pdf"
// gives "sor.pdf". A name with an earlier dot, such as "a.b.sor", gives "b.sor" and so does not
// count as supported.
CString Extensions(const CString& path)
{
  if (path.IsEmpty())
    return CString();
  const CString name = CWindowsPathUtils::GetLastPathComponent(path);
  const int dot = name.Find(u'.');
  CString extensions = dot < 0 ? CString() : name.Mid(dot + 1);
  extensions.MakeLower();
  return extensions;
}

// One statement per line, in the form ParseLinkDescription reads. The fibre lengths add up to
// 2000, 4000 and 7000, each below the range of its own acquisition.
const char* const kLinks[] = {
    "link name=route7-1310\n"
    "acquisition wavelength=1310 pulse=50 spacing=0.25 range=3000 averages=65536 launch=-10 noise=0.002 "
    "bandwidth=200 seed=11\n"
    "front reflectance=-50\nfibre length=600\nsplice loss=0.08\nfibre length=700\n"
    "connector loss=0.35 reflectance=-48\nfibre length=700\nend reflectance=-14\n",
    "link name=route7-1550\n"
    "acquisition wavelength=1550 pulse=100 spacing=0.5 range=6000 averages=16384 launch=-12 noise=0.004 "
    "bandwidth=200 seed=12\n"
    "front reflectance=-50\nfibre length=1500\nsplice loss=0.12\nfibre length=2500\nend reflectance=-14\n",
    "link name=feeder-1310\n"
    "acquisition wavelength=1310 pulse=200 spacing=1 range=20000 averages=8192 launch=-8 noise=0.01 "
    "bandwidth=200 seed=13\n"
    "front reflectance=-50\nfibre length=4000\nconnector loss=0.5 reflectance=-45\nfibre length=3000\n"
    "end reflectance=-14\n",
};
// Paired with kLinks by index. SeedDemoTraces loops over kLinks, so a link added there needs a
// name here.
const char16_t* const kNames[] = {u"01_route7_1310.sor", u"02_route7_1550.sor", u"03_feeder_1310.sor"};

}  // namespace

std::vector<CString> CDemoTraceDocument::GetSupportedExtensions() const
{
  return {CString(u"sor"), CString(u"sor.pdf")};
}

bool CDemoTraceDocument::IsSupportedFile(const CString& path) const
{
  const CString extensions = Extensions(path);
  return extensions == u"sor" || extensions == u"sor.pdf";
}

// Reads a plain trace file directly and treats any other extension as a PDF with traces embedded
// in it. Only the first embedded trace is returned; multiTrace tells the caller that there are
// more, so two embedded files give the first trace and true. Null means that nothing could be
// read.
std::unique_ptr<TSorData> CDemoTraceDocument::LoadPreviewTrace(const CString& path, bool& multiTrace)
{
  multiTrace = false;
  if (Extensions(path) == u"sor") {
    TSorFile file("rb", path.GetString());
    return ReadTrace(file);
  }
  try {
    rengine::PdfFileExtractor extractor(WideToUtf8String(path.GetString()));
    const size_t embedded = extractor.GetEmbeddedFilesNames().size();
    if (embedded == 0)
      return nullptr;
    multiTrace = embedded > 1;
    // Declared before memory, which is handed a pointer into this buffer, so the bytes outlive the
    // file object that reads them.
    std::vector<uint8_t> bytes = extractor.GetEmbeddedFileAt(0);
    TSorFile memory("m");
    memory.LoadView(static_cast<int32_t>(bytes.size()), bytes.data());
    return ReadTrace(memory);
  } catch (...) {
    return nullptr;
  }
}

void CDemoTraceDocument::OpenFile(const CString& path)
{
  bool multiTrace = false;
  // A failed load also replaces the earlier trace, with null, after which SaveRefs has nothing to
  // save.
  openTrace = LoadPreviewTrace(path, multiTrace);
  lastAction = (openTrace ? u"Opened: " : u"Not opened: ") + CWindowsPathUtils::GetFileNameWithoutExtensions(path);
}

void CDemoTraceDocument::SaveRefs(const CString& folder, const CString& name)
{
  if (!openTrace)
    return;
  const CString path = folder + u"\\" + name + u"_copy.sor";
  TSorFile file("wb", path.GetString());
  // The status is asked before writing and again afterwards, so an open that failed and a write
  // that failed both end as "Not saved".
  if (file.GetStatus() == SorStatusOk)
    openTrace->Write(file);
  lastAction = (file.GetStatus() == SorStatusOk ? u"Saved: " : u"Not saved: ") + name + u"_copy.sor";
}

void CDemoTraceDocument::SaveTraces(SaveMode, const CString&, const CString& name)
{
  // The demo has no report generator; the report is the application's.
  lastAction = u"Report asked: " + name + u".sor.pdf";
}

void CDemoTraceDocument::ShowTraceInformation(CWnd& parent, OwnedPtrArray<TSorData>& traces)
{
  // Only a single trace is described; an empty or longer list shows no message.
  if (traces.GetCount() != 1 || traces[0] == nullptr)
    return;
  const TSorData& trace = *traces[0];
  CString text;
  text.Format(u"%d nm, %d points", static_cast<int>(trace.GeneralParameters->NW),
              static_cast<int>(trace.FixedParameters->GetPointsCount()));
  ShowMessageText(text, &parent);
}

BEGIN_MESSAGE_MAP(CDemoTracePreview, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CDemoTracePreview::EnsureCanvas()
{
  CRect client;
  GetClientRect(&client);
  // The layouter may have resized the placeholder since the last drawing.
  if (canvas.GetSafeHdc() != nullptr && client == area)
    return;
  if (canvas.GetSafeHdc() != nullptr) {
    // GDI does not delete a bitmap that is selected into a DC, so the DC's first bitmap goes back
    // before ours is deleted.
    canvas.SelectObject(previousBitmap);
    canvas.DeleteDC();
    bitmap.DeleteObject();
  }
  area = client;
  CClientDC screen(this);
  canvas.CreateCompatibleDC(&screen);
  // Made compatible with the screen, because a new memory DC holds a monochrome bitmap and would
  // give a monochrome canvas. The lower limit of 1 keeps the size valid when the control has no
  // area.
  bitmap.CreateCompatibleBitmap(&screen, std::max(1, area.Width()), std::max(1, area.Height()));
  previousBitmap = canvas.SelectObject(&bitmap);
}

// Clears the canvas to white and paints at once. DrawTrace and DrawCornerIcon do not clear, so
// this has to come before them when an earlier picture is to go.
void CDemoTracePreview::PrepareCanvas()
{
  EnsureCanvas();
  canvas.FillSolidRect(&area, RGB(255, 255, 255));
  Invalidate(FALSE);
  UpdateWindow();
}

void CDemoTracePreview::ShowMessage(const CString& text)
{
  PrepareCanvas();
  canvas.SetBkMode(TRANSPARENT);
  canvas.SetTextColor(RGB(0, 0, 0));
  CFont* previous = canvas.SelectObject(GetParent()->GetFont());
  CRect box = area;
  canvas.DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The canvas outlives this call and the font is the parent's, so it must not stay selected.
  canvas.SelectObject(previous);
  Invalidate(FALSE);
  UpdateWindow();
}

// Scales the whole trace to the control, with higher levels further up. With fewer than two points
// or pixels either way it draws nothing and leaves the canvas as it was.
void CDemoTracePreview::DrawTrace(const TSorData& trace)
{
  EnsureCanvas();
  const TSorBlockDataPoints* points = trace.DataPoints.get();
  const int count = points != nullptr ? points->GetPointsCount() : 0;
  const int width = area.Width();
  const int height = area.Height();
  if (count < 2 || width < 2 || height < 2)
    return;
  float low = 0;
  float high = 0;
  int32_t lowIndex = 0;
  int32_t highIndex = 0;
  points->FindMinMax(count, low, lowIndex, high, highIndex);
  // A flat trace has no height to divide by; this gives it a span of 1.
  if (high <= low)
    high = low + 1;
  CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
  CPen* previous = canvas.SelectObject(&pen);
  // Leaves a margin of two rows: at a height of 100 the highest level lands on row 2 and the
  // lowest on row 97.
  auto yOf = [&](float level) { return static_cast<int>((high - level) * (height - 5) / (high - low)) + 2; };
  // One column per pixel: the highest and lowest level that falls into it.
  for (int x = 0; x < width; ++x) {
    // The 64-bit product keeps count times x from overflowing. With 1000 points on 300 pixels,
    // columns 0, 1 and 2 take points 0-2, 3-5 and 6-9. When there are fewer points than pixels,
    // the lower limit on end gives each column one point, repeated across neighbours.
    const int first = static_cast<int>(static_cast<int64_t>(count) * x / width);
    const int end = std::max(first + 1, static_cast<int>(static_cast<int64_t>(count) * (x + 1) / width));
    float columnHigh = points->GetLevel(first);
    float columnLow = columnHigh;
    for (int i = first + 1; i < end; ++i) {
      columnHigh = std::max(columnHigh, points->GetLevel(i));
      columnLow = std::min(columnLow, points->GetLevel(i));
    }
    if (x == 0)
      canvas.MoveTo(x, yOf(columnHigh));
    canvas.LineTo(x, yOf(columnHigh));
    // LineTo leaves out its end point, so one more row is needed to draw the lowest level itself.
    // The next column's first line starts here, which joins the columns.
    canvas.LineTo(x, yOf(columnLow) + 1);
  }
  // The pen must leave the canvas before it is destroyed at the end of this method.
  canvas.SelectObject(previous);
  Invalidate(FALSE);
  UpdateWindow();
}

void CDemoTracePreview::DrawCornerIcon()
{
  EnsureCanvas();
  const COLORREF colours[] = {RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 160, 0)};
  // Three bars of 12 by 3 pixels, their tops at rows 2, 6 and 10, each ending two pixels from the
  // right edge.
  for (int i = 0; i < 3; ++i)
    canvas.FillSolidRect(area.right - 2 - 12, area.top + 2 + i * 4, 12, 3, colours[i]);
  Invalidate(FALSE);
  UpdateWindow();
}

void CDemoTracePreview::OnPaint()
{
  // Needed even without a canvas: it validates the window, and without that WM_PAINT would keep
  // coming.
  CPaintDC dc(this);
  if (canvas.GetSafeHdc() != nullptr)
    dc.BitBlt(0, 0, area.Width(), area.Height(), &canvas, 0, 0, SRCCOPY);
}

namespace {

// A report of the traces, each embedded as its file: a file of several
// traces for the manager's mark.
void WriteDemoReport(const CString& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& traces)
{
  treport::FontParams font;
  font.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  font.kind = treport::FontKindEmbedded;
  try {
    rengine::PrinterPodofoBackend report(font, 0);
    for (const auto& [name, bytes] : traces)
      report.AttachFile(bytes.data(), bytes.size(), name);
#pragma push_macro("DrawText")
#undef DrawText
    // The Windows headers define DrawText as a macro, which would rename this method call; the
    // push and pop limit its removal to this line.
    report.DrawText(rengine::Rect{50, 700, 500, 800}, "route 7", rengine::Alignment{});
#pragma pop_macro("DrawText")
    std::vector<uint8_t> pdf;
    // The report is complete in memory before the file is created, so a failure up to here leaves
    // no file behind.
    if (!report.SerializeTo(pdf))
      return;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return;
    DWORD written = 0;
    WriteFile(file, pdf.data(), static_cast<DWORD>(pdf.size()), &written, nullptr);
    CloseHandle(file);
  } catch (...) {
    // No font or no PDF library: the demo goes on without the report.
  }
}

}  // namespace

void SeedDemoTraces(const CString& dataFolder)
{
  const CString folder = dataFolder + u"\\traces";
  // The folder itself marks the work as done: files deleted from it come back only after the whole
  // folder is removed.
  if (CWindowsPathUtils::IsExistentDirectory(folder))
    return;
  CreateDirectoryW(folder, nullptr);
  std::vector<std::pair<std::string, std::vector<uint8_t>>> reportTraces;
  for (size_t i = 0; i < std::size(kLinks); ++i) {
    LinkDescription description;
    std::string error;
    if (!ParseLinkDescription(kLinks[i], description, error))
      continue;
    TSorData trace;
    // A fixed date: the same bytes on every run.
    FillSorData(AcquireSyntheticTrace(description), 1765000000u, 1765000000, trace);
    const CString path = folder + u"\\" + kNames[i];
    TSorFile file("wb", path.GetString());
    if (file.GetStatus() == SorStatusOk)
      trace.Write(file);
    // Only the two route7 traces go into the report, which makes it the file with several traces
    // that LoadPreviewTrace marks.
    if (i < 2) {
      std::vector<uint8_t> bytes = WriteSorBytes(trace);
      if (!bytes.empty())
        reportTraces.emplace_back(WideToUtf8String(kNames[i]), std::move(bytes));
    }
  }
  WriteDemoReport(folder + u"\\05_route7.sor.pdf", reportTraces);
  HANDLE damaged = CreateFileW(folder + u"\\04_damaged.sor", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (damaged != INVALID_HANDLE_VALUE) {
    // The file's extension passes IsSupportedFile, but its content is 12 bytes of text, counting
    // the terminating zero.
    const char junk[] = "not a trace";
    DWORD written = 0;
    WriteFile(damaged, junk, sizeof(junk), &written, nullptr);
    CloseHandle(damaged);
  }
}

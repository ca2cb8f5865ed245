// Print jobs on the machine's printers (win/winspool.h): pages are drawn
// into the printer DC's page bitmap; each ended page is handed to the job's
// writer, which makes its PNG and the job's PDF while the next is drawn.
#include <QPageLayout>
#include <QPageSize>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "gdi_internal.h"
#include "print_writer.h"
#include "standin/spool.h"
#include "standin/text.h"
#include "win/error.h"
#include "win/winspool.h"

namespace win::gdi {

namespace {

struct Spool {
  std::mutex mutex;
  std::string folder;  // set by SetPrintSpoolFolder; empty: the machine's
};

Spool& spool()
{
  static Spool* s = new Spool;
  return *s;
}

std::filesystem::path JobsFolder()
{
  std::lock_guard lock(spool().mutex);
  if (!spool().folder.empty())
    return spool().folder;
  return win::SpoolFolder() / "print";
}

std::shared_ptr<Dc> PrinterOf(HDC hdc)
{
  auto dc = FindDc(hdc);
  if (!dc || !dc->printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

void Record(const Dc& dc, const std::string& outcome)
{
  std::ofstream out(std::filesystem::path(dc.print.folder) / "job.txt", std::ios::trunc);
  out << "document=" << dc.print.document << "\nprinter=" << win::Utf16ToUtf8(dc.printerSetup.name)
      << "\npages=" << dc.print.pages.size() << "\ncopies=" << dc.printerSetup.copies
      << "\norientation=" << (dc.printerSetup.landscape ? "landscape" : "portrait") << "\nresult=" << outcome << "\n";
}

QPageSize PageSizeOf(const Dc& dc)
{
  switch (dc.printerSetup.paper) {
  case DMPAPER_A4:
    return QPageSize(QPageSize::A4);
  case DMPAPER_A3:
    return QPageSize(QPageSize::A3);
  case DMPAPER_A5:
    return QPageSize(QPageSize::A5);
  case DMPAPER_LETTER:
    return QPageSize(QPageSize::Letter);
  default: {
    // The page as the DC has it, in portrait.
    int w = std::min(dc.pageWidthMm, dc.pageHeightMm), h = std::max(dc.pageWidthMm, dc.pageHeightMm);
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter);
  }
  }
}

// The job's writer: sheets as the DC has them, copies as the setup says.
std::shared_ptr<PrintJobWriter> WriterFor(const Dc& dc)
{
  PrintJobLayout layout;
  layout.folder = dc.print.folder;
  layout.title = dc.print.document;
  layout.dpi = dc.printerDpi;
  layout.page = QPageLayout(PageSizeOf(dc), dc.printerSetup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                            QMarginsF(0, 0, 0, 0));
  layout.copies = std::max(1, dc.printerSetup.copies);
  layout.collate = dc.printerSetup.collate;
  return std::make_shared<PrintJobWriter>(std::move(layout));
}

// The injected fault of the printer for the page about to end, or 0.
DWORD PageFault(const Dc& dc)
{
  const PrinterSetup& s = dc.printerSetup;
  if (dc.print.pages.size() < s.faultAfterPages)
    return 0;
  if (s.fault == u"paper-out")
    return ERROR_OUT_OF_PAPER;
  if (s.fault == u"cancel")
    return ERROR_PRINT_CANCELLED;
  return 0;
}

// The ended page goes to the job's writer while the DC draws the next one.
// The DC's own page bitmap gives its pixels away and takes the buffer of the
// page before (no copy, no new memory); a bitmap of the application's
// selected into the DC is copied.
bool HandOver(Dc& dc, const std::string& path)
{
  Surface& page = dc.state.bitmap->surface;
  const size_t size = static_cast<size_t>(page.width) * static_cast<size_t>(page.height);
  if (dc.state.bitmap != dc.print.pageBitmap || page.bits != page.storage.data()) {
    std::vector<uint32_t> copy(size);
    for (int y = 0; y < page.height; ++y)
      std::copy_n(page.Row(y), page.width, copy.data() + static_cast<size_t>(y) * static_cast<size_t>(page.width));
    return dc.print.writer->AddPage(copy, page.width, page.height, path);
  }
  std::vector<uint32_t> pixels = std::move(page.storage);
  const bool handed = dc.print.writer->AddPage(pixels, page.width, page.height, path);
  if (pixels.size() != size)
    AssignPixels(pixels, size, 0x00FFFFFFu);
  page.storage = std::move(pixels);
  page.bits = page.storage.data();
  return handed;
}

}  // namespace

void SetPrintSpoolFolder(const char* hostFolder)
{
  std::lock_guard lock(spool().mutex);
  spool().folder = hostFolder ? hostFolder : "";
}

// A job still open when its DC goes is aborted.
void EndPrintJob(Dc& dc)
{
  if (!dc.printer || !dc.print.inDoc)
    return;
  dc.print.inDoc = false;
  dc.print.inPage = false;
  if (dc.print.writer)
    dc.print.writer->Abandon();
  Record(dc, "aborted");
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !lpdi || dc->print.inDoc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc->printerSetup.fault == u"offline") {
    SetLastError(ERROR_NOT_READY);
    return SP_ERROR;
  }
  std::filesystem::path folder = win::ClaimSpoolEntry(JobsFolder(), "", true);
  if (folder.empty()) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  dc->print = PrintJob{};
  dc->print.document = lpdi->lpszDocName ? win::Utf16ToUtf8(lpdi->lpszDocName) : std::string();
  dc->print.folder = folder.string();
  dc->print.job = std::stoi(folder.filename().string());
  dc->print.inDoc = true;
  dc->print.writer = WriterFor(*dc);
  dc->print.pageBitmap = dc->state.bitmap;
  Record(*dc, "printing");
  return dc->print.job;
}

int WINAPI StartPage(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc || dc->print.inPage)
    return SP_ERROR;
  Surface& page = dc->state.bitmap->surface;
  std::fill(page.storage.begin(), page.storage.end(), 0x00FFFFFFu);
  dc->print.inPage = true;
  ++dc->print.page;
  return 1;
}

int WINAPI EndPage(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inPage)
    return SP_ERROR;
  dc->print.inPage = false;
  if (DWORD fault = PageFault(*dc)) {
    dc->print.inDoc = false;  // the spooler drops the job
    dc->print.writer->Abandon();
    Record(*dc, "failed: " + std::to_string(fault));
    SetLastError(fault);
    return SP_ERROR;
  }
  std::string path =
      (std::filesystem::path(dc->print.folder) / ("page-" + std::to_string(dc->print.page) + ".png")).string();
  if (!HandOver(*dc, path)) {
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  dc->print.pages.push_back(path);
  return 1;
}

int WINAPI EndDoc(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc)
    return SP_ERROR;
  if (dc->print.inPage && EndPage(hdc) <= 0)
    return SP_ERROR;
  dc->print.inDoc = false;
  if (!dc->print.writer->Finish()) {
    Record(*dc, "failed: " + std::to_string(ERROR_WRITE_FAULT));
    SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  Record(*dc, "printed");
  return 1;
}

int WINAPI AbortDoc(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc)
    return SP_ERROR;
  EndPrintJob(*dc);
  return 1;
}

}  // extern "C"

// Print jobs on the machine's printers (win/winspool.h): pages are drawn
// into the printer DC's page bitmap, written as PNG when they end, and the
// job's sheets as one PDF when it ends.
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "gdi_internal.h"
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

// The sheets of the job in the order the printer gives them out.
std::vector<std::string> Sheets(const Dc& dc)
{
  std::vector<std::string> sheets;
  int copies = dc.printerSetup.copies;
  if (dc.printerSetup.collate) {
    for (int c = 0; c < copies; ++c)
      sheets.insert(sheets.end(), dc.print.pages.begin(), dc.print.pages.end());
  } else {
    for (const std::string& page : dc.print.pages)
      sheets.insert(sheets.end(), static_cast<size_t>(copies), page);
  }
  return sheets;
}

bool WritePdf(const Dc& dc)
{
  std::vector<std::string> sheets = Sheets(dc);
  if (sheets.empty())
    return true;  // a job without pages prints nothing
  EnsureQt();
  std::string path = (std::filesystem::path(dc.print.folder) / "document.pdf").string();
  QPdfWriter pdf(QString::fromStdString(path));
  pdf.setResolution(dc.printerDpi);
  pdf.setPageLayout(QPageLayout(PageSizeOf(dc),
                                dc.printerSetup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                QMarginsF(0, 0, 0, 0)));
  pdf.setTitle(QString::fromStdString(dc.print.document));
  QPainter painter;
  if (!painter.begin(&pdf))
    return false;
  for (size_t i = 0; i < sheets.size(); ++i) {
    if (i > 0)
      pdf.newPage();
    // The sheets are this job's own; at printer resolution one is larger
    // than the reader's default allocation limit.
    QImageReader reader(QString::fromStdString(sheets[i]));
    reader.setAllocationLimit(0);
    QImage page = reader.read();
    if (page.isNull()) {
      painter.end();
      return false;  // a sheet that cannot be read is no printed page
    }
    painter.drawImage(QRect(0, 0, pdf.width(), pdf.height()), page);
  }
  return painter.end();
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
    Record(*dc, "failed: " + std::to_string(fault));
    SetLastError(fault);
    return SP_ERROR;
  }
  std::string path =
      (std::filesystem::path(dc->print.folder) / ("page-" + std::to_string(dc->print.page) + ".png")).string();
  if (!SaveBitmapToHost(dc->state.hbitmap, path.c_str(), ImageFormat::Png))
    return SP_ERROR;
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
  if (!WritePdf(*dc)) {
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

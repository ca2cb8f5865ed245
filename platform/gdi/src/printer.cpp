// Print jobs on the simulated printers: pages are drawn into the printer
// DC's page bitmap and written out as PNG files when they end.
#include <filesystem>
#include <mutex>

#include "gdi_internal.h"
#include "win/error.h"
#include "win/text.h"

namespace win::gdi {

namespace {

struct Spool {
  std::mutex mutex;
  std::string folder;
  int nextJob = 1;
};

Spool& spool()
{
  static Spool* s = new Spool;
  return *s;
}

// Keeps a document name usable as a file name.
std::string FileSafe(const std::string& name)
{
  std::string out;
  for (char c : name) out.push_back((c == '/' || c == '\\' || c == ':' || c == '\0') ? '_' : c);
  if (out.empty() || out == "." || out == "..") out = "document";
  return out.substr(0, 100);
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

}  // namespace

void SetPrintSpoolFolder(const char* hostFolder)
{
  std::lock_guard lock(spool().mutex);
  spool().folder = hostFolder ? hostFolder : "";
}

}  // namespace win::gdi

using namespace win::gdi;

extern "C" {

int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !lpdi || dc->print.inDoc) return SP_ERROR;
  std::lock_guard lock(spool().mutex);
  dc->print = PrintJob{};
  dc->print.document = FileSafe(lpdi->lpszDocName ? win::Utf16ToUtf8(lpdi->lpszDocName) : std::string());
  dc->print.job = spool().nextJob++;
  dc->print.inDoc = true;
  return dc->print.job;
}

int WINAPI StartPage(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc || dc->print.inPage) return SP_ERROR;
  Surface& page = dc->state.bitmap->surface;
  std::fill(page.storage.begin(), page.storage.end(), 0x00FFFFFFu);
  dc->print.inPage = true;
  ++dc->print.page;
  return 1;
}

int WINAPI EndPage(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inPage) return SP_ERROR;
  dc->print.inPage = false;
  std::string folder;
  {
    std::lock_guard lock(spool().mutex);
    folder = spool().folder;
  }
  if (folder.empty()) return 1;
  std::string name = dc->print.document + "-" + std::to_string(dc->print.job) + "-" +
                     std::to_string(dc->print.page) + ".png";
  std::string path = (std::filesystem::path(folder) / name).string();
  return SaveBitmapToHost(dc->state.hbitmap, path.c_str(), ImageFormat::Png) ? 1 : SP_ERROR;
}

int WINAPI EndDoc(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc) return SP_ERROR;
  if (dc->print.inPage && EndPage(hdc) <= 0) {
    dc->print.inDoc = false;
    return SP_ERROR;
  }
  dc->print.inDoc = false;
  return 1;
}

int WINAPI AbortDoc(HDC hdc)
{
  auto dc = PrinterOf(hdc);
  if (!dc || !dc->print.inDoc) return SP_ERROR;
  dc->print.inDoc = false;
  dc->print.inPage = false;
  return 1;
}

}  // extern "C"

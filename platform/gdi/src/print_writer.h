// The files of one print job, written on a thread of their own while the
// application draws the next page: each page compressed once (on every core)
// and written as PNG and as the next sheets of the job's PDF. The PDF takes
// its name only when the job ends well, so a failed or aborted job leaves
// the pages and no document.
#pragma once

#include <QPageLayout>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "print_pdf.h"

namespace win::gdi {

struct PrintJobLayout {
  std::string folder;  // host folder of the job's files
  std::string title;
  int dpi = 600;
  QPageLayout page;
  int copies = 1;
  bool collate = false;
};

class PrintJobWriter {
public:
  explicit PrintJobWriter(PrintJobLayout layout);
  ~PrintJobWriter();
  PrintJobWriter(const PrintJobWriter&) = delete;
  PrintJobWriter& operator=(const PrintJobWriter&) = delete;

  // Takes the page's pixels (0x00RRGGBB, top-down rows) over and gives
  // back in their place the buffer of the page before, once that is
  // written (empty at the first page), so that no page costs new memory.
  // False when a page before could not be written.
  bool AddPage(std::vector<uint32_t>& pixels, int width, int height, std::string pngPath);
  // Waits for the pages and completes document.pdf; false on any failure
  // (then there is no document).
  bool Finish();
  // Waits for the pages handed over; no document.
  void Abandon();

private:
  enum class Closing { No, Finish, Abandon };
  struct Page {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    std::string png;
  };

  void Run();
  bool WritePage(Page& page);
  bool PrintSheet(int picture);
  bool Complete();
  void Discard();
  bool Close(Closing how);

  const PrintJobLayout layout_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Page> pending_;
  std::vector<uint32_t> done_;  // the buffer of the page written last
  bool busy_ = false;
  bool failed_ = false;
  Closing closing_ = Closing::No;
  bool result_ = false;
  std::thread thread_;

  // The writer thread's own.
  PrintJobPdf pdf_;
  std::vector<int> pictures_;  // of the pages written, in order
};

}  // namespace win::gdi

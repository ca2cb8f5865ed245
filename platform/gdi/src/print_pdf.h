// The PDF of a print job, written page by page: each sheet is one picture
// over the whole page, stored as the sheet's own compressed PNG rows (no
// second compression, nothing lossy), and a sheet printed again (copies)
// is the same picture once more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sheet_encoding.h"

namespace win::gdi {

class PrintJobPdf {
public:
  PrintJobPdf() = default;
  ~PrintJobPdf();
  PrintJobPdf(const PrintJobPdf&) = delete;
  PrintJobPdf& operator=(const PrintJobPdf&) = delete;

  // The page size in points; the title as UTF-8.
  bool Open(const std::string& path, const std::string& title, int widthPoints, int heightPoints);
  bool IsOpen() const { return file_ != nullptr; }
  // The sheet's picture; its number for AddPage, -1 on failure.
  int AddPicture(const EncodedSheet& sheet);
  // A page showing picture.
  bool AddPage(int picture);
  // The pages, the document information and the cross-reference table.
  bool Close();
  // The file as it stands stays; nothing more is written.
  void Drop();

private:
  int NewObject();
  bool StartObject(int object);
  bool Write(const std::string& text);
  bool Write(const void* bytes, size_t n);

  FILE* file_ = nullptr;
  bool ok_ = true;
  uint64_t written_ = 0;
  std::vector<uint64_t> offsets_;  // per object (1 on), 0 until written
  std::vector<int> pictures_;
  std::vector<int> pages_;
  std::string title_;
  int width_ = 0;
  int height_ = 0;
  int contents_ = 0;  // the one content stream: draw the page's picture
};

}  // namespace win::gdi

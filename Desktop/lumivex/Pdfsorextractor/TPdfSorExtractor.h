// The trace files embedded in a PDF report, read out through the report
// library: one in-memory trace stream per embedded file, each later read
// into a trace document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vcl/UnicodeString.h"

class TRef;
class TSorFile;

class TPdfSorExtractor {
public:
  // Reports above maxPdfBytes are not read at all (0: no limit of our own);
  // the previews of the open dialog pass a cap.
  explicit TPdfSorExtractor(const vcl::UnicodeString& path, uint64_t maxPdfBytes = 0);
  TPdfSorExtractor(const TPdfSorExtractor&) = delete;
  TPdfSorExtractor& operator=(const TPdfSorExtractor&) = delete;
  ~TPdfSorExtractor();

  struct ExtractedFileEntry {
    std::unique_ptr<TSorFile> Stream;
    vcl::UnicodeString FileName;
  };

  // False for a file that cannot be read or parsed or an embedded file that
  // cannot be taken out; the entries read before the failure stay.
  bool Extract();
  int GetCount() const { return static_cast<int>(entries_.size()); }
  // The trace named after entry i, read from its bytes, marked as not read
  // from a file of its own.
  void ReadTrace(int i, TRef* trace);
  // Why the last Extract failed (empty after success).
  const char* LastError() const { return lastError_; }
  const vcl::UnicodeString& EntryName(int i) const { return entries_.at(static_cast<size_t>(i)).FileName; }

  // Largest embedded file taken out of a PDF of pdfLength bytes: deflate
  // packs at most about 1032 to 1, and no trace file is that large.
  static uint64_t EmbeddedSizeLimit(uint64_t pdfLength);
  // The plain file-name part of an embedded file's name (no folders, no
  // drive, never "." or ".."); "trace.sor" when nothing is left.
  static vcl::UnicodeString PlainFileName(const vcl::UnicodeString& name);

private:
  void ExtractEntries(const std::vector<uint8_t>& pdf);

  vcl::UnicodeString path_;
  uint64_t maxPdfBytes_;
  std::vector<ExtractedFileEntry> entries_;
  const char* lastError_ = "";
};

// The whole file; throws with "can't read file" or "size has null size".
std::vector<uint8_t> ReadFileBytes(const char16_t* path, uint64_t maxBytes = 0);

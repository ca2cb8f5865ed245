// The trace files a PDF report carries: the embedded files whose names end
// in ".sor", each read into a trace model, in full or with the brief reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "mfc/CString.h"

class TSorData;

namespace rengine {
class PdfFileExtractor;
}

struct ExtractedSorData {
  // None when the embedded file is empty or the trace reader rejects it.
  std::unique_ptr<TSorData> data;
  // Empty when the embedded file was empty.
  CString name;
};

class SorFromPdfExtractor {
public:
  // Throws BrantelUIException with the reader's text when the report cannot
  // be read or parsed.
  explicit SorFromPdfExtractor(const CString& pdfPath);
  ~SorFromPdfExtractor();
  SorFromPdfExtractor(const SorFromPdfExtractor&) = delete;
  SorFromPdfExtractor& operator=(const SorFromPdfExtractor&) = delete;

  size_t GetSorDataCount() const { return sorDataFileNames.size(); }
  const std::vector<std::string>& GetSorDataFileNames() const { return sorDataFileNames; }
  ExtractedSorData ReadSorData(size_t sorDataNum);
  ExtractedSorData ReadSorDataBrief(size_t sorDataNum);

  // At least 4 bytes ending in ".sor" exactly.
  static bool IsSorFileName(const std::string& name);

private:
  ExtractedSorData Read(size_t sorDataNum, bool brief);

  std::unique_ptr<rengine::PdfFileExtractor> pdfFileExtractor;
  std::vector<std::string> sorDataFileNames;
  // Index of each trace name among all the embedded files, so that files
  // sharing a name each give their own bytes.
  std::vector<size_t> embeddedIndexes;
};

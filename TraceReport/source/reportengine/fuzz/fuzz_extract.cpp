// Fuzz target of the extraction of traces from a PDF report, as pdf2sor
// does it: open, list, and decode every embedded file. A file that is no
// PDF, or a file that cannot be decoded, ends in RengineException; nothing
// else may come out, and no crash, hang or unbounded allocation.
#include <cstdint>
#include <string>
#include <vector>

#include "rengine/PdfFileExtractor.h"
#include "rengine/RengineException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // An empty buffer breaks the constructor's contract (pdf2sor refuses an
  // empty file before).
  if (size == 0 || size > (1u << 20))
    return 0;
  try {
    const rengine::PdfFileExtractor extractor(data, size);
    const std::vector<std::string> names = extractor.GetEmbeddedFilesNames();
    for (size_t i = 0; i < names.size(); ++i) {
      try {
        (void)extractor.GetEmbeddedFileAt(i);
      } catch (const rengine::RengineException& e) {
        // pdf2sor stops at a spent budget: the rest would fail alike.
        if (std::string(e.what()).find("in total") != std::string::npos)
          break;
      }
    }
  } catch (const rengine::RengineException&) {}
  return 0;
}

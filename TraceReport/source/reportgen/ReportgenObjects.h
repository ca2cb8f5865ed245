// The objects behind the handles of the report library's flat interface.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rengine/PdfFileExtractor.h"
#include "sor/TSorData.h"
#include "tracerender/TraceRenderer.h"
#include "tracereport/TraceItem.h"
#include "tracereport/TraceReporter.h"

namespace reportgen {

// The layer's own exception: no text of its own.
class Exception : public std::exception {};

struct TraceReporterObject {
  explicit TraceReporterObject(std::unique_ptr<treport::TraceReporter> r) : reporter(std::move(r)) {}
  std::unique_ptr<treport::TraceReporter> reporter;
  bool generated = false;
};

struct TracesEntry {
  std::unique_ptr<TSorData> trace;
  bool attach = false;
  std::unique_ptr<treport::TraceRenderer> renderer;
};

struct TracesList {
  std::vector<TracesEntry> entries;
  treport::TraceItems items;
};

struct TraceImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct PdfEmbeddedFile {
  std::string name;
  std::vector<uint8_t> bytes;
  size_t extractorIndex = 0;  // index among the extractor's names
};

struct PdfEmbeddedFilesDocument {
  std::unique_ptr<rengine::PdfFileExtractor> extractor;
  std::vector<PdfEmbeddedFile> files;
};

struct ByteBuffer {
  std::vector<uint8_t> bytes;
};

void PrintException(const std::exception& e);

}  // namespace reportgen

// The instrument's PDF trace report: a full (landscape) or brief (portrait)
// report of one or more traces, each trace's file embedded in the PDF under
// its name, so that the report is also a container of the traces.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mfc/CString.h"
#include "rengine/FontConstructionData.h"
#include "rengine/ImageData.h"

class TLenUnit;
class TSorData;

class TraceReportGenerator {
public:
  enum ReportKind : int32_t { FullReport = 0, BriefReport = 1 };
  static constexpr unsigned kFullReportResolution = 307200;
  static constexpr unsigned kBriefReportResolution = 120000;

  struct TraceEntry {
    TSorData* data = nullptr;  // not owned
    CString name;              // the trace's name in the report and of its file
  };
  using Traces = std::vector<TraceEntry>;

  // Initialises; throws TreportException "Can't initialize font
  // construction data" when no font handle can be made.
  TraceReportGenerator(TLenUnit& lengthUnit, const CString& fontPath);
  TraceReportGenerator(const TraceReportGenerator&) = delete;
  TraceReportGenerator& operator=(const TraceReportGenerator&) = delete;

  void Initialize(TLenUnit& lengthUnit, const CString& fontPath);
  void GenerateBriefReport(const CString& path, const Traces& traces);
  void GenerateFullReport(const CString& path, const Traces& traces);
  // Writes the report file, or throws a TreportException (the engine's own
  // pass through): an existing report is replaced only by a complete one.
  void Generate(int32_t kind, const CString& path, const Traces& traces, unsigned plotResolution);

  // The logo bitmap of the language library as rows of red, green, blue.
  static treport::ImageData LoadReportLogo();
  // From pixels 0x00RRGGBB, row by row.
  static treport::ImageData MakeImageData(const uint32_t* pixels, int width, int height);
  // The whole file anew through a temporary file renamed over the old one;
  // false when any byte could not be written (the old file then stays).
  static bool WriteBytesToFile(const CString& path, const std::vector<uint8_t>& bytes);

  // The product's texts in the document information and the page footer.
  static constexpr const char* kProductName = "Brantel Reflect OTDR";
  static constexpr const char* kCompanyName = "Quendor Instruments";
  static constexpr const char* kReportTitle = "Trace report";

private:
  TLenUnit* lengthUnit = nullptr;
  CString fontPath;
  std::string hostFontPath;
  std::unique_ptr<treport::FontConstructionData> fontConstructionData;
};

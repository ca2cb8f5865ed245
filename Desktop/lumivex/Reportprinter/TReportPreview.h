// The full or brief trace report laid out as page images by the report
// screen library, at the resolution of a reference device context, for the
// wizard's preview and for printing. It owns the library's preview and
// traces list and holds the library's caption library while it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/TRwTraceData.h"
#include "vcl/AnsiString.h"
#include "win/types.h"

class TSorData;
class TReportScreenLock;

class TReportPreview {
public:
  // Throws "Could not load report resource library".
  TReportPreview(HDC referenceDc, const vcl::AnsiString& resourceDll);
  ~TReportPreview();
  TReportPreview(const TReportPreview&) = delete;
  TReportPreview& operator=(const TReportPreview&) = delete;

  // Scales of the plot resolution of the next report.
  void SetScaleX(float scale) { scaleX_ = scale; }
  void SetScaleY(float scale) { scaleY_ = scale; }
  // Throws "No data to attach." or "Report generation error.".
  void Generate(const TRwTraceDataList& traces, int landscape, bool full);
  int GetPagesCount();
  // 1 when drawn at (0, 0) of the target, its size times scale; 0 before a
  // report.
  int CopyPage(int page, HDC target, double scale);
  // The pixel count of each trace plot that Generate asks for.
  int PlotResolution() const;

private:
  void FreePreview();
  void AddTraces(const TRwTraceDataList& traces);
  void AddTrace(TSorData* trace, const std::string& name);
  static std::vector<uint8_t> GetSorBytes(TSorData* trace);

  std::unique_ptr<TReportScreenLock> lock_;
  vcl::AnsiString resourceDll_;
  void* preview_ = nullptr;
  void* list_ = nullptr;
  HDC referenceDc_ = nullptr;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
};

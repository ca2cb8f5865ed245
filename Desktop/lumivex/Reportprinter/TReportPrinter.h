// Prints the trace report on a printer: the print dialog preset to A4 and
// the report's orientation, then a thread of its own that lays the report
// out against the display, copies each page into an A4 bitmap at 96 dpi and
// stretches it onto the printer's pages by the printer's resolution. The
// caller hears of the outcome only through OnPrinted and OnError, which run
// on the main thread. The object frees itself: after Print the caller keeps
// no pointer to it.
#pragma once

#include <memory>
#include <vector>

#include "cloud/TRwTraceData.h"
#include "vcl/AnsiString.h"
#include "vcl/Classes.h"
#include "vcl/TBitmap.h"
#include "vcl/TThread.h"
#include "win/types.h"

class TReportPrinter : public vcl::TThread {
public:
  // Report kind 1: full report in landscape; any other: brief in portrait.
  TReportPrinter(const TRwTraceDataList& traces, const vcl::AnsiString& resourceDll, const vcl::AnsiString& fontName,
                 int reportKind);
  ~TReportPrinter() override;

  // Asks for the printer and starts the job, or releases it when the user
  // cancels or the printer cannot be opened (OnError first in that case).
  void Print();

  // The printer pixels a page bitmap of w x h covers at the ratios of the
  // printer's to the display's resolution.
  static SIZE PrintedSize(int w, int h, float ratioX, float ratioY);

  vcl::TNotifyEvent OnPrinted;
  vcl::TNotifyEvent OnError;

protected:
  void Execute() override;

private:
  void SetTraces(const TRwTraceDataList& traces);
  void ClearTraces();
  void CreatePageBitmaps(int count);
  void ClearPageBitmaps();
  void SizePageBitmaps();
  // Builds the pages into the bitmaps; false when the report could not be
  // built. Holds the report screen library only while it runs.
  bool BuildPages();
  void PrintPages(float ratioX, float ratioY);
  void RaiseError();
  void RaisePrinted();
  bool Landscape() const { return reportKind_ == 1; }
  bool AskPrinter();

  TRwTraceDataList traces_;
  int reportKind_;
  vcl::AnsiString resourceDll_;
  vcl::AnsiString fontName_;
  std::vector<std::unique_ptr<vcl::TBitmap>> pages_;
  DOCINFOW docInfo_{};
  HGLOBAL devMode_ = nullptr;
  HGLOBAL devNames_ = nullptr;
  HGLOBAL pageRanges_ = nullptr;
  HDC printerDc_ = nullptr;
  HDC displayDc_ = nullptr;
};

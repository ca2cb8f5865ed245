/*
 * Turns a list of traces into page images through the report screen library. The constructor takes
 * the process-wide lock before it loads the caption library, Generate builds the preview and a
 * list filled with the traces' SOR bytes, and CopyPage then draws from the finished preview. Both
 * library handles stay with the object until the next Generate or the destructor frees them.
 */
#include "TReportPreview.h"

#include "TReportScreenLock.h"
#include "reportscreen/reportscreen.h"
#include "sor/SorBytes.h"
#include "sor/TSorData.h"
#include "vcl/Exception.h"
#include "vcl/UnicodeString.h"

using vcl::Exception;

TReportPreview::TReportPreview(HDC referenceDc, const vcl::AnsiString& resourceDll)
    : lock_(std::make_unique<TReportScreenLock>()), resourceDll_(resourceDll), referenceDc_(referenceDc)
{
  // The library reads its path as UTF-8; the name is held in the ANSI page.
  const std::string path = vcl::UnicodeString(resourceDll_).ToUtf8();
  // A throw here skips the destructor, but lock_ is already built and is destroyed all the same,
  // so a failed object keeps no hold on the library.
  if (RwLoadResourceDll(path.c_str()) == 0)
    throw Exception(u"Could not load report resource library");
}

TReportPreview::~TReportPreview()
{
  // Members go after this body, so the pages are freed and the captions unloaded while lock_ still
  // exists. An exception leaving a destructor would end the program.
  try {
    FreePreview();
    if (RwIsResourceDllLoaded() != 0)
      RwUnloadResourceDll();
  } catch (...) {}
}

// With both scales at 0.75 this is 768 * 576 = 442368.
int TReportPreview::PlotResolution() const
{
  // Pixels of a plot: 1024 x 768 at both scales 1.0, cut toward zero.
  return static_cast<int>((1024 * scaleX_) * (768 * scaleY_));
}

void TReportPreview::Generate(const TRwTraceDataList& traces, int landscape, bool full)
{
  FreePreview();
  preview_ = RwCreateTracePreview("Courier New", PlotResolution(), landscape, referenceDc_);
  list_ = RwCreateTracesList();
  AddTraces(traces);
  const int result = full ? RwGenerateFullReport(preview_, list_) : RwGenerateBriefReport(preview_, list_);
  if (result == 0)
    throw Exception(u"Report generation error.");
}

int TReportPreview::GetPagesCount() { return RwGetPreviewPagesCount(preview_); }

int TReportPreview::CopyPage(int page, HDC target, double scale)
{
  return RwCopyPageBitmap(preview_, page, target, scale);
}

void TReportPreview::FreePreview()
{
  // The pointers are cleared so that a later call, as from the destructor, frees nothing twice.
  if (list_) {
    RwFreeTracesList(list_);
    list_ = nullptr;
  }
  if (preview_) {
    RwFreeReportPreview(preview_);
    preview_ = nullptr;
  }
}

void TReportPreview::AddTraces(const TRwTraceDataList& traces)
{
  if (traces.empty())
    throw Exception(u"No data to attach.");
  // A trace that cannot be attached ends the adding; those before it stay.
  try {
    for (const TRwTraceData& entry : traces)
      AddTrace(entry.SorData, entry.FileName);
  } catch (const Exception&) {}
}

void TReportPreview::AddTrace(TSorData* trace, const std::string& name)
{
  const std::vector<uint8_t> bytes = GetSorBytes(trace);
  const int added = RwAddTraceToTracesList(list_, bytes.empty() ? nullptr : bytes.data(),
                                           static_cast<int>(bytes.size()), name.c_str());
  if (added == 0)
    throw Exception(u"Could not attach trace to report.");
}

std::vector<uint8_t> TReportPreview::GetSorBytes(TSorData* trace)
{
  if (!trace)
    return {};
  return WriteSorBytes(*trace);
}

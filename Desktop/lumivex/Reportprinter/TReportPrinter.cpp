/*
 * Runs one print job in two halves. Print, on the caller's thread, shows the dialog and opens the
 * printer's device context; Execute, on the worker, renders the report pages into bitmaps and then
 * stretches each onto a printer page. The bitmaps, the copied traces and the dialog's handles
 * belong to the object, and the destructor frees them on either way out: deletion after a failed
 * or cancelled dialog, or the thread's own end.
 */
#include "TReportPrinter.h"

#include "TReportPreview.h"
#include "sor/TSorData.h"
#include "vcl/Exception.h"
#include "vcl/TApplication.h"
#include "vcl/TCanvas.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/heap.h"
#include "win/sync.h"

using namespace vcl;

namespace {

// The A4 page of 842 x 595 points at 96 pixels per inch.
const int kA4Long = MulDiv(842, 96, 72);   // 1123
const int kA4Short = MulDiv(595, 96, 72);  // 793
// Sizes both the allocated array and nMaxPageRanges, which must agree or the dialog could write
// past the block.
const int kMaxPageRanges = 10;

}  // namespace

TReportPrinter::TReportPrinter(const TRwTraceDataList& traces, const AnsiString& resourceDll,
                               const AnsiString& fontName, int reportKind)
    : TThread(true), reportKind_(reportKind), resourceDll_(resourceDll), fontName_(fontName)
{
  FreeOnTerminate = true;
  SetTraces(traces);
  docInfo_.cbSize = 20;
  docInfo_.lpszDocName = u"";
}

TReportPrinter::~TReportPrinter()
{
  ClearPageBitmaps();
  if (pageRanges_)
    GlobalFree(pageRanges_);
  if (devMode_)
    GlobalFree(devMode_);
  if (devNames_)
    GlobalFree(devNames_);
  if (printerDc_)
    DeleteDC(printerDc_);
  ClearTraces();
}

// Deep copies let the worker read the traces while the caller changes or frees its own; an entry
// without data keeps its place with a null pointer.
void TReportPrinter::SetTraces(const TRwTraceDataList& traces)
{
  ClearTraces();
  for (const TRwTraceData& entry : traces) {
    TSorData* copy = nullptr;
    if (entry.SorData) {
      copy = new TSorData();
      copy->Assign(entry.SorData);
    }
    traces_.push_back({copy, entry.FileName, entry.FilePath});
  }
}

void TReportPrinter::ClearTraces()
{
  for (TRwTraceData& entry : traces_)
    delete entry.SorData;
  traces_.clear();
}

void TReportPrinter::CreatePageBitmaps(int count)
{
  ClearPageBitmaps();
  for (int i = 0; i < count; ++i)
    pages_.push_back(std::make_unique<TBitmap>());
}

void TReportPrinter::ClearPageBitmaps() { pages_.clear(); }

void TReportPrinter::SizePageBitmaps()
{
  for (auto& page : pages_) {
    if (Landscape())
      page->SetSize(kA4Long, kA4Short);
    else
      page->SetSize(kA4Short, kA4Long);
  }
}

bool TReportPrinter::AskPrinter()
{
  pageRanges_ = GlobalAlloc(GPTR, kMaxPageRanges * sizeof(PRINTPAGERANGE));
  if (!pageRanges_)
    return false;
  PRINTDLGEXW pd{};
  pd.lStructSize = PRINTDLGEX_SIZE32;
  pd.hwndOwner = Application->Handle();
  // PD_RETURNDEFAULT fills in the default printer's handles without showing a dialog, so its
  // settings can be changed before the user sees them.
  pd.Flags = PD_RETURNDEFAULT;
  pd.nMaxPageRanges = kMaxPageRanges;
  pd.lpPageRanges = static_cast<LPPRINTPAGERANGE>(GlobalLock(pageRanges_));
  pd.nMinPage = 1;
  pd.nMaxPage = 1000;
  pd.nCopies = 1;
  pd.nStartPage = START_PAGE_GENERAL;
  // The default printer's settings, preset to A4 and the orientation.
  if (PrintDlgExW(&pd) != S_OK || pd.dwResultAction != 0 || !pd.hDevMode) {
    // Stored before leaving so that the destructor frees whatever the call returned.
    devMode_ = pd.hDevMode;
    devNames_ = pd.hDevNames;
    return false;
  }
  if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(pd.hDevMode))) {
    mode->dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    mode->dmOrientation = Landscape() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmPaperSize = DMPAPER_A4;
    GlobalUnlock(pd.hDevMode);
  }
  pd.hDC = nullptr;
  // Replacing the flags drops PD_RETURNDEFAULT, so this call shows the dialog. It may swap the
  // handles, so the members take them only afterwards.
  pd.Flags = PD_COLLATE;
  const HRESULT shown = PrintDlgExW(&pd);
  devMode_ = pd.hDevMode;
  devNames_ = pd.hDevNames;
  if (shown != S_OK || pd.dwResultAction != PD_RESULT_PRINT || !devMode_)
    return false;
  // The chosen printer with the settings the dialog gave back.
  if (auto* mode = static_cast<DEVMODEW*>(GlobalLock(devMode_))) {
    printerDc_ = CreateDCW(u"WINSPOOL", mode->dmDeviceName, nullptr, mode);
    GlobalUnlock(devMode_);
  }
  if (!printerDc_) {
    // Still on the caller's thread, so the handler is called directly instead of through
    // RaiseError.
    if (OnError)
      OnError(this);
    return false;
  }
  return true;
}

void TReportPrinter::Print()
{
  if (!AskPrinter()) {
    // The thread was never started, so it cannot free itself here. No member may be touched after
    // this, nor after Start, since a finished worker frees the object.
    delete this;
    return;
  }
  Start();
}

void TReportPrinter::RaiseError()
{
  Synchronize([this] {
    if (OnError)
      OnError(this);
  });
}

void TReportPrinter::RaisePrinted()
{
  Synchronize([this] {
    if (OnPrinted)
      OnPrinted(this);
  });
}

bool TReportPrinter::BuildPages()
{
  try {
    // The preview lives inside the try block, so its lock is released before the function returns,
    // and on an exception before the handler runs.
    TReportPreview preview(displayDc_, resourceDll_);
    preview.SetScaleX(0.75f);
    preview.SetScaleY(0.75f);
    preview.Generate(traces_, Landscape() ? 1 : 0, Landscape());
    const int n = preview.GetPagesCount();
    CreatePageBitmaps(n);
    SizePageBitmaps();
    for (int i = 0; i < n; ++i)
      preview.CopyPage(i, pages_[static_cast<size_t>(i)]->Canvas()->Handle(), 1.0);
  } catch (const Exception&) {
    ClearPageBitmaps();
    return false;
  }
  return true;
}

// For a 600 dpi printer against a 96 dpi display both ratios are 6.25, so 1123 x 793 becomes 7019
// x 4956.
SIZE TReportPrinter::PrintedSize(int w, int h, float ratioX, float ratioY)
{
  // The 96 dpi page stretched to the printer's resolution, rounded.
  return SIZE{static_cast<LONG>(w * ratioX + 0.5f), static_cast<LONG>(h * ratioY + 0.5f)};
}

// Each way out raises one outcome: an error at the first failed StartDocW or EndPage, otherwise
// the result of EndDoc.
void TReportPrinter::PrintPages(float ratioX, float ratioY)
{
  if (StartDocW(printerDc_, &docInfo_) <= 0) {
    RaiseError();
    return;
  }
  for (auto& page : pages_) {
    if (StartPage(printerDc_) > 0) {
      const int w = page->Width();
      const int h = page->Height();
      const SIZE printed = PrintedSize(w, h, ratioX, ratioY);
      StretchBlt(printerDc_, 0, 0, printed.cx, printed.cy, page->Canvas()->Handle(), 0, 0, w, h, SRCCOPY);
      Sleep(0);
    }
    if (EndPage(printerDc_) <= 0) {
      RaiseError();
      return;
    }
  }
  if (EndDoc(printerDc_) <= 0)
    RaiseError();
  else
    RaisePrinted();
}

void TReportPrinter::Execute()
{
  // The preview uses this context as its reference, so it must exist until BuildPages returns.
  displayDc_ = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const float ratioX = static_cast<float>(GetDeviceCaps(printerDc_, LOGPIXELSX)) /
                       static_cast<float>(GetDeviceCaps(displayDc_, LOGPIXELSX));
  const float ratioY = static_cast<float>(GetDeviceCaps(printerDc_, LOGPIXELSY)) /
                       static_cast<float>(GetDeviceCaps(displayDc_, LOGPIXELSY));
  // The preview is gone before any event runs, so the report screen library
  // is free while the main thread is called.
  if (!BuildPages())
    RaiseError();
  else if (!pages_.empty())
    PrintPages(ratioX, ratioY);
  DeleteDC(displayDc_);
  displayDc_ = nullptr;
}

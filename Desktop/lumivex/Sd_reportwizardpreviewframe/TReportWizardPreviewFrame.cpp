/*
 * Builds the controls of the preview step, renders the report's pages into bitmaps and starts the
 * PDF and printing jobs. A new trace list or a change of report type renders the pages again,
 * while the page buttons and paint events only copy a ready bitmap to the paint box. Saving asks
 * for a target, creates a worker with the options as they stand and starts it. The worker reports
 * back through window messages, which Dispatch turns into progress, and through its end handler,
 * which clears worker_. Deactivate and the destructor use that pointer to ask a running worker to
 * end.
 */
#include "TReportWizardPreviewFrame.h"

#include <algorithm>
#include <cstdio>

#include "Reportingthread/TReportingThread.h"
#include "Reportprinter/TReportPreview.h"
#include "Reportprinter/TReportPrinter.h"
#include "Sd_tfiledlgs/TFileDialogUniversal.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/PlaceControl.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TLenUnit.h"
#include "vcl/TApplication.h"
#include "vcl/TCanvas.h"
#include "win/objbase.h"
#include "win/shlobj.h"
#include "win/timeapi.h"

using namespace vcl;

namespace {

// The check state is set while no OnClick is attached, so building the frame cannot run a click
// handler before the other controls exist.
TCheckBox* PlaceCheck(TWinControl* parent, TComponent* owner, int left, int top, int width,
                      const UnicodeString& caption, bool checked)
{
  auto* box = PlaceCaptioned<TCheckBox>(owner, parent, left, top, width, 17, caption);
  box->SetChecked(checked);
  return box;
}

TLabel* PlaceLabel(TWinControl* parent, TComponent* owner, int left, int top, const UnicodeString& caption)
{
  return PlaceCaptioned<TLabel>(owner, parent, left, top, 110, 13, caption);
}

// The size is the panel's height for alBottom and its width for other alignments.
TPanel* PlacePanel(TWinControl* parent, TComponent* owner, TAlign align, int size)
{
  auto* panel = new TPanel(owner);
  panel->SetParent(parent);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption(u"");
  panel->SetAlign(align);
  if (align == alBottom)
    panel->SetHeight(size);
  else
    panel->SetWidth(size);
  return panel;
}

// The A4 page of 842 x 595 points at 96 pixels per inch.
const int kA4Long = MulDiv(842, 96, 72);   // 1123
// MulDiv rounds to the nearest whole number, where plain integer division would cut the long
// side's 1122.67 down to 1122.
const int kA4Short = MulDiv(595, 96, 72);  // 793

// How long the frame's end waits for a running worker.
const unsigned kWorkerWaitMs = 2000;

// The format must hold a single integer conversion, since value is the one argument passed.
UnicodeString Number(const char* format, long value)
{
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return UnicodeString(text);
}

}  // namespace

// The controls must exist before ShowAdvancedOptions resizes their panel. CreateControls lays the
// frame out with the options open at a width of 752, and the call here narrows it to 550.
TReportWizardPreviewFrame::TReportWizardPreviewFrame(TComponent* Owner, const AnsiString& resourceDll,
                                                     const AnsiString& fontsFile)
    : TFrame(Owner), resourceDll_(resourceDll), fontsFile_(fontsFile)
{
  CreateControls();
  ShowAdvancedOptions(false);
}

// A running worker has the frame's window handle and an end handler that captures this, so it must
// have ended or be cut off before the frame goes.
TReportWizardPreviewFrame::~TReportWizardPreviewFrame()
{
  if (worker_) {
    worker_->Terminate();
    // When the wait succeeds, WorkerTerminated has already set worker_ to null, so only the
    // timeout needs the steps below.
    if (!WaitForWorker(kWorkerWaitMs)) {
      // It outlives the frame: nothing of it may reach the frame any more.
      worker_->OnTerminate = nullptr;
      worker_->DetachWindow();
      worker_ = nullptr;
    }
  }
  pages_.clear();
  traces_.clear();
}

// A plain blocking wait could deadlock with a worker that itself waits for this thread, so the
// loop serves its calls in slices of at most 10 ms. With no worker it returns true at once.
bool TReportWizardPreviewFrame::WaitForWorker(unsigned milliseconds)
{
  const DWORD start = GetTickCount();
  while (worker_) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    const DWORD passed = GetTickCount() - start;
    if (passed >= milliseconds)
      return false;
    // The worker may wait in an error box (a synchronised call) or in a sent
    // message; its end handler clears worker_.
    CheckSynchronize(static_cast<int>(std::min<DWORD>(10, milliseconds - passed)));
    // PeekMessageW delivers pending sent messages although PM_NOREMOVE leaves the queued ones in
    // place, so a worker blocked in a send can go on.
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
  }
  return true;
}

// The frame is the owner of the controls and frees them with itself; the parent passed beside it
// only decides where a control is shown.
void TReportWizardPreviewFrame::CreateControls()
{
  SetBounds(0, 0, 752, 355);
  PrintPanel = PlacePanel(this, this, alRight, 126);
  AdvancedOptionsPanel = PlacePanel(this, this, alRight, 203);
  PageIndicatorPanel = PlacePanel(this, this, alBottom, 33);
  // These bounds are only starting values: alClient gives the container the room that the docked
  // panels leave.
  PageContainer = PlaceControl<TPanel>(this, this, 0, 0, 423, 322);
  PageContainer->SetAlign(alClient);
  PageContainer->SetBevelOuter(bvNone);
  PageContainer->SetBevelInner(bvLowered);
  PageContainer->SetColor(clAppWorkSpace);
  PageContainer->SetCaption(u"");
  pbCurrentPage = PlaceControl<TPaintBox>(this, PageContainer, 104, 11, 206, 297);
  pbCurrentPage->OnPaint = [this](TObject* s) { pbCurrentPagePaint(s); };

  btnPrint = PlaceCaptioned<TButton>(this, PrintPanel, 20, 11, 87, 25, u"Print");
  btnPrint->OnClick = [this](TObject* s) { btnPrintClick(s); };
  btnSaveToPdf = PlaceCaptioned<TButton>(this, PrintPanel, 20, 45, 87, 25, u"Save to PDF");
  btnSaveToPdf->OnClick = [this](TObject* s) { btnSaveToPdfClick(s); };
  cbxSeparatedFiles = PlaceCheck(PrintPanel, this, 20, 72, 89, u"Separated files", false);
  btnAdvancedOptions = PlaceCaptioned<TButton>(this, PrintPanel, 70, 95, 37, 22, u">>");
  btnAdvancedOptions->OnClick = [this](TObject* s) { btnAdvancedOptionsClick(s); };
  lblFileProgress = PlaceLabel(PrintPanel, this, 6, 160, u"PDF report progress:");
  PdfReportProgress = PlaceControl<TProgressBar>(this, PrintPanel, 6, 179, 114, 17);
  lblFiles = PlaceLabel(PrintPanel, this, 33, 198, u"Files: 1/25");
  btnPrintSetup = PlaceCaptioned<TButton>(this, PrintPanel, 20, 283, 87, 25, u"Print settings");
  btnPrintSetup->SetVisible(false);
  btnPrintSetup->OnClick = [this](TObject* s) { btnPrintSetupClick(s); };

  btnPrevPage = PlaceCaptioned<TButton>(this, PageIndicatorPanel, 159, 6, 27, 21, u"<");
  btnPrevPage->OnClick = [this](TObject* s) { btnPrevPageClick(s); };
  PageNumberIndicator = PlaceControl<TEdit>(this, PageIndicatorPanel, 195, 6, 36, 21);
  PageNumberIndicator->SetAlignment(taCenter);
  btnNextPage = PlaceCaptioned<TButton>(this, PageIndicatorPanel, 238, 6, 27, 21, u">");
  btnNextPage->OnClick = [this](TObject* s) { btnNextPageClick(s); };
  cbxReportTypeFull = PlaceCheck(PageIndicatorPanel, this, 408, 8, 97, u"Full report", true);
  cbxReportTypeFull->OnClick = [this](TObject* s) { cbxReportTypeFullClick(s); };

  Bevel1 = PlaceControl<TBevel>(this, AdvancedOptionsPanel, 2, 0, 201, 322);
  Bevel1->SetShape(bsLeftLine);
  Bevel1->SetAlign(alRight);
  gbAdvOpts = PlaceControl<TGroupBox>(this, AdvancedOptionsPanel, 9, 11, 188, 200);
  gbAdvOpts->SetCaption(u" Advanced options ");
  cbxApplyAutoAnalysis = PlaceCheck(gbAdvOpts, this, 9, 28, 170, u"Apply auto analysis", false);
  cbxFixUserOffset = PlaceCheck(gbAdvOpts, this, 9, 56, 170, u"Fix user offset", false);
  cbxFixUserOffset->OnClick = [this](TObject* s) { cbxFixUserOffsetClick(s); };
  lblUO = PlaceLabel(gbAdvOpts, this, 10, 75, u"User offset, km:");
  EditUO = PlaceControl<TRxSpinEdit>(this, gbAdvOpts, 94, 72, 68, 21);
  // Five decimals match the increment of 0.00001, so one step changes the last digit shown; with
  // the default label in km that is 1 cm.
  EditUO->SetValueType(vtFloat);
  EditUO->SetDecimal(5);
  EditUO->SetIncrement(0.00001);
  EditUO->SetAlignment(taRightJustify);
  EditUO->SetValue(0);
  cbxBindToEvent = PlaceCheck(gbAdvOpts, this, 21, 93, 160, u"Bind to nearest event", false);
  cbxSaveModifiedData = PlaceCheck(gbAdvOpts, this, 9, 123, 175, u"Save modified SOR-data on disk", false);
  dlgPrinterSetup = new TPrinterSetupDialog(this);
  // The frame stays hidden until Activate shows it.
  SetVisible(false);
}

void TReportWizardPreviewFrame::ApplyLanguage()
{
  const struct {
    int id;
    TObject* control;
  } texts[] = {
      {60021, btnPrint},        {60022, btnSaveToPdf},        {60023, btnPrintSetup},        {60024, cbxSeparatedFiles},
      {60025, lblFileProgress}, {60027, gbAdvOpts},           {60028, cbxApplyAutoAnalysis}, {60029, cbxFixUserOffset},
      {60031, cbxBindToEvent},  {60032, cbxSaveModifiedData},
  };
  for (const auto& t : texts)
    SetControlCaptionFromResource(t.control, StringResource, t.id);
  // Without a string table the label keeps its built-in text, and without LenUnit the unit part is
  // empty. The texts "User offset" and "km" join to "User offset, km:".
  if (StringResource) {
    const UnicodeString unit = LenUnit ? AnsiString(LenUnit->GetCurrentName()).ToUnicode() : UnicodeString();
    lblUO->SetCaption(StringResource->GetString(60030) + u", " + unit + u":");
  }
}

// The list is kept because saving and printing use it later, so they work on the same traces as
// the preview.
void TReportWizardPreviewFrame::SetTraces(const TRwTraceDataList& traces)
{
  traces_ = traces;
  RebuildPreview();
}

// Brings the dependent check boxes in line with the ones they hang on and hides progress left from
// an earlier run. It renders no pages; SetTraces does that.
void TReportWizardPreviewFrame::Activate()
{
  cbxSeparatedFiles->SetEnabled(IsFullReport());
  PdfReportProgress->SetVisible(false);
  lblFileProgress->SetVisible(false);
  lblFiles->SetVisible(false);
  cbxBindToEvent->SetEnabled(cbxFixUserOffset->Checked());
  Show();
}

// The worker is only asked to end and not waited for, so hiding does not block. worker_ stays set
// until WorkerTerminated runs.
void TReportWizardPreviewFrame::Deactivate()
{
  if (worker_)
    worker_->Terminate();
  Hide();
}

// Generates the report against the paint box's canvas and copies its first pages into new bitmaps.
// The bitmaps and the current page are replaced only when the report has pages.
void TReportWizardPreviewFrame::RebuildPreview()
{
  // The page box's canvas needs the windows of the frame.
  PageContainer->Handle();
  TReportPreview preview(pbCurrentPage->Canvas()->Handle(), resourceDll_);
  preview.Generate(traces_, IsLandscape() ? 1 : 0, IsFullReport());
  const int n = preview.GetPagesCount();
  if (n > 0) {
    currentPage_ = 0;
    pages_.clear();
    // A report of 14 pages gets 10 bitmaps, one of 3 pages gets 3.
    for (int i = 0; i < std::min(n, MaxPreviewPages); ++i)
      pages_.push_back(std::make_unique<TBitmap>());
    LayoutPageBox();
    // Each bitmap needs its size before CopyPage draws, because a new TBitmap is empty and would
    // take nothing.
    for (size_t i = 0; i < pages_.size(); ++i) {
      if (IsLandscape())
        pages_[i]->SetSize(kA4Long, kA4Short);
      else
        pages_[i]->SetSize(kA4Short, kA4Long);
      preview.CopyPage(static_cast<int>(i), pages_[i]->Canvas()->Handle(), 1.0);
    }
  }
  UpdatePageButtons();
  UpdatePageIndicator();
}

// Fits the box to the container with a 5 pixel margin along the page's longer side and centres it
// the other way. In a 423 x 322 container, landscape gives 413 x 291 at (5, 15) and portrait gives
// 220 x 312 at (101, 5).
void TReportWizardPreviewFrame::LayoutPageBox()
{
  TPanel* c = PageContainer;
  TPaintBox* b = pbCurrentPage;
  b->Hide();
  if (IsLandscape()) {
    const int width = c->Width() - 10;
    // Multiplying first keeps the page ratio in whole numbers; 595 / 842 on its own would be 0.
    const int height = width * 595 / 842;
    b->SetBounds(5, (c->Height() - height) / 2, width, height);
  } else {
    const int height = c->Height() - 10;
    const int width = height * 595 / 842;
    b->SetBounds((c->Width() - width) / 2, 5, width, height);
  }
  b->Show();
}

// An index outside the list draws nothing, which covers the start value of -1 and an empty list.
// The bitmap is stretched to the box's present size, so a new box size needs no new rendering.
void TReportWizardPreviewFrame::ShowPage(int i)
{
  if (i < 0 || i >= PageBitmapCount())
    return;
  TBitmap* page = pages_[static_cast<size_t>(i)].get();
  const TRect client = pbCurrentPage->ClientRect();
  StretchBlt(pbCurrentPage->Canvas()->Handle(), 0, 0, client.Width(), client.Height(), page->Canvas()->Handle(), 0, 0,
             page->Width(), page->Height(), SRCCOPY);
}

void TReportWizardPreviewFrame::pbCurrentPagePaint(TObject*) { ShowPage(currentPage_); }

// The index is not checked here: UpdatePageButtons disables this button on the last page, and
// ShowPage ignores an index outside the list.
void TReportWizardPreviewFrame::btnNextPageClick(TObject*)
{
  ++currentPage_;
  ShowPage(currentPage_);
  UpdatePageButtons();
  UpdatePageIndicator();
}

void TReportWizardPreviewFrame::btnPrevPageClick(TObject*)
{
  --currentPage_;
  ShowPage(currentPage_);
  UpdatePageButtons();
  UpdatePageIndicator();
}

// Must run after each change of the page or the list, as the disabled buttons keep the index in
// range. With 3 pages, Next is off at index 2 and Previous at index 0.
void TReportWizardPreviewFrame::UpdatePageButtons()
{
  btnNextPage->SetEnabled(currentPage_ + 1 != PageBitmapCount());
  btnPrevPage->SetEnabled(currentPage_ != 0);
}

// The index counts from 0 and the text from 1, so index 0 of 3 pages shows as "1/3".
void TReportWizardPreviewFrame::UpdatePageIndicator()
{
  PageNumberIndicator->SetText(Number("%i", currentPage_ + 1) + u"/" +
                               Number("%u", static_cast<long>(static_cast<unsigned>(PageBitmapCount()))));
}

// The report type also decides the orientation through IsLandscape, so the box changes its shape
// and the pages must be rendered anew.
void TReportWizardPreviewFrame::cbxReportTypeFullClick(TObject*)
{
  cbxSeparatedFiles->SetEnabled(IsFullReport());
  LayoutPageBox();
  RebuildPreview();
}

void TReportWizardPreviewFrame::cbxFixUserOffsetClick(TObject*)
{
  cbxBindToEvent->SetEnabled(cbxFixUserOffset->Checked());
}

void TReportWizardPreviewFrame::btnAdvancedOptionsClick(TObject*)
{
  advancedOptions_ = !advancedOptions_;
  ShowAdvancedOptions(advancedOptions_);
  btnAdvancedOptions->SetCaption(advancedOptions_ ? u"<<" : u">>");
}

// The panel's width differs by 202 between 203 and 1, and the frame's width changes by the same
// amount, which leaves the page container's width alone. The change is relative, so calls must
// alternate between true and false: a repeated value would move the width once more.
void TReportWizardPreviewFrame::ShowAdvancedOptions(bool show)
{
  AdvancedOptionsPanel->SetWidth(show ? 203 : 1);
  SetWidth(Width() + (show ? 202 : -202));
  Perform(WM_SIZE, SIZE_RESTORED, 0);
  if (OnResize)
    OnResize(this);
}

// The folder is written only when the result is true; a cancelled dialog or an item without a file
// system path leaves it as it was.
bool TReportWizardPreviewFrame::SelectFolder(int promptId, UnicodeString& folder)
{
  // The new dialog style needs COM on this thread. A successful call, S_FALSE for "already
  // initialised" included, must be paired with CoUninitialize, and a failed one must not be.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const UnicodeString prompt = StringResource ? StringResource->GetString(promptId) : UnicodeString();
  BROWSEINFOW info{};
  info.hwndOwner = Parent() ? Parent()->Handle() : nullptr;
  // Only the pointer is stored, so prompt has to live until the dialog returns.
  info.lpszTitle = prompt.c_str();
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_RETURNONLYFSDIRS;
  bool chosen = false;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
    char16_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item, path)) {
      folder = UnicodeString(path);
      chosen = true;
    }
    // The shell allocates the returned item and leaves it to the caller to free.
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com))
    CoUninitialize();
  return chosen;
}

// The options are read from the controls here, once per run. The worker is not started yet, so the
// caller can still set OutputFolder before it starts one of the two kinds of run.
TReportingThread* TReportWizardPreviewFrame::CreateWorker()
{
  auto* worker = new TReportingThread(Handle(), resourceDll_, fontsFile_, IsLandscape() ? 1 : 0, IsFullReport());
  worker->OnTerminate = [this](TObject* s) { WorkerTerminated(s); };
  worker->UserOffsetDistance = EditUO->Value();
  worker->ApplyAutoAnalysis = cbxApplyAutoAnalysis->Checked();
  worker->FixUserOffsetOption = cbxFixUserOffset->Checked();
  // The bind box can stay checked while it is disabled, so its state counts only together with the
  // fixed offset.
  worker->BindToNearestEvent = cbxFixUserOffset->Checked() && cbxBindToEvent->Checked();
  worker->SaveModifiedTraces = cbxSaveModifiedData->Checked();
  return worker;
}

// Separated files need only a folder; a single file needs a name and, when modified traces are to
// be saved, a folder for those as well.
void TReportWizardPreviewFrame::SaveToPdf()
{
  TComponent* owner = Parent() ? static_cast<TComponent*>(Parent()) : this;
  TFileSaveDlgAllWinOS dialog(owner);
  dialog.AddFileType(u".sor.pdf", u"PDF with embedded SOR (.SOR.PDF)");
  TModuleFiles files(ProgramFolderPath());
  files.SetOpenDialog(nullptr, &dialog);
  if (IsSeparated()) {
    UnicodeString folder;
    if (!SelectFolder(60033, folder))
      return;
    outputFolder_ = folder;
    // One file is expected for each trace, so 12 traces start the display at "Files: 0/12".
    StartProgress(static_cast<int>(traces_.size()));
    worker_ = CreateWorker();
    worker_->StartSeparate(traces_, outputFolder_);
    return;
  }
  UnicodeString name;
  if (files.ExecuteSaveDialog(name, false, false) == 0)
    return;
  StartProgress(1);
  if (cbxSaveModifiedData->Checked()) {
    // Clearing first means that a cancelled choice leaves no folder from an earlier run behind.
    outputFolder_ = UnicodeString();
    UnicodeString folder;
    if (!SelectFolder(60034, folder)) {
      MessageBoxW(Parent() ? Parent()->Handle() : nullptr, u"Cannot save modified traces: no directory selected.",
                  u"Report Wizard", MB_ICONWARNING);
      return;
    }
    outputFolder_ = folder;
  }
  worker_ = CreateWorker();
  worker_->OutputFolder = outputFolder_;
  worker_->StartSingle(traces_, name);
}

void TReportWizardPreviewFrame::btnSaveToPdfClick(TObject*) { SaveToPdf(); }

// The bar's maximum set here also serves as the file total, which both message handlers read back
// later.
void TReportWizardPreviewFrame::StartProgress(int n)
{
  PdfReportProgress->SetPosition(0);
  PdfReportProgress->SetMin(0);
  PdfReportProgress->SetMax(n);
  PdfReportProgress->SetVisible(true);
  lblFileProgress->SetVisible(true);
  ShowFilesText(0, n);
  lblFiles->SetVisible(true);
}

void TReportWizardPreviewFrame::ShowFilesText(int done, int total)
{
  lblFiles->SetCaption(u"Files: " + Number("%i", done) + u"/" + Number("%i", total));
}

// LParam carries an index that counts from 0: the first of 12 files arrives as 0 and shows as
// "1/12".
void TReportWizardPreviewFrame::WMReportProgress(TMessage& Message)
{
  const int done = static_cast<int>(Message.LParam) + 1;
  PdfReportProgress->SetPosition(done);
  ShowFilesText(done, PdfReportProgress->Max());
}

void TReportWizardPreviewFrame::WMReportFinished(TMessage&)
{
  const int total = PdfReportProgress->Max();
  PdfReportProgress->SetPosition(total);
  PdfReportProgress->SetVisible(false);
  lblFileProgress->SetVisible(false);
  ShowFilesText(total, total);
  lblFiles->SetVisible(false);
}

// An older worker that ends late must not clear the pointer to the one started after it, which the
// destructor still needs.
void TReportWizardPreviewFrame::WorkerTerminated(TObject* Sender)
{
  // Only the newest worker is followed.
  if (Sender == worker_)
    worker_ = nullptr;
}

// Other messages go straight to TFrame::WndProc; calling this class's WndProc would lead back here
// without end.
void TReportWizardPreviewFrame::Dispatch(TMessage& Message)
{
  switch (Message.Msg) {
  case TReportingThread::WM_FILE_WRITTEN:
    WMReportProgress(Message);
    break;
  case TReportingThread::WM_RUN_ENDED:
    WMReportFinished(Message);
    break;
  case TReportingThread::WM_ERROR_SHOWN:
    // The worker has shown its box itself.
    break;
  default:
    TFrame::WndProc(Message);
  }
}

void TReportWizardPreviewFrame::WndProc(TMessage& Message) { Dispatch(Message); }

// The frame keeps no pointer to the printing job, so it neither follows nor stops it once started.
void TReportWizardPreviewFrame::Print()
{
  auto* printer = new TReportPrinter(traces_, resourceDll_, fontsFile_, IsFullReport() ? 1 : 0);
  // The job may outlive the frame: its error event does not use it.
  printer->OnError = [](TObject* s) { PrinterError(s); };
  printer->Print();
}

void TReportWizardPreviewFrame::btnPrintClick(TObject*) { Print(); }

void TReportWizardPreviewFrame::btnPrintSetupClick(TObject*) { dlgPrinterSetup->Execute(); }

// Static, so it can run without a frame. With no owner window, MB_TASKMODAL is what blocks the
// thread's other windows while the box is open.
void TReportWizardPreviewFrame::PrinterError(TObject*)
{
  MessageBoxW(nullptr, u"Printer error", Application->Title().c_str(), MB_TASKMODAL | MB_ICONWARNING);
}

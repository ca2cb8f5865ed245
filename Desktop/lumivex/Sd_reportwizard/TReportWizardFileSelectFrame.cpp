/*
 * Builds an ordered selection of traces from open windows and from files. The rows of the target
 * list are the selection itself: each row carries a trace pointer, and the two lists on the left
 * are rebuilt after each change so that they offer what is not yet selected. Files are first read
 * into a holding list and enter the selection as separate copies, which the frame must delete,
 * while traces of windows are only pointed to. Pointers, not names, decide whether two rows mean
 * the same trace. A timer that runs while the frame is active reports whether anything is
 * selected.
 */
#include "TReportWizardFileSelectFrame.h"

#include <string>
#include <vector>

#include "Opentraces/TRef.h"
#include "Opentraces/TRefList.h"
#include "TFileDialogUniversal.h"
#include "TRefOverview.h"
#include "Vcl_util/ControlCaptions.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/PlaceControl.h"
#include "Vcl_util/ProgramFolder.h"
#include "Vcl_util/TModuleFiles.h"
#include "Vcl_util/TStringResource.h"
#include "sor/TSorData.h"
#include "sor/TSorFile.h"
#include "vcl/FileUtils.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"

using namespace vcl;

namespace {

// Takes the parent before the owner, the reverse of PlaceCaptioned, so the two are swapped in the
// call.
TLabel* PlaceLabel(TWinControl* parent, TComponent* owner, int left, int top, const UnicodeString& caption)
{
  return PlaceCaptioned<TLabel>(owner, parent, left, top, 120, 13, caption);
}

// List items carry the trace (or the window's trace list) as their object;
// only the pointer is kept, it is never used as a library object.
TObject* AsItemObject(const void* p) { return reinterpret_cast<TObject*>(const_cast<void*>(p)); }
// Fits the rows of the reflectogram and target lists only. The rows of lbxDocuments hold a
// TRefList, read by RefListOfItem, and nothing checks the type, so mixing up the two reads an
// object as the wrong class.
TSorData* TraceOfItem(TListBox* list, int i) { return reinterpret_cast<TSorData*>(list->Items()->Objects(i)); }
TRefList* RefListOfItem(TListBox* list, int i) { return reinterpret_cast<TRefList*>(list->Items()->Objects(i)); }

// Drops the folder, so traces from different folders can show the same name; compare pointers to
// tell them apart.
UnicodeString TraceName(const TRef* ref) { return ExtractFileName(ref->FileName); }

}  // namespace

TReportWizardFileSelectFrame::TReportWizardFileSelectFrame(TComponent* Owner)
    : TFrame(Owner), overview_(std::make_unique<TRefOverview>())
{
  CreateControls();
}

TReportWizardFileSelectFrame::~TReportWizardFileSelectFrame()
{
  FileValidateTimer->SetEnabled(false);
  // This pass must come before the target list is cleared, because IndexInSelection looks the
  // pointers up in its rows.
  for (TRwTraceData& entry : loaded_)
    if (IndexInSelection(entry.SorData) < 0)
      delete entry.SorData;
  loaded_.clear();
  // The windows (and their traces) may be gone by now: only the frame's own
  // copies are deleted, known without asking the windows.
  lbxTarget->Clear();
  for (TSorData* copy : ownCopies_)
    delete copy;
  ownCopies_.clear();
}

void TReportWizardFileSelectFrame::CreateControls()
{
  SetBounds(0, 0, 546, 355);
  lblRefListItems = PlaceLabel(this, this, 12, 13, u"Reflectograms:");
  lbxReflectograms = PlaceControl<TListBox>(this, this, 12, 32, 221, 129);
  lbxReflectograms->OnClick = [this](TObject* s) { lbxReflectogramsClick(s); };
  lblWindowList = PlaceLabel(this, this, 12, 177, u"Opened windows:");
  lbxDocuments = PlaceControl<TListBox>(this, this, 12, 196, 221, 101);
  lbxDocuments->OnClick = [this](TObject* s) { lbxDocumentsClick(s); };
  lblLoadFromFile = PlaceLabel(this, this, 12, 309, u"Load from file:");
  LoadFromFileEdit = PlaceControl<TEdit>(this, this, 12, 325, 186, 21);
  LoadFromFileEdit->OnChange = [this](TObject* s) { LoadFromFileEditChange(s); };
  LoadFromFileEdit->OnClick = [this](TObject* s) { LoadFromFileEditRemember(s); };
  LoadFromFileEdit->OnEnter = [this](TObject* s) { LoadFromFileEditRemember(s); };
  LoadFromFileEdit->OnKeyDown = [this](TObject* s, WORD&, TShiftState) { LoadFromFileEditRemember(s); };
  btnLoadFromFile = PlaceCaptioned<TButton>(this, this, 204, 325, 29, 21, u"...");
  btnLoadFromFile->OnClick = [this](TObject* s) { btnLoadFromFileClick(s); };
  btnAddRef = PlaceCaptioned<TButton>(this, this, 239, 32, 30, 21, u">");
  btnAddRef->OnClick = [this](TObject* s) { btnAddRefClick(s); };
  btnAddDocumentContents = PlaceCaptioned<TButton>(this, this, 239, 196, 30, 21, u">");
  btnAddDocumentContents->OnClick = [this](TObject* s) { btnAddDocumentContentsClick(s); };
  btnAddFileContent = PlaceCaptioned<TButton>(this, this, 239, 325, 30, 21, u">");
  btnAddFileContent->OnClick = [this](TObject* s) { btnAddFileContentClick(s); };
  btnRemoveTargetItem = PlaceCaptioned<TButton>(this, this, 276, 105, 30, 21, u"<");
  btnRemoveTargetItem->OnClick = [this](TObject* s) { btnRemoveTargetItemClick(s); };
  btnExcludeAll = PlaceCaptioned<TButton>(this, this, 276, 132, 30, 21, u"<<");
  btnExcludeAll->OnClick = [this](TObject* s) { btnExcludeAllClick(s); };
  lblSelected = PlaceLabel(this, this, 312, 13, u"Selected:");
  lbxTarget = PlaceControl<TListBox>(this, this, 312, 32, 217, 185);
  lbxTarget->OnClick = [this](TObject* s) { lbxTargetClick(s); };
  lblPreview = PlaceLabel(this, this, 315, 228, u"Preview:");
  Panel1 = PlaceControl<TPanel>(this, this, 312, 247, 217, 99);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetBevelInner(bvLowered);
  Panel1->SetCaption(u"");
  TracePreview = PlaceControl<TPaintBox>(this, Panel1, 0, 0, 217, 99);
  TracePreview->SetAlign(alClient);
  TracePreview->SetColor(clBtnFace);
  TracePreview->OnPaint = [this](TObject* s) { TracePreviewPaint(s); };
  // With multiple selection on, the add and remove handlers must test Selected for each row;
  // ItemIndex alone serves only the preview.
  for (TListBox* list : {lbxReflectograms, lbxDocuments, lbxTarget}) {
    list->SetMultiSelect(true);
    list->SetItemHeight(13);
  }
  // Created switched off; Activate starts it, and Deactivate and the destructor stop it.
  FileValidateTimer = new TTimer(this);
  FileValidateTimer->SetEnabled(false);
  FileValidateTimer->SetInterval(100);
  FileValidateTimer->OnTimer = [this](TObject* s) { FileValidateTimerTimer(s); };
  SetVisible(false);
}

void TReportWizardFileSelectFrame::ApplyLanguage()
{
  // Pairs each text id with a pointer to the member label, so a new translated label needs just
  // one more row here.
  static const struct {
    int id;
    TLabel* TReportWizardFileSelectFrame::*label;
  } texts[] = {
      {60011, &TReportWizardFileSelectFrame::lblRefListItems}, {60012, &TReportWizardFileSelectFrame::lblWindowList},
      {60013, &TReportWizardFileSelectFrame::lblLoadFromFile}, {60014, &TReportWizardFileSelectFrame::lblSelected},
      {60015, &TReportWizardFileSelectFrame::lblPreview},
  };
  for (const auto& t : texts)
    SetControlCaptionFromResource(this->*t.label, StringResource, t.id);
}

// Can be called again, as happens when the user returns to this step: the target list is left
// alone, so the earlier selection survives. The windows are listed before the traces because
// RefreshTraces reads its trace lists from the rows of lbxDocuments.
void TReportWizardFileSelectFrame::SetDocuments(const TRwDocumentList& documents)
{
  documents_ = documents;
  RefreshDocuments();
  RefreshTraces();
}

// Returns the traces in the order of the target rows. The entries hold the same pointers as the
// rows, not copies, so removing a row that came from a file leaves its entry in an earlier result
// dangling.
TRwTraceDataList TReportWizardFileSelectFrame::GetSelectedTraces()
{
  TRwTraceDataList list;
  for (int i = 0; i < lbxTarget->Count(); ++i)
    list.push_back({TraceOfItem(lbxTarget, i), AnsiString(lbxTarget->Items()->Strings(i)).str(), std::string()});
  return list;
}

void TReportWizardFileSelectFrame::Activate()
{
  FileValidateTimer->SetEnabled(true);
  Show();
}

void TReportWizardFileSelectFrame::Deactivate()
{
  FileValidateTimer->SetEnabled(false);
  Hide();
}

// Compares addresses and never reads through the pointer, so it can also be asked about a trace
// that no longer exists. Returns -1 when the trace is not selected.
int TReportWizardFileSelectFrame::IndexInSelection(TSorData* trace)
{
  for (int i = 0; i < lbxTarget->Count(); ++i)
    if (TraceOfItem(lbxTarget, i) == trace)
      return i;
  return -1;
}

// Decides who deletes a trace: one found in a window's list is borrowed, any other is the frame's.
// It walks the lists handed to SetDocuments, so those must still be alive when it is called.
bool TReportWizardFileSelectFrame::BelongsToDocument(TSorData* trace) const
{
  for (const TRwDocumentItem& document : documents_) {
    if (!document.RefList)
      continue;
    for (int i = 0; i < document.RefList->Count(); ++i)
      if (document.RefList->Items(i)->Data.get() == trace)
        return true;
  }
  return false;
}

void TReportWizardFileSelectFrame::AppendTrace(TListBox* list, TSorData* trace, const UnicodeString& name)
{
  list->Items()->AddObject(name, AsItemObject(trace));
}

// Lists a window only while at least one of its traces is unselected. With three traces of which
// two are selected it stays; once the third is selected it goes, and a window without traces never
// appears. The rebuild also drops the row selection, so a RefreshTraces that follows leaves the
// reflectogram list empty until a window is clicked.
void TReportWizardFileSelectFrame::RefreshDocuments()
{
  lbxDocuments->Clear();
  for (const TRwDocumentItem& document : documents_) {
    if (!document.RefList)
      continue;
    bool unselected = false;
    for (int i = 0; i < document.RefList->Count() && !unselected; ++i)
      unselected = IndexInSelection(document.RefList->Items(i)->Data.get()) < 0;
    if (unselected)
      lbxDocuments->Items()->AddObject(document.Caption.ToUnicode(), AsItemObject(document.RefList));
  }
}

// Shows the unselected traces of the selected windows. Windows are taken from the bottom row up,
// but the traces within each keep their own order.
void TReportWizardFileSelectFrame::RefreshTraces()
{
  lbxReflectograms->Clear();
  for (int d = lbxDocuments->Count() - 1; d >= 0; --d) {
    if (!lbxDocuments->Selected(d))
      continue;
    TRefList* refs = RefListOfItem(lbxDocuments, d);
    for (int i = 0; i < refs->Count(); ++i) {
      TRef* ref = refs->Items(i);
      if (IndexInSelection(ref->Data.get()) < 0)
        AppendTrace(lbxReflectograms, ref->Data.get(), TraceName(ref));
    }
  }
}

void TReportWizardFileSelectFrame::btnAddRefClick(TObject*)
{
  // Rows are taken from the bottom up, so selected rows 0 and 2 are appended as 2, then 0.
  for (int i = lbxReflectograms->Count() - 1; i >= 0; --i) {
    if (!lbxReflectograms->Selected(i))
      continue;
    TSorData* trace = TraceOfItem(lbxReflectograms, i);
    // Checked again for each row, since two selected windows that share one trace would both list
    // it.
    if (IndexInSelection(trace) < 0)
      AppendTrace(lbxTarget, trace, lbxReflectograms->Items()->Strings(i));
  }
  RefreshTraces();
  // The windows are rebuilt only when their last offered trace is gone. Doing it each time would
  // lose the window selection and empty the list the user is still picking from.
  if (lbxReflectograms->Count() == 0) {
    RefreshDocuments();
    RefreshTraces();
  }
}

void TReportWizardFileSelectFrame::btnAddDocumentContentsClick(TObject*)
{
  for (int d = lbxDocuments->Count() - 1; d >= 0; --d) {
    if (!lbxDocuments->Selected(d))
      continue;
    TRefList* refs = RefListOfItem(lbxDocuments, d);
    for (int i = 0; i < refs->Count(); ++i) {
      TRef* ref = refs->Items(i);
      if (IndexInSelection(ref->Data.get()) < 0)
        AppendTrace(lbxTarget, ref->Data.get(), TraceName(ref));
    }
  }
  RefreshDocuments();
  RefreshTraces();
}

void TReportWizardFileSelectFrame::btnAddFileContentClick(TObject*)
{
  // Each loaded trace is copied and the copy recorded in ownCopies_, so the holding list can be
  // emptied at once. Since each copy has a new address, adding the same file twice gives two
  // separate rows.
  for (const TRwTraceData& entry : loaded_) {
    auto* copy = new TSorData();
    copy->Assign(entry.SorData);
    ownCopies_.insert(copy);
    AppendTrace(lbxTarget, copy, ExtractFileName(AnsiString(entry.FileName).ToUnicode()));
  }
  DropLoadedTraces();
  ShowNoFile();
}

void TReportWizardFileSelectFrame::ForgetPreviewTrace(TSorData* trace)
{
  // The box must not draw a trace that is gone.
  if (previewTrace_ == trace) {
    previewTrace_ = nullptr;
    TracePreview->Invalidate();
  }
}

void TReportWizardFileSelectFrame::btnRemoveTargetItemClick(TObject*)
{
  // The selection is read first: deleting items renumbers the rest.
  std::vector<bool> selected;
  for (int i = 0; i < lbxTarget->Count(); ++i)
    selected.push_back(lbxTarget->Selected(i));
  // Goes from the last row to the first, so a deletion shifts only rows already handled and the
  // indexes in selected still fit.
  for (int i = lbxTarget->Count() - 1; i >= 0; --i) {
    if (!selected[static_cast<size_t>(i)])
      continue;
    TSorData* trace = TraceOfItem(lbxTarget, i);
    // Drop the trace from the preview and from ownCopies_ before deleting it; an entry left in the
    // set would be deleted a second time by the destructor.
    if (!BelongsToDocument(trace)) {
      ForgetPreviewTrace(trace);
      ownCopies_.erase(trace);
      delete trace;
    }
    lbxTarget->Items()->Delete(i);
  }
  lbxTarget->ClearSelection();
  RefreshDocuments();
  RefreshTraces();
}

void TReportWizardFileSelectFrame::btnExcludeAllClick(TObject*)
{
  // Until the Clear below, rows of deleted copies hold dead pointers. The loop reads each row once
  // and merely compares its address, so nothing may be added here that looks into earlier rows.
  for (int i = 0; i < lbxTarget->Count(); ++i) {
    TSorData* trace = TraceOfItem(lbxTarget, i);
    if (!BelongsToDocument(trace)) {
      ForgetPreviewTrace(trace);
      ownCopies_.erase(trace);
      delete trace;
    }
  }
  lbxTarget->Clear();
  RefreshDocuments();
  RefreshTraces();
}

// The unique_ptr frees the half-read trace on each early return and on an exception. The status is
// tested after opening and again after reading, so a file that opens but fails in the middle adds
// nothing either; the caller learns this only from the size of loaded_.
void TReportWizardFileSelectFrame::LoadTraceFile(const UnicodeString& path)
{
  auto trace = std::make_unique<TSorData>();
  try {
    TSorFile stream("rb", path.c_str());
    if (stream.GetStatus() != 0)
      return;
    trace->Read(stream);
    if (stream.GetStatus() != 0)
      return;
  } catch (...) {
    return;
  }
  loaded_.push_back({trace.release(), AnsiString(path).str(), std::string()});
}

// Empties the holding list. The copies in the selection are different objects and are not touched.
void TReportWizardFileSelectFrame::DropLoadedTraces()
{
  for (TRwTraceData& entry : loaded_)
    if (IndexInSelection(entry.SorData) < 0) {
      ForgetPreviewTrace(entry.SorData);
      delete entry.SorData;
    }
  loaded_.clear();
}

void TReportWizardFileSelectFrame::btnLoadFromFileClick(TObject*)
{
  TFileOpenDlgAllWinOS dialog(Parent() ? static_cast<TComponent*>(Parent()) : this);
  dialog.SetMultiSelect(true);
  // The classic dialog's preview button shows bitmap 201 when the program has it.
  HMODULE module = GetModuleHandleW(nullptr);
  TBitmap* glyph = dialog.GetButtonGlyph();
  if (glyph && FindResourceW(module, MAKEINTRESOURCEW(201), RT_BITMAP))
    glyph->LoadFromResourceID(module, 201);
  dialog.AddFileType(u".sor", u"Standard OTDR Records (.SOR)");
  TModuleFiles files(ProgramFolderPath());
  files.SetOpenDialog(&dialog, nullptr);
  UnicodeString name;
  if (files.ExecuteOpenDialog(name) == 0)
    return;
  const int n = dialog.GetFileCount();
  // Comes after the dialog is confirmed, so cancelling keeps the files loaded earlier.
  DropLoadedTraces();
  // Unreadable files are skipped, and the edit then describes what was really loaded: if one of
  // three files can be read, its path is shown as though it alone had been chosen.
  if (n > 1) {
    for (int i = 0; i < n; ++i)
      LoadTraceFile(dialog.GetFileName(i));
    if (loaded_.empty())
      ShowNoFile();
    else if (loaded_.size() == 1)
      ShowFileName(AnsiString(loaded_[0].FileName).ToUnicode());
    else
      ShowMultipleFiles();
  } else if (n == 1) {
    const UnicodeString path = dialog.GetFileName(0);
    LoadTraceFile(path);
    // The path is shown even if the file did not load; loaded_ is then empty and the timer keeps
    // the add button disabled.
    ShowFileName(path);
  }
}

// Sets the text with OnChange detached. Otherwise LoadFromFileEditChange would take the new text
// for typing and drop the traces that btnLoadFromFileClick has just loaded.
void TReportWizardFileSelectFrame::ShowEditText(const UnicodeString& text, TColor colour, int state)
{
  TNotifyEvent change = LoadFromFileEdit->OnChange;
  LoadFromFileEdit->OnChange = nullptr;
  LoadFromFileEdit->Font()->SetColor(colour);
  LoadFromFileEdit->SetText(text);
  editState_ = state;
  LoadFromFileEdit->OnChange = change;
}

void TReportWizardFileSelectFrame::ShowFileName(const UnicodeString& path)
{
  ShowEditText(path, clWindowText, EditPath);
}

void TReportWizardFileSelectFrame::ShowNoFile() { ShowEditText(u"No file selected", clGrayText, EditNoFile); }

void TReportWizardFileSelectFrame::ShowMultipleFiles()
{
  ShowEditText(u"<Multiple files selected>", clGrayText, EditMultiple);
}

// Records the text around the selection on click, on entry and on each key press, before the edit
// changes, so that TypedText can later separate the user's input from the placeholder. The
// positions are clamped to the text length, which keeps substr within range.
void TReportWizardFileSelectFrame::LoadFromFileEditRemember(TObject*)
{
  const UnicodeString current = LoadFromFileEdit->Text();
  const std::u16string& text = current.u16();
  const int start = LoadFromFileEdit->SelStart();
  const int end = start + LoadFromFileEdit->SelLength();
  rememberedStart_ = start;
  rememberedEnd_ = end;
  rememberedText_ = text;
  const size_t s = std::min(static_cast<size_t>(std::max(start, 0)), text.size());
  const size_t e = std::min(static_cast<size_t>(std::max(end, 0)), text.size());
  rememberedBefore_ = UnicodeString(text.substr(0, s));
  rememberedAfter_ = UnicodeString(text.substr(e));
  rememberedFromStart_ = UnicodeString(text.substr(s));
}

UnicodeString TReportWizardFileSelectFrame::TypedText() const
{
  // What the user put into the grey placeholder: the characters between the
  // remembered selection start and where the remembered tail now begins.
  const UnicodeString current = LoadFromFileEdit->Text();
  const std::u16string& text = current.u16();
  const size_t start = static_cast<size_t>(std::max(rememberedStart_, 0));
  // The first tail fits typing at a bare caret, the second typing over a selection. With the caret
  // at 3 in "No file selected", typing x gives "No xfile selected": "file selected" is found at 4,
  // so the result is "x". If "file" was selected, the text becomes "No x selected"; the first tail
  // is missing, and " selected" at 4 gives "x" again.
  for (const UnicodeString* tail : {&rememberedFromStart_, &rememberedAfter_}) {
    const size_t p = text.rfind(tail->u16());
    if (p == std::u16string::npos)
      continue;
    // The tail moved left or stayed put, as after a backspace: nothing was typed.
    if (p <= start || start >= text.size())
      return UnicodeString();
    return UnicodeString(text.substr(start, p - start));
  }
  return UnicodeString();
}

void TReportWizardFileSelectFrame::LoadFromFileEditChange(TObject*)
{
  // Whatever was loaded belongs to the old text, so any edit by the user discards it.
  DropLoadedTraces();
  // The first change to a placeholder replaces it with just the typed characters, in normal
  // colour, and puts the caret behind them so that typing can go on.
  if (editState_ != EditPath) {
    ShowFileName(TypedText());
    LoadFromFileEdit->SetSelStart(LoadFromFileEdit->Text().Length());
  }
  const UnicodeString path = LoadFromFileEdit->Text();
  // Runs at each change, so a path loads as soon as it is complete. The extension is compared in
  // lower case, so ".SOR" passes too.
  if (FileExists(path) && ExtractFileExt(path).LowerCase() == u".sor")
    LoadTraceFile(path);
}

// Polls the state every 100 ms instead of having each handler report its change, so the buttons
// can lag by one tick.
void TReportWizardFileSelectFrame::FileValidateTimerTimer(TObject*)
{
  btnAddFileContent->SetEnabled(!loaded_.empty());
  if (OnSelectionChanged)
    OnSelectionChanged(lbxTarget->Count() > 0);
}

void TReportWizardFileSelectFrame::lbxDocumentsClick(TObject*)
{
  RefreshTraces();
  // The click rebuilt the reflectogram list, so the trace shown before may no longer be in it.
  previewTrace_ = nullptr;
  TracePreview->Invalidate();
}

void TReportWizardFileSelectFrame::lbxReflectogramsClick(TObject*)
{
  const int i = lbxReflectograms->ItemIndex();
  if (i >= 0) {
    previewTrace_ = TraceOfItem(lbxReflectograms, i);
    TracePreview->Invalidate();
  }
}

void TReportWizardFileSelectFrame::lbxTargetClick(TObject*)
{
  const int i = lbxTarget->ItemIndex();
  if (i >= 0) {
    previewTrace_ = TraceOfItem(lbxTarget, i);
    TracePreview->Invalidate();
  }
}

void TReportWizardFileSelectFrame::TracePreviewPaint(TObject*)
{
  TCanvas* canvas = TracePreview->Canvas();
  const TRect rect = TracePreview->ClientRect();
  overview_->Init(canvas, rect);
  // The trace list was rebuilt or the trace is gone: the box stays empty.
  if (previewTrace_ && IndexInSelection(previewTrace_) < 0) {
    bool listed = false;
    for (int i = 0; i < lbxReflectograms->Count() && !listed; ++i)
      listed = TraceOfItem(lbxReflectograms, i) == previewTrace_;
    if (!listed)
      previewTrace_ = nullptr;
  }
  // With no current row in either list the box is painted in the panel's colour, so it looks
  // unused rather than like an empty chart.
  if (lbxReflectograms->ItemIndex() < 0 && lbxTarget->ItemIndex() < 0) {
    TracePreview->SetColor(clBtnFace);
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(rect);
    return;
  }
  TracePreview->SetColor(clWindow);
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(rect);
  // Draws from a temporary TRef filled with a copy, so the colour set here does not reach the
  // window's own trace.
  TRef preview(u"Preview");
  preview.Color = clBlack;
  if (previewTrace_)
    preview.Data->Assign(previewTrace_);
  // The level changes sign for temperature traces: -1000 for them, 1000 for the rest.
  const double level = IsTemperatureTrace(previewTrace_) ? -1000 : 1000;
  overview_->DrawRef(&preview, nullptr, nullptr, 100000, level, 0, true, false, true);
}

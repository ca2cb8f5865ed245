// The report wizard's first step: the ordered list of traces for the report,
// taken from the open trace windows (single traces or whole windows) and
// from trace files, with a small picture of the trace last clicked.
// Traces of windows are borrowed; copies made from files belong to the
// frame until they leave the selection.
#pragma once

#include <functional>
#include <memory>
#include <set>

#include "TRwDocumentItem.h"
#include "cloud/TRwTraceData.h"
#include "vcl/TButton.h"
#include "vcl/TEdit.h"
#include "vcl/TFrame.h"
#include "vcl/TLabel.h"
#include "vcl/TListBox.h"
#include "vcl/TPaintBox.h"
#include "vcl/TPanel.h"
#include "vcl/TTimer.h"

class TSorData;
class TRefOverview;

class TReportWizardFileSelectFrame : public vcl::TFrame {
public:
  explicit TReportWizardFileSelectFrame(vcl::TComponent* Owner);
  ~TReportWizardFileSelectFrame() override;

  void SetDocuments(const TRwDocumentList& documents);
  TRwTraceDataList GetSelectedTraces();
  virtual void Activate();
  virtual void Deactivate();
  void ApplyLanguage();

  std::function<void(bool notEmpty)> OnSelectionChanged;

  // Handlers.
  void btnAddRefClick(vcl::TObject* Sender);
  void btnAddDocumentContentsClick(vcl::TObject* Sender);
  void btnAddFileContentClick(vcl::TObject* Sender);
  void btnRemoveTargetItemClick(vcl::TObject* Sender);
  void btnExcludeAllClick(vcl::TObject* Sender);
  void btnLoadFromFileClick(vcl::TObject* Sender);
  void lbxDocumentsClick(vcl::TObject* Sender);
  void lbxReflectogramsClick(vcl::TObject* Sender);
  void lbxTargetClick(vcl::TObject* Sender);
  void LoadFromFileEditChange(vcl::TObject* Sender);
  void LoadFromFileEditRemember(vcl::TObject* Sender);
  void FileValidateTimerTimer(vcl::TObject* Sender);
  void TracePreviewPaint(vcl::TObject* Sender);

  // What the file edit shows.
  enum { EditNoFile = 0, EditPath = 1, EditMultiple = 2 };
  int FileEditState() const { return editState_; }
  const TRwTraceDataList& LoadedTraces() const { return loaded_; }
  TSorData* PreviewTrace() const { return previewTrace_; }

  vcl::TLabel* lblRefListItems;
  vcl::TListBox* lbxReflectograms;
  vcl::TLabel* lblWindowList;
  vcl::TListBox* lbxDocuments;
  vcl::TLabel* lblLoadFromFile;
  vcl::TEdit* LoadFromFileEdit;
  vcl::TButton* btnLoadFromFile;
  vcl::TButton* btnAddRef;
  vcl::TButton* btnAddDocumentContents;
  vcl::TButton* btnAddFileContent;
  vcl::TButton* btnRemoveTargetItem;
  vcl::TButton* btnExcludeAll;
  vcl::TLabel* lblSelected;
  vcl::TListBox* lbxTarget;
  vcl::TLabel* lblPreview;
  vcl::TPanel* Panel1;
  vcl::TPaintBox* TracePreview;
  vcl::TTimer* FileValidateTimer;

  // Reads a trace file into the loaded traces; nothing when it does not read.
  void LoadTraceFile(const vcl::UnicodeString& path);

private:
  void CreateControls();
  int IndexInSelection(TSorData* trace);
  bool BelongsToDocument(TSorData* trace) const;
  void RefreshDocuments();
  void RefreshTraces();
  void AppendTrace(vcl::TListBox* list, TSorData* trace, const vcl::UnicodeString& name);
  void DropLoadedTraces();
  void ForgetPreviewTrace(TSorData* trace);
  void ShowFileName(const vcl::UnicodeString& path);
  void ShowNoFile();
  void ShowMultipleFiles();
  void ShowEditText(const vcl::UnicodeString& text, vcl::TColor colour, int state);
  vcl::UnicodeString TypedText() const;

  TRwDocumentList documents_;
  // The selected copies made from files: the frame's own, whatever becomes
  // of the windows.
  std::set<TSorData*> ownCopies_;
  TRwTraceDataList loaded_;
  TSorData* previewTrace_ = nullptr;
  std::unique_ptr<TRefOverview> overview_;
  int editState_ = EditNoFile;
  int rememberedStart_ = 0;
  int rememberedEnd_ = 0;
  vcl::UnicodeString rememberedText_;
  vcl::UnicodeString rememberedBefore_;
  vcl::UnicodeString rememberedAfter_;
  vcl::UnicodeString rememberedFromStart_;
};

// The desktop program's trace-file service: the open and save dialogs, a
// trace file read into an open trace and analysed, one trace or a window's
// traces written, the names built for them, and the open dialog's preview.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/UnicodeString.h"

namespace vcl {
class TObject;
}
class TRef;
class TRefList;
class TRefOverview;
class TFileOpenDlgAllWinOS;
class TFileSaveDlgAllWinOS;
class TfrmSaveAsEx;

class TModuleFiles {
public:
  // programFolder with its final '\'.
  explicit TModuleFiles(const vcl::UnicodeString& programFolder);
  TModuleFiles(const TModuleFiles&) = delete;
  TModuleFiles& operator=(const TModuleFiles&) = delete;
  ~TModuleFiles();

  // Asked first for every file selected in the open dialog: true when it
  // filled the preview trace itself (a report, for one).
  using TPreviewLoader = std::function<bool(const vcl::UnicodeString& fileName, TRef* preview)>;

  void SetOpenDialog(TFileOpenDlgAllWinOS* open, TFileSaveDlgAllWinOS* save);
  void SetSaveAsExSetupFile(const vcl::UnicodeString& name);
  void SetPreviewLoader(TPreviewLoader loader) { previewLoader_ = std::move(loader); }
  int GetFileTypeCount() const { return 0; }
  vcl::UnicodeString GetFileTypeName(int) const { return vcl::UnicodeString(); }

  // The chosen type (1-based), 0 when cancelled or without a dialog.
  int ExecuteOpenDialog(vcl::UnicodeString& name);
  int ExecuteSaveDialog(vcl::UnicodeString& name, bool useForm, bool autonumbering);

  // What a load gives back: whether the trace was loaded and what the user
  // is to be told (empty when nothing), which the caller shows; a stored
  // filter that could not be applied again leaves the trace loaded.
  struct TLoadResult {
    bool Loaded = false;
    vcl::UnicodeString Problem;
    vcl::UnicodeString Caption;
    explicit operator bool() const { return Loaded; }
  };

  // What a save gives back: whether every trace asked for was written and,
  // in order, what the user is to be told for each one that was not, which
  // the caller shows.
  struct TSaveProblem {
    vcl::UnicodeString Text;
    vcl::UnicodeString Caption;
  };
  struct TSaveResult {
    bool Saved = true;
    std::vector<TSaveProblem> Problems;
    explicit operator bool() const { return Saved; }
  };

  // The trace file named by the trace, read as it stands (no analysis).
  static bool ReadSorFile(TRef* trace);
  TLoadResult LoadRef(TRef* trace);
  TSaveResult SaveRef(TRef* trace);
  // Saved only when every trace asked for was written; a trace that was not
  // keeps its modified mark.
  TSaveResult SaveRefs(TRefList* list, bool ownOnly);
  TSaveResult SaveRefsAs(TRefList* list, const vcl::UnicodeString& name, int mode);

  static bool StripNumberSuffix(vcl::UnicodeString& name);
  static bool MakeWavelengthNames(TRefList* list);
  bool NextNumberedName(vcl::UnicodeString& name, int mode);
  // The next numbered name after a remembered one (trace_07.sor gives
  // trace_08.sor, trace.sor trace_01.sor).
  static vcl::UnicodeString NumberedNameAfter(const vcl::UnicodeString& name);

  void PreviewInfo(vcl::TObject* Sender);
  void PreviewPaint(vcl::TObject* Sender);
  void PreviewSelect(vcl::TObject* Sender);
  // The description the preview shows for a trace.
  static vcl::UnicodeString PreviewText(TRef* trace);

  TfrmSaveAsEx* SaveAsForm() const { return saveAsForm_.get(); }
  TFileOpenDlgAllWinOS* OpenDialog() const { return openDialog_; }
  TFileSaveDlgAllWinOS* SaveDialog() const { return saveDialog_; }
  TRef* PreviewTrace() const { return previewTrace_.get(); }

private:
  vcl::UnicodeString guiEtcFolder_;
  vcl::UnicodeString programFolder_;
  std::unique_ptr<TRefOverview> preview_;
  TFileOpenDlgAllWinOS* openDialog_ = nullptr;
  TFileSaveDlgAllWinOS* saveDialog_ = nullptr;
  std::unique_ptr<TfrmSaveAsEx> saveAsForm_;
  TPreviewLoader previewLoader_;
  std::unique_ptr<TRef> previewTrace_;
};

// True for a "TC" trace kind (looked for after "RL" and "AS").
class TSorData;
bool IsTemperatureTrace(const TSorData* data);

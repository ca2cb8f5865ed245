// The desktop program's trace-file service: the open and save dialogs, the
// open traces' files (loaded with the program's automatic analysis), the
// numbered names built for them, and the open dialog's preview.
#pragma once

#include <functional>
#include <memory>

#include "Opentraces/TTraceFiles.h"
#include "vcl/UnicodeString.h"

namespace vcl {
class TObject;
}
class TRef;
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

  // The load and the saves, with the module manager's "auto" module as the
  // analysis of a trace loaded without events.
  const TTraceFiles& Traces() const { return traces_; }

  static bool StripNumberSuffix(vcl::UnicodeString& name);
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
  TTraceFiles traces_;
};

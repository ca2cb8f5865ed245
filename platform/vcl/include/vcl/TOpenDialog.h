// The classic open dialog. Filter is "description|patterns|…", FilterIndex
// 1-based; after Execute, FileName is the (first) file and Files all of
// them. A descendant may add a child template (Template, TemplateModule:
// a dialog resource with a control stc32 where the standard controls go)
// and handle the child's messages in DialogWndProc; OnSelectionChange reads
// the file under selection through FileName. ofOldStyleDialog shows the
// same (Explorer-style) dialog.
#pragma once

#include <memory>

#include "vcl/Set.h"
#include "vcl/TCommonDialog.h"
#include "vcl/TMessage.h"
#include "vcl/TStringList.h"
#include "vcl/UnicodeString.h"

namespace vcl {

enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
  ofDontAddToRecent,
  ofForceShowHidden
};
using TOpenOptions = Set<TOpenOption>;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TOpenDialog : public TCommonDialog {
public:
  explicit TOpenDialog(TComponent* AOwner);
  ~TOpenDialog() override;

  using TCommonDialog::Execute;
  bool Execute(HWND ParentWnd) override;

  UnicodeString FileName() const { return fileName_; }
  void SetFileName(const UnicodeString& Value) { fileName_ = Value; }
  TStrings* Files() const { return files_.get(); }
  UnicodeString Filter() const { return filter_; }
  void SetFilter(const UnicodeString& Value) { filter_ = Value; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int Value) { filterIndex_ = Value; }
  UnicodeString InitialDir() const { return initialDir_; }
  void SetInitialDir(const UnicodeString& Value) { initialDir_ = Value; }
  UnicodeString DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const UnicodeString& Value) { defaultExt_ = Value; }
  UnicodeString Title() const { return title_; }
  void SetTitle(const UnicodeString& Value) { title_ = Value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions Value) { options_ = Value; }
  // A child template: a resource name in TemplateModule (null: the program).
  UnicodeString Template() const { return template_; }
  void SetTemplate(const UnicodeString& Value) { template_ = Value; }
  HINSTANCE TemplateModule = nullptr;

  TCloseQueryEvent OnCanClose;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;

protected:
  virtual bool DoCanClose();
  virtual void DoSelectionChange();
  virtual void DoFolderChange();
  virtual void DoTypeChange();
  // Messages of the child window while it is shown; true when handled.
  virtual bool DialogWndProc(TMessage& Message);
  bool Run(HWND ParentWnd, bool Save);

private:
  UnicodeString fileName_;
  std::unique_ptr<TStringList> files_;
  UnicodeString filter_;
  int filterIndex_ = 1;
  UnicodeString initialDir_;
  UnicodeString defaultExt_;
  UnicodeString title_;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  UnicodeString template_;
};

}  // namespace vcl

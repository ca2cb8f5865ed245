// The new-generation file dialogs (TFileOpenDialog, TFileSaveDialog): file
// types as a collection of display names and masks, FileTypeIndex 1-based,
// DefaultFolder, and options of their own. Shown with the same window-system
// dialog as the classic ones.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Set.h"
#include "vcl/TCommonDialog.h"
#include "vcl/TOpenDialog.h"
#include "vcl/TStringList.h"
#include "vcl/UnicodeString.h"

namespace vcl {

class TFileTypeItem {
public:
  UnicodeString DisplayName;
  UnicodeString FileMask;
};

// Owns its items: pointers from Add and Items are borrowed, and callers must not delete them.
class TFileTypeItems {
public:
  TFileTypeItem* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  // Throws EListError outside 0..Count()-1.
  TFileTypeItem* Items(int Index) const;
  void Delete(int Index);
  // Frees every item, so pointers obtained earlier from Add or Items dangle afterwards.
  void Clear() { items_.clear(); }

private:
  // Each item has its own allocation, so growth of the vector moves only the owning pointers and a
  // TFileTypeItem* handed out earlier stays valid until its item is removed.
  std::vector<std::unique_ptr<TFileTypeItem>> items_;
};

enum TFileDialogOption {
  fdoOverWritePrompt,
  fdoStrictFileTypes,
  fdoNoChangeDir,
  fdoPickFolders,
  fdoForceFileSystem,
  fdoAllNonStorageItems,
  fdoNoValidate,
  fdoAllowMultiSelect,
  fdoPathMustExist,
  fdoFileMustExist,
  fdoCreatePrompt,
  fdoShareAware,
  fdoNoReadOnlyReturn,
  fdoNoTestFileCreate,
  fdoHideMRUPlaces,
  fdoHidePinnedPlaces,
  fdoNoDereferenceLinks,
  fdoDontAddToRecent,
  fdoForceShowHidden,
  fdoDefaultNoMiniMode,
  fdoForcePreviewPaneOn
};
using TFileDialogOptions = Set<TFileDialogOption>;

class TCustomFileDialog : public TCommonDialog {
public:
  explicit TCustomFileDialog(TComponent* AOwner);
  ~TCustomFileDialog() override;

  using TCommonDialog::Execute;

  // The collection belongs to the dialog and dies with it; fill it in place through this pointer.
  TFileTypeItems* FileTypes() const { return fileTypes_.get(); }
  int FileTypeIndex() const { return fileTypeIndex_; }
  // Stored without a range check. The number is one above the Items index: 2 means Items(1).
  void SetFileTypeIndex(int Value) { fileTypeIndex_ = Value; }
  UnicodeString FileName() const { return fileName_; }
  void SetFileName(const UnicodeString& Value) { fileName_ = Value; }
  TStrings* Files() const { return files_.get(); }
  UnicodeString DefaultFolder() const { return defaultFolder_; }
  void SetDefaultFolder(const UnicodeString& Value) { defaultFolder_ = Value; }
  UnicodeString DefaultExtension() const { return defaultExtension_; }
  void SetDefaultExtension(const UnicodeString& Value) { defaultExtension_ = Value; }
  UnicodeString Title() const { return title_; }
  void SetTitle(const UnicodeString& Value) { title_ = Value; }
  TFileDialogOptions Options() const { return options_; }
  // Replaces the whole set, so an option left out of Value is lost, defaults included; to add one,
  // start from Options() as the derived constructors do.
  void SetOptions(TFileDialogOptions Value) { options_ = Value; }

  TNotifyEvent OnExecute;
  TCloseQueryEvent OnFileOkClick;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;

protected:
  // Common body of both dialogs' Execute; Save is false for opening and true for saving.
  bool Run(HWND ParentWnd, bool Save);

private:
  std::unique_ptr<TFileTypeItems> fileTypes_;
  int fileTypeIndex_ = 1;
  UnicodeString fileName_;
  std::unique_ptr<TStringList> files_;
  UnicodeString defaultFolder_;
  UnicodeString defaultExtension_;
  UnicodeString title_;
  TFileDialogOptions options_{fdoPathMustExist};
};

class TFileOpenDialog : public TCustomFileDialog {
public:
  explicit TFileOpenDialog(TComponent* AOwner) : TCustomFileDialog(AOwner)
  {
    // Options() returns a copy, so the enlarged set has to be stored back. With the initial
    // fdoPathMustExist kept, an open dialog starts with both that and fdoFileMustExist.
    SetOptions(Options() << fdoFileMustExist);
  }
  using TCommonDialog::Execute;
  // This override alone would hide the base's other Execute overloads; the using declaration keeps
  // them callable.
  bool Execute(HWND ParentWnd) override { return Run(ParentWnd, false); }
};

class TFileSaveDialog : public TCustomFileDialog {
public:
  explicit TFileSaveDialog(TComponent* AOwner) : TCustomFileDialog(AOwner)
  {
    // Adds the overwrite prompt to the base's options instead of replacing them.
    SetOptions(Options() << fdoOverWritePrompt);
  }
  using TCommonDialog::Execute;
  bool Execute(HWND ParentWnd) override { return Run(ParentWnd, true); }
};

}  // namespace vcl

// One interface over the two generations of file dialogs: the new-style
// ones where the running Windows offers them (major version above 5), the
// classic ones before. File types, file name and folder go to both; every
// other call works on the one in use.
#pragma once

#include <memory>
#include <vector>

#include <vcl.h>

#include "Openpreviewd/TOpenPreviewDialog.h"

class TRef;

// True when the system's major version is above 5.
bool IsNewStyleFileDialogSystem();

template <class ClassicDialog, class NewStyleDialog>
class TFileDialogUniversal {
public:
  struct TCustomFileTypeItem {
    UnicodeString Description;
    UnicodeString Extension;
  };

  explicit TFileDialogUniversal(TComponent* owner)
      : newStyle_(IsNewStyleFileDialogSystem()),
        newStyleDialog_(std::make_unique<NewStyleDialog>(owner)),
        classicDialog_(std::make_unique<ClassicDialog>(owner))
  {
    classicDialog_->SetOptions(classicDialog_->Options() << ofHideReadOnly << ofOverwritePrompt << ofEnableSizing);
    newStyleDialog_->SetOptions(newStyleDialog_->Options() << fdoNoReadOnlyReturn << fdoOverWritePrompt);
  }
  virtual ~TFileDialogUniversal() = default;
  TFileDialogUniversal(const TFileDialogUniversal&) = delete;
  TFileDialogUniversal& operator=(const TFileDialogUniversal&) = delete;

  bool IsNewStyle() const { return newStyle_; }
  ClassicDialog* Classic() const { return classicDialog_.get(); }
  NewStyleDialog* NewStyle() const { return newStyleDialog_.get(); }

  void AddFileType(const UnicodeString& extension, const UnicodeString& description)
  {
    fileTypes_.push_back({description, extension});
    TFileTypeItem* item = newStyleDialog_->FileTypes()->Add();
    item->DisplayName = description;
    item->FileMask = u"*" + extension;
    UnicodeString filter = classicDialog_->Filter();
    if (!filter.IsEmpty())
      filter += u"|";
    classicDialog_->SetFilter(filter + description + u"|*" + extension);
  }
  int FileTypeCount() const { return static_cast<int>(fileTypes_.size()); }
  const TCustomFileTypeItem& FileType(int index) const { return fileTypes_.at(static_cast<size_t>(index)); }

  UnicodeString GetFileName() const { return newStyle_ ? newStyleDialog_->FileName() : classicDialog_->FileName(); }
  void SetFileName(const UnicodeString& name)
  {
    fileName_ = name;
    newStyleDialog_->SetFileName(name);
    classicDialog_->SetFileName(name);
  }
  // The name last handed to the wrapper.
  UnicodeString RememberedFileName() const { return fileName_; }
  UnicodeString GetInitialDir() const { return folder_; }
  void SetInitialDir(const UnicodeString& folder)
  {
    folder_ = folder;
    newStyleDialog_->SetDefaultFolder(folder);
    classicDialog_->SetInitialDir(folder);
  }
  // The 1-based type index in the dialog in use.
  int GetTypeIndex() const { return newStyle_ ? newStyleDialog_->FileTypeIndex() : classicDialog_->FilterIndex(); }
  void SetTypeIndex(int index)
  {
    newStyleDialog_->SetFileTypeIndex(index);
    classicDialog_->SetFilterIndex(index);
  }
  bool Execute() { return newStyle_ ? newStyleDialog_->Execute() : classicDialog_->Execute(); }

  TNotifyEvent OnTypeChange;

protected:
  bool newStyle_;
  std::unique_ptr<NewStyleDialog> newStyleDialog_;
  std::unique_ptr<ClassicDialog> classicDialog_;
  UnicodeString folder_;
  UnicodeString fileName_;
  int previousTypeIndex_ = 0;
  bool firstTypeChange_ = true;
  std::vector<TCustomFileTypeItem> fileTypes_;
};

class TFileSaveDlgAllWinOS : public TFileDialogUniversal<TSaveDialog, TFileSaveDialog> {
public:
  // The name box of the dialog.
  static constexpr int FileNameBoxId = 1148;

  explicit TFileSaveDlgAllWinOS(TComponent* owner);
  // Keeps the name's extension in step with the chosen file type.
  void TypeChange(TObject* Sender);
  // The name with the previous type's last extension replaced by the new
  // type's; unchanged when it holds no such extension.
  static UnicodeString ReplaceExtension(const UnicodeString& name, const UnicodeString& previous,
                                        const UnicodeString& next);
};

class TFileOpenDlgAllWinOS : public TFileDialogUniversal<TOpenPreviewDialog, TFileOpenDialog> {
public:
  explicit TFileOpenDlgAllWinOS(TComponent* owner) : TFileDialogUniversal(owner) {}

  void SetMultiSelect(bool on);
  int GetFileCount() const;
  UnicodeString GetFileName(int index) const;
  using TFileDialogUniversal::GetFileName;

  // Classic preview dialog only: null, 0 or nothing on the new-style one.
  TBitmap* GetButtonGlyph() const { return newStyle_ ? nullptr : classicDialog_->GetButtonGlyph(); }
  void SetFileDescription(const UnicodeString& text)
  {
    if (!newStyle_)
      classicDialog_->SetFileDescription(text);
  }
  UnicodeString GetFileDescription() const
  {
    return newStyle_ ? UnicodeString() : classicDialog_->GetFileDescription();
  }
  TPaintBox* GetPaintBox() const { return newStyle_ ? nullptr : classicDialog_->GetPaintBox(); }
  void SetOnButtonClick(TNotifyEvent handler)
  {
    if (!newStyle_)
      classicDialog_->OnButtonClick = handler;
  }
  void SetOnPaintBoxPaint(TNotifyEvent handler)
  {
    if (!newStyle_)
      classicDialog_->OnPaintBoxPaint = handler;
  }
  void SetOnSelectionChange(TNotifyEvent handler)
  {
    if (!newStyle_)
      classicDialog_->OnSelectionChange = handler;
  }
  void SetPreviewRef(TRef* trace)
  {
    if (!newStyle_)
      previewRef_ = trace;
  }
  TRef* GetPreviewRef() const { return newStyle_ ? nullptr : previewRef_; }
  void SetPreviewValid(int valid)
  {
    if (!newStyle_)
      classicDialog_->FileValid = valid != 0;
  }
  int GetPreviewValid() const { return newStyle_ ? 0 : (classicDialog_->FileValid ? 1 : 0); }
  // The file under selection while the dialog is shown.
  UnicodeString SelectedFileName() const { return GetFileName(); }

private:
  TRef* previewRef_ = nullptr;
};

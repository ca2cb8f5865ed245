// The extended save-as form: a file name built from the parts a setup file
// defines (free texts and choices), in a folder chosen with the folder
// browser, numbered when a file of that name is there.
#pragma once

#include <memory>
#include <vector>

#include <vcl.h>

struct SaveAsExItem {
  int Items = 0;  // 0: free text
  bool IsDirEnd = false;
  bool Visible = true;
  std::vector<UnicodeString> Values;  // the part each choice puts in the name
  std::vector<UnicodeString> Shown;   // the text each choice shows
  TLabel* Label = nullptr;
  TEdit* Edit = nullptr;
  TComboBox* Combo = nullptr;
};

class TfrmSaveAsEx : public TForm {
public:
  explicit TfrmSaveAsEx(TComponent* AOwner);
  ~TfrmSaveAsEx() override;

  void LoadSetup();
  void BuildFileName();
  void FormActivate(TObject* Sender);
  void BrowseForFolder(TObject* Sender);
  int VisibleCount() const { return visibleCount_; }
  const std::vector<std::unique_ptr<SaveAsExItem>>& ItemList() const { return items_; }
  // Shown text and name part of one choice ("Left side|L"; without the
  // separator the part is "0").
  static void SplitChoice(const UnicodeString& choice, UnicodeString& shown, UnicodeString& value);

  TPanel* panBottom;
  TEdit* EditFileName;
  TButton* btnBrowseForFolder;
  TLabel* lblAutoNum;
  TButton* btnOk;
  TButton* btnCancel;
  TScrollBox* ScrollBox;

  UnicodeString BrowseTitle;
  bool Autonumbering = false;
  UnicodeString SetupFile;
  UnicodeString Extension;
  UnicodeString FileName;
  UnicodeString Folder;

private:
  void ClearRows();

  std::vector<std::unique_ptr<SaveAsExItem>> items_;
  int visibleCount_ = 0;
};

// The sample form: the name of a fibre in an edit, a bevelled separator,
// Open and Save buttons and a File menu (Ctrl+O, Ctrl+S) through the
// common dialogs, a status line, and a close query that offers to save an
// unsaved change.
#pragma once

#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

class TfrmFibre : public vcl::TForm {
public:
  explicit TfrmFibre(vcl::TComponent* AOwner);

  vcl::TLabel* lblName = nullptr;
  vcl::TEdit* edtName = nullptr;
  vcl::TBevel* bvlLine = nullptr;
  vcl::TButton* btnOpen = nullptr;
  vcl::TButton* btnSave = nullptr;
  vcl::TLabel* lblStatus = nullptr;
  vcl::TMainMenu* mnuMain = nullptr;
  vcl::TOpenDialog* dlgOpen = nullptr;
  vcl::TSaveDialog* dlgSave = nullptr;

private:
  void OpenClick(vcl::TObject* Sender);
  void SaveClick(vcl::TObject* Sender);
  void NameChange(vcl::TObject* Sender);
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  bool SaveTo(const vcl::UnicodeString& FileName);

  bool modified_ = false;
  bool loading_ = false;
};

// The notes dialog: a line of text, Open and Save through the common
// dialogs (text files in UTF-8), About, files dropped onto it are opened,
// and closing with unsaved changes asks whether to save them.
#pragma once

#include <afxwin.h>

class CNotesDialog : public CDialog {
public:
  CNotesDialog();

  CString m_startFile;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void OnOpen();
  void OnSave();
  void OnAbout();
  void OnNoteChange();
  LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

private:
  bool Load(const CString& file);
  bool Store(const CString& file);
  // Asks about unsaved changes; true when the dialog may close.
  bool MayClose();
  void ShowStatus(const CString& text);

  bool m_modified = false;
  bool m_filling = false;
  CString m_file;
};

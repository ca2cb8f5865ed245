// The full-screen on-screen keyboard: 50 character keys walked with the
// arrows or tapped, a one-line text field and, when a file name is typed,
// the complete name as it will be written. Also the text field of forms
// whose text is typed on it.
#pragma once

#include <afxwin.h>

#include <array>
#include <memory>
#include <vector>

#include "devui/BaseDialog.h"
#include "devui/ControlsFocusGraph.h"
#include "devui/FileNameParameters.h"
#include "devui/FixedCaretEdit.h"
#include "devui/IndirectInputEdit.h"
#include "devui/TransparentBitmapButton.h"
#include "devui/VirtualKeyboardButton.h"

struct OptionalString {
  bool present = false;
  CString value;
  void Set(const CString& text)
  {
    value = text;
    present = true;
  }
};

class CVirtualKeyboard : public CBaseDialog {
  DECLARE_DYNAMIC(CVirtualKeyboard)
public:
  static constexpr int kColumns = 13;
  static constexpr int kRows = 5;

  // localLayoutFirst 1: the local layout first; any other value the Latin one.
  CVirtualKeyboard(int localLayoutFirst, const CString& title, const CString& text, CWnd* parent);
  CVirtualKeyboard(const FileNameParameters& parameters, int localLayoutFirst, const CString& title,
                   const CString& text, CWnd* parent);
  ~CVirtualKeyboard() override;

  CString GetText() const { return text; }
  bool IsFileMode() const { return fileMode; }
  bool IsLocalLayout() const { return localLayout; }
  // True once the Normal key neither has the focus nor is highlighted.
  bool IsAutoNumbering() const;

  virtual CString BuildFileName(const CString& name, bool autoNumbering);
  virtual CString FormatPreview(const CString& name);

  BOOL OnArrowKey(ArrowDirection direction) override;
  // The C key accepts, as the hint line says.
  BOOL OnEscapeKey() override;
  MenuKeys CreateMenuKeys() override;
  void SetupControls() override;

  // Grid key (column, row); null where the grid has no key.
  CVirtualKeyboardButton* GetKey(int column, int row);
  static UINT KeyId(int column, int row);

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  // Focus, the text in the field, all of it selected: typing replaces it.
  void ShowInitialText();
  const FileNameParameters& GetFileNameParameters() const { return fileNameParameters; }

  CString initialText;

private:
  void OnTextChanged();
  void OnDeleteKey(NMHDR*, LRESULT* result);
  void OnCancelKey(NMHDR*, LRESULT* result);
  void OnAcceptKey(NMHDR*, LRESULT* result);
  void OnKeyClicked(UINT id);
  void ToggleLanguage();
  void SetLayout(bool local);
  void SetFileModeKeys(bool localShown);
  void SelectNormalNaming();
  void BuildFocusGraph();
  void ArrangeTextAndPreview();
  CWnd& Control(UINT id);
  DECLARE_MESSAGE_MAP()

  FileNameParameters fileNameParameters;
  bool fileMode;
  CString text;
  CFixedCaretEdit textField;
  bool localLayout;
  CFont keyFont;
  CFont hintFont;
  bool shift = false;
  bool capsLock = false;
  std::array<CVirtualKeyboardButton, kColumns * kRows> keys;
  CTransparentBitmapButton cancelKeyImageButton;
  CStatic preview;
  std::unique_ptr<ControlsFocusGraph> focusGraph;
  CMenuKey* deleteKey = nullptr;
  CMenuKey* normalKey = nullptr;
  CMenuKey* autoNumberingKey = nullptr;
  CMenuKey* cancelKey = nullptr;
  CMenuKey* saveKey = nullptr;
  CMenuKey* applyKey = nullptr;
};

// The plain keyboard in text mode, Latin layout first; the text when it
// ends with OK. The title is not shown.
OptionalString RunVirtualKeyboard(const CString& title, const CString& text, CWnd* parent);

// A form's text field typed on the plain keyboard (tap or Space).
class CVirtualKeyboardEdit : public CIndirectInputEdit {
  DECLARE_DYNAMIC(CVirtualKeyboardEdit)
public:
  void RequestInput() override;

protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()
};

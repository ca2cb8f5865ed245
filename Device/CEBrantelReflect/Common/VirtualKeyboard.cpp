/*
 * Lets the user type a text or a file name on a grid of buttons in a modal dialog. SetLayout
 * writes the characters as key captions, and a click sends the caption of the focused key to the
 * text field as WM_CHAR, so the captions decide what is typed. A change of the field refreshes the
 * stored text and, in file mode, a preview with the extension. Keys are addressed as (column, row)
 * for ids, buttons and the arrow-key graph alike. RunVirtualKeyboard wraps one session, and
 * CVirtualKeyboardEdit uses it to fill a form field.
 */
#include "devui/VirtualKeyboard.h"

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKey.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "VirtualKeyboard";

constexpr int kNoKey = 0;

// Control ids by row, columns 0-11; 0 where the grid has no key.
constexpr UINT kKeyIds[CVirtualKeyboard::kRows][12] = {
    {1314, 1315, 1316, 1313, 1321, 1322, 1323, 1324, 1325, 1326, 1327, kNoKey},
    {1276, 1280, 1281, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1328, 1330},
    {1289, 1290, 1291, 1292, 1293, 1294, 1295, 1296, 1297, 1298, 1331, 1332},
    {1299, 1300, 1301, 1302, 1303, 1305, 1306, 1307, 1308, 1337, 1309, kNoKey},
    {1312, 1343, IDC_VK_SPACE, IDC_VK_LANGUAGE, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey, kNoKey},
};
// Clicks reach OnKeyClicked only for ids in this range, so a key added to the table must lie
// within it or the range must grow.
constexpr UINT kFirstKeyId = 1276;
constexpr UINT kLastKeyId = 1343;

// Tells which positions take a character from the layout string. Rows 0 and 3 have no key in
// column 11, so the four rows hold 11 + 12 + 12 + 11 = 46 characters.
bool IsLayoutKey(int column, int row)
{
  if (column >= 12 || row > 3)
    return false;
  return !(column == 11 && (row == 0 || row == 3));
}

// Skips keys that are already in the wanted state, which saves a repaint on each layout switch. A
// null key is accepted.
void SetKeyEnabledOnChange(CVirtualKeyboardButton* key, bool enabled)
{
  if (key != nullptr && (key->IsKeyEnabled() != FALSE) != enabled)
    key->SetKeyEnabled(enabled);
}
}  // namespace

IMPLEMENT_DYNAMIC(CVirtualKeyboard, CBaseDialog)

BEGIN_MESSAGE_MAP(CVirtualKeyboard, CBaseDialog)
ON_EN_CHANGE(IDC_VK_TEXT, &CVirtualKeyboard::OnTextChanged)
ON_NOTIFY_REFLECT(IDB_KEY_DELETE, &CVirtualKeyboard::OnDeleteKey)
ON_NOTIFY_REFLECT(IDB_KEY_CANCEL, &CVirtualKeyboard::OnCancelKey)
ON_NOTIFY_REFLECT(IDB_KEY_SAVE, &CVirtualKeyboard::OnAcceptKey)
ON_NOTIFY_REFLECT(IDB_KEY_APPLY, &CVirtualKeyboard::OnAcceptKey)
ON_CONTROL_RANGE(BN_CLICKED, kFirstKeyId, kLastKeyId, &CVirtualKeyboard::OnKeyClicked)
END_MESSAGE_MAP()

CVirtualKeyboard::CVirtualKeyboard(int localLayoutFirst, const CString&, const CString& initial, CWnd* parent)
    : CBaseDialog(IDD_VIRTUAL_KEYBOARD, parent),
      initialText(initial),
      fileMode(false),
      localLayout(localLayoutFirst == 1),
      focusGraph(std::make_unique<ControlsFocusGraph>(*this))
{}

// File mode: the preview is shown with the extension from the parameters and some keys are
// disabled. In both constructors only the value 1 starts with the local layout.
CVirtualKeyboard::CVirtualKeyboard(const FileNameParameters& parameters, int localLayoutFirst, const CString&,
                                   const CString& initial, CWnd* parent)
    : CBaseDialog(IDD_VIRTUAL_KEYBOARD, parent),
      initialText(initial),
      fileNameParameters(parameters),
      fileMode(true),
      localLayout(localLayoutFirst == 1),
      focusGraph(std::make_unique<ControlsFocusGraph>(*this))
{}

CVirtualKeyboard::~CVirtualKeyboard() = default;

UINT CVirtualKeyboard::KeyId(int column, int row)
{
  if (column < 0 || column >= 12 || row < 0 || row >= kRows)
    return kNoKey;
  return kKeyIds[row][column];
}

// Buttons are stored column by column, so with five rows key (3, 4) has index 19. Null where the
// grid has no key; callers that dereference at once rely on a position that the table fills.
CVirtualKeyboardButton* CVirtualKeyboard::GetKey(int column, int row)
{
  if (KeyId(column, row) == kNoKey)
    return nullptr;
  return &keys[static_cast<size_t>(column * kRows + row)];
}

// Use the reference at once and do not keep it: for a control without its own object MFC hands out
// a temporary wrapper.
CWnd& CVirtualKeyboard::Control(UINT id)
{
  CWnd* control = GetDlgItem(id);
  FATAL_ASSERT_TEXT(control != nullptr, "autoTestStatic");
  return *control;
}

void CVirtualKeyboard::DoDataExchange(CDataExchange* pDX)
{
  CBaseDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VK_TEXT, textField);
  // Attaches the button objects to the template's controls. Empty positions must be skipped,
  // because GetKey returns null there.
  for (int column = 0; column < kColumns; ++column)
    for (int row = 0; row < kRows; ++row)
      if (KeyId(column, row) != kNoKey)
        DDX_Control(pDX, KeyId(column, row), *GetKey(column, row));
  DDX_Control(pDX, IDC_VK_CANCEL_IMAGE, cancelKeyImageButton);
  DDX_Control(pDX, IDC_VK_PREVIEW, preview);
}

// The order matters: the base call attaches the controls, shift and capsLock must be set before
// SetLayout reads them, and the naming keys must exist before SelectNormalNaming uses them.
BOOL CVirtualKeyboard::OnInitDialog()
{
  CBaseDialog::OnInitDialog();
  CreateCommonFont(keyFont, 18, 700);
  CreateCommonFont(hintFont, 16, 700);
  BuildFocusGraph();
  FATAL_ASSERT_TEXT(cancelKeyImageButton.LoadBitmaps(IDB_BITMAP_BRT_CANCEL),
                    "cancelKeyImageButton.LoadBitmaps( IDB_BITMAP_BRT_CANCEL )");
  Control(IDC_VK_HINT_SECOND).SetFont(&hintFont);
  Control(IDC_VK_HINT_FIRST).SetFont(&hintFont);
  shift = false;
  capsLock = false;
  SetLayout(localLayout);
  // Normal naming before the text arrives: the preview of the initial text
  // must not look for numbered files in a folder that may not exist yet.
  SelectNormalNaming();
  ShowInitialText();
  for (int column = 0; column < kColumns; ++column)
    for (int row = 0; row < kRows; ++row)
      if (CVirtualKeyboardButton* key = GetKey(column, row))
        key->SetFont(&keyFont);
  // The text field and preview are arranged last, since that step starts from their current window
  // rectangles.
  GetLayouter().FitToScreen();
  ArrangeTextAndPreview();
  // FALSE keeps the focus that ShowInitialText gave to the text field; TRUE would let the dialog
  // manager move it.
  return FALSE;
}

void CVirtualKeyboard::ShowInitialText()
{
  textField.SetFocus();
  textField.SetWindowText(initialText);
  // With the whole text selected, the first character typed replaces it.
  textField.SetSel(0, initialText.GetLength());
  textField.SendMessage(EM_SCROLLCARET, 0, 0);
}

void CVirtualKeyboard::SetupControls()
{
  Control(IDC_VK_HINT_SECOND).SetWindowText(LoadResourceString(IDS_VK_HINT_SECOND));
  Control(IDC_VK_HINT_FIRST).SetWindowText(LoadResourceString(IDS_VK_HINT_FIRST));
}

MenuKeys CVirtualKeyboard::CreateMenuKeys()
{
  deleteKey = AddStandardMenuKey(IDB_KEY_DELETE, IDB_KEY_DELETE);
  normalKey = AddStandardMenuKey(IDB_KEY_NORMAL, IDB_KEY_NORMAL);
  autoNumberingKey = AddStandardMenuKey(IDB_KEY_AUTO_NUMBERING, IDB_KEY_AUTO_NUMBERING);
  cancelKey = AddStandardMenuKey(IDB_KEY_CANCEL, IDB_KEY_CANCEL);
  saveKey = AddStandardMenuKey(IDB_KEY_SAVE, IDB_KEY_SAVE);
  applyKey = AddStandardMenuKey(IDB_KEY_APPLY, IDB_KEY_APPLY);
  // The second slot stays empty and the third depends on the mode; save and apply both end in
  // OnAcceptKey. The two naming keys are not in this row but are still created, because
  // SelectNormalNaming highlights them.
  return {deleteKey, nullptr, fileMode ? saveKey : applyKey, cancelKey};
}

// Rewrites the key captions for the layout and the shift state. With the library language "EN"
// there is no second layout, so the language key is switched off and the Latin layout is used
// whatever was asked. With "DE" the key reads "DE/EN" while the local layout shows and "EN/DE"
// otherwise.
void CVirtualKeyboard::SetLayout(bool local)
{
  const CString code = LoadResourceString(IDS_LANGUAGE_NAME);
  CVirtualKeyboardButton& languageKey = *GetKey(3, 4);
  bool useLocal = local;
  if (code == u"EN") {
    languageKey.SetWindowText(u"EN");
    SetKeyEnabledOnChange(&languageKey, false);
    useLocal = false;
  } else {
    languageKey.SetWindowText(local ? code + u"/EN" : CString(u"EN/") + code);
  }
  CString layout = LoadResourceString(useLocal ? IDS_VK_LOCAL_LAYOUT : IDS_VK_LATIN_LAYOUT);
  // Shift and caps lock cancel each other out: both off or both on gives small letters, exactly
  // one gives the string unchanged.
  if (shift == capsLock)
    layout.MakeLower();
  int startRow = 0;
  int next = 0;
  // With shift, row 0 comes from its own string. The layout string is then read from index 11,
  // because its first 11 characters belong to row 0.
  if (shift) {
    const CString shifted = LoadResourceString(IDS_VK_SHIFTED_ROW);
    for (int column = 0; column <= 10 && column < shifted.GetLength(); ++column)
      GetKey(column, 0)->SetWindowText(CString(shifted[column]));
    startRow = 1;
    next = 11;
  }
  for (int row = startRow; row <= 3; ++row)
    for (int column = 0; column < kColumns; ++column) {
      // A position without a layout key uses up no character, so the indexes stay aligned: row 1
      // begins at 11, row 2 at 23 and row 3 at 35. A short string leaves the remaining captions as
      // they were.
      if (!IsLayoutKey(column, row) || next >= layout.GetLength())
        continue;
      GetKey(column, row)->SetWindowText(CString(layout[next++]));
    }
  // Passes the layout really shown, which differs from the requested one when the language is
  // "EN".
  if (fileMode)
    SetFileModeKeys(useLocal);
}

// Characters a file name cannot or should not carry stay off. The keys
// that hold letters in one layout and punctuation in the other follow the
// layout shown, so a switch never leaves letters untypeable.
void CVirtualKeyboard::SetFileModeKeys(bool localShown)
{
  // These three stay off in both layouts; the loops below switch the others in opposite
  // directions.
  SetKeyEnabledOnChange(GetKey(10, 0), false);
  SetKeyEnabledOnChange(GetKey(0, 4), false);
  SetKeyEnabledOnChange(GetKey(1, 4), false);
  for (auto [column, row] : {std::pair{7, 3}, {8, 3}, {9, 2}, {10, 2}})
    SetKeyEnabledOnChange(GetKey(column, row), localShown);
  for (auto [column, row] : {std::pair{9, 3}, {10, 3}})
    SetKeyEnabledOnChange(GetKey(column, row), !localShown);
}

// Describes where the arrow keys lead. The arguments are the control and its left, upper, right
// and lower neighbours, with 0 for none: key (0, 0) has nothing on its left, the text field above,
// (1, 0) on its right and (0, 1) below.
void CVirtualKeyboard::BuildFocusGraph()
{
  ControlsFocusGraph& graph = *focusGraph;
  const auto k = [](int column, int row) { return static_cast<int>(KeyId(column, row)); };
  const int textId = IDC_VK_TEXT;
  const int space = k(2, 4);
  const int language = k(3, 4);
  graph.AddControl(textId, 0, 0, 0, k(4, 0));
  for (int n = 0; n <= 9; ++n)
    graph.AddControl(k(n, 0), n > 0 ? k(n - 1, 0) : 0, textId, k(n + 1, 0), k(n, 1));
  graph.AddControl(k(10, 0), k(9, 0), textId, 0, k(10, 1));
  for (int n = 0; n <= 9; ++n)
    graph.AddControl(k(n, 1), n > 0 ? k(n - 1, 1) : 0, k(n, 0), k(n + 1, 1), k(n, 2));
  graph.AddControl(k(10, 1), k(9, 1), k(10, 0), k(11, 1), k(10, 2));
  // Column 11 has no key in row 0, so nothing lies above this one.
  graph.AddControl(k(11, 1), k(10, 1), 0, 0, k(11, 2));
  for (int n = 0; n <= 8; ++n)
    graph.AddControl(k(n, 2), n > 0 ? k(n - 1, 2) : 0, k(n, 1), k(n + 1, 2), k(n, 3));
  graph.AddControl(k(9, 2), k(8, 2), k(9, 1), k(10, 2), k(9, 3));
  graph.AddControl(k(10, 2), k(9, 2), k(10, 1), k(11, 2), k(10, 3));
  graph.AddControl(k(11, 2), k(10, 2), k(11, 1), 0, 0);
  graph.AddControl(k(0, 3), 0, k(0, 2), k(1, 3), k(0, 4));
  graph.AddControl(k(1, 3), k(0, 3), k(1, 2), k(2, 3), k(1, 4));
  // Six keys share the space key below them, but space leads up to (4, 3) only, so going down and
  // up again may end in another column.
  for (int n = 2; n <= 7; ++n)
    graph.AddControl(k(n, 3), k(n - 1, 3), k(n, 2), k(n + 1, 3), space);
  graph.AddControl(k(8, 3), k(7, 3), k(8, 2), k(9, 3), language);
  graph.AddControl(k(9, 3), k(8, 3), k(9, 2), k(10, 3), language);
  graph.AddControl(k(10, 3), k(9, 3), k(10, 2), 0, language);
  graph.AddControl(k(0, 4), 0, k(0, 3), k(1, 4), 0);
  graph.AddControl(k(1, 4), k(0, 4), k(1, 3), space, 0);
  graph.AddControl(space, k(1, 4), k(4, 3), language, 0);
  graph.AddControl(language, space, k(9, 3), 0, 0);
}

// Shares out the area covered by both controls. GetWindowRect gives screen coordinates while
// MoveWindow expects those of the parent, hence the conversion.
void CVirtualKeyboard::ArrangeTextAndPreview()
{
  CRect field;
  CRect shown;
  textField.GetWindowRect(&field);
  preview.GetWindowRect(&shown);
  ScreenToClient(&field);
  ScreenToClient(&shown);
  CRect both;
  both.UnionRect(&field, &shown);
  if (fileMode) {
    // The right half takes the odd pixel: left 10 and width 201 give a middle of 110, a field of
    // 100 and a preview of 101.
    const int middle = both.left + both.Width() / 2;
    textField.MoveWindow(both.left, both.top, middle - both.left, both.Height());
    preview.MoveWindow(middle, both.top, both.right - middle, both.Height());
  } else {
    textField.MoveWindow(&both);
    preview.MoveWindow(0, 0, 0, 0);
  }
}

// The highlights must change before the preview is refreshed, because FormatPreview asks
// IsAutoNumbering, which reads them.
void CVirtualKeyboard::SelectNormalNaming()
{
  autoNumberingKey->SetHighlighted(FALSE);
  normalKey->SetHighlighted(TRUE);
  OnTextChanged();
}

// Focus on the normal key counts as normal naming even if the key is not highlighted.
bool CVirtualKeyboard::IsAutoNumbering() const
{
  return normalKey != nullptr && ::GetFocus() != normalKey->m_hWnd && !normalKey->IsHighlighted();
}

// Keeps the member text in step with the field; OnOK tests that copy and not the window.
void CVirtualKeyboard::OnTextChanged()
{
  textField.GetWindowText(text);
  if (fileMode)
    preview.SetWindowText(FormatPreview(text));
}

void CVirtualKeyboard::OnDeleteKey(NMHDR*, LRESULT* result)
{
  // Character 8 is backspace: the edit control removes the selection or, without one, the
  // character before the caret.
  textField.SendMessage(WM_CHAR, 8, 0);
  *result = 0;
}

void CVirtualKeyboard::OnCancelKey(NMHDR*, LRESULT* result)
{
  CDialog::OnCancel();
  *result = 0;
}

void CVirtualKeyboard::OnAcceptKey(NMHDR*, LRESULT* result)
{
  OnOK();
  *result = 0;
}

void CVirtualKeyboard::OnKeyClicked(UINT id)
{
  // Must come first, or the first letter of the language key's caption would be typed.
  if (id == IDC_VK_LANGUAGE) {
    ToggleLanguage();
    return;
  }
  // The character comes from the focused button and not from the id, so the clicked key must hold
  // the focus. An empty caption stands for a space.
  CWnd* focused = GetFocus();
  FATAL_ASSERT(focused);
  CString caption;
  focused->GetWindowText(caption);
  if (caption.IsEmpty())
    caption = u" ";
  textField.SendMessage(WM_CHAR, caption[0], 0);
  ::ShowCaret(textField.m_hWnd);
}

void CVirtualKeyboard::ToggleLanguage()
{
  localLayout = !localLayout;
  SetLayout(localLayout);
}

// Appends without looking for an extension already typed: "scan.txt" with "jpg" becomes
// "scan.txt.jpg". The extension must not be empty, which AddExtension asserts.
CString CVirtualKeyboard::BuildFileName(const CString& name, bool)
{
  return CWindowsPathUtils::AddExtension(name, fileNameParameters.extension);
}

CString CVirtualKeyboard::FormatPreview(const CString& name) { return BuildFileName(name, IsAutoNumbering()); }

// An empty text cannot be accepted; the dialog just stays open.
void CVirtualKeyboard::OnOK()
{
  if (!text.IsEmpty())
    EndDialog(IDOK);
}

BOOL CVirtualKeyboard::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

// Left and right inside the text field return FALSE, leaving them to the field for its caret. Up
// and down leave the field through the focus graph.
BOOL CVirtualKeyboard::OnArrowKey(ArrowDirection direction)
{
  const bool inText = ::GetFocus() == textField.m_hWnd;
  if (inText && (direction == ArrowLeft || direction == ArrowRight))
    return FALSE;
  switch (direction) {
  case ArrowLeft:
    focusGraph->MoveFocusLeft();
    break;
  case ArrowUp:
    focusGraph->MoveFocusUp();
    break;
  case ArrowRight:
    focusGraph->MoveFocusRight();
    break;
  case ArrowDown:
    focusGraph->MoveFocusDown();
    break;
  }
  return TRUE;
}

// Starts with the Latin layout. The result stays unset on cancel, so callers must check it before
// using the value.
OptionalString RunVirtualKeyboard(const CString& title, const CString& text, CWnd* parent)
{
  CVirtualKeyboard keyboard(0, title, text, parent);
  OptionalString result;
  if (keyboard.DoModal() == IDOK)
    result.Set(keyboard.GetText());
  return result;
}

// --- the form's text field ---

IMPLEMENT_DYNAMIC(CVirtualKeyboardEdit, CIndirectInputEdit)

BEGIN_MESSAGE_MAP(CVirtualKeyboardEdit, CIndirectInputEdit)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CVirtualKeyboardEdit::RequestInput()
{
  CString current;
  GetWindowText(current);
  const OptionalString typed = RunVirtualKeyboard(CString(), current, GetParent());
  // After a cancel the field keeps its old content.
  if (typed.present)
    SetWindowText(typed.value);
}

// A disabled field gets the dialog's face colour. The system owns this brush, so it must not be
// deleted.
HBRUSH CVirtualKeyboardEdit::CtlColor(CDC* pDC, UINT nCtlColor)
{
  if (!IsWindowEnabled())
    return ::GetSysColorBrush(COLOR_BTNFACE);
  return CIndirectInputEdit::CtlColor(pDC, nCtlColor);
}

void CVirtualKeyboardEdit::OnSetFocus(CWnd* pOldWnd)
{
  CIndirectInputEdit::OnSetFocus(pOldWnd);
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET, 0, 0);
}

void CVirtualKeyboardEdit::OnKillFocus(CWnd* pNewWnd)
{
  CIndirectInputEdit::OnKillFocus(pNewWnd);
  // Drops the selection and scrolls back, so a long text shows its beginning again.
  SetSel(0, 0);
  SendMessage(EM_SCROLLCARET, 0, 0);
}

/*
 * Settings page for file name templates and autosaving: two switches, a delimiter, a folder tree
 * and a question option. Load copies the configuration into the controls, at the start and
 * whenever the page gets the focus, and Apply copies them back. Autosaving depends on the template
 * switch, and the tree and the question box depend on autosaving, so the controls are enabled in
 * that order. Arrow keys follow a fixed table, except inside the tree, which keeps them until its
 * selection reaches an end.
 */
#include "appcore/AutoSaveParametersDialog.h"

#include "appcore/AutoSaveFolderQuestion.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/FileFolderNameDialog.h"
#include "appcore/OtherParametersResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FileSystem.h"
#include "devui/FontCreator.h"
#include "devui/MeasListDialog.h"
#include "devui/Message.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"
#include "devui/WindowsPathUtils.h"

namespace {
constexpr const char* kAssertSource = "AutoSaveParametersDialog";
// The focus frames: blue (0x00BBGGRR), three pixels wide.
constexpr COLORREF kFrameColour = 0xFF0000;
constexpr int kFrameWidth = 3;

// Up and Down outside the tree; 0 is the tree.
struct FocusMove {
  UINT from;
  UINT down;
  UINT up;
};
constexpr UINT kTree = IDC_AS_TREE;
// Each row gives the neighbours of one control. The tree has no row of its own, because TreeArrow
// decides when it is left.
constexpr FocusMove kFocusMoves[] = {
    {IDC_AS_TEMPLATE, IDC_AS_DELIMITER, kTree},
    {IDC_AS_DELIMITER, IDC_AS_EDIT_TEMPLATE, IDC_AS_TEMPLATE},
    {IDC_AS_EDIT_TEMPLATE, IDC_AS_AUTOSAVE, IDC_AS_DELIMITER},
    {IDC_AS_AUTOSAVE, IDC_AS_QUERY, IDC_AS_EDIT_TEMPLATE},
    {IDC_AS_QUERY, kTree, IDC_AS_AUTOSAVE},
};
}  // namespace

IMPLEMENT_DYNAMIC(CAutoSaveParametersDialog, COtherParametersDialogTabDialog)

BEGIN_MESSAGE_MAP(CAutoSaveParametersDialog, COtherParametersDialogTabDialog)
ON_WM_SETFOCUS()
ON_BN_CLICKED(IDC_AS_TEMPLATE, &CAutoSaveParametersDialog::OnTemplateClicked)
ON_BN_CLICKED(IDC_AS_AUTOSAVE, &CAutoSaveParametersDialog::OnAutoSaveClicked)
ON_BN_CLICKED(IDC_AS_EDIT_TEMPLATE, &CAutoSaveParametersDialog::OnEditTemplateClicked)
END_MESSAGE_MAP()

CAutoSaveParametersDialog::CAutoSaveParametersDialog(COtherParametersDialog* owner, CCEMorvikReflectConfig& config,
                                                     CCEMorvikReflectDoc& document, CFileSystem& fileSystem)
    : COtherParametersDialogTabDialog(IDD_AUTOSAVE_PAGE, owner, IDC_AS_TEMPLATE),
      config(config),
      document(document),
      fileSystem(fileSystem),
      dataFolder(fileSystem.GetDataDirectoryPath())
{
  for (CFocusFrameCheckbox* box : {&templateCheckbox, &autoSaveCheckbox, &queryCheckbox}) {
    box->frameColor = kFrameColour;
    box->frameWidth = kFrameWidth;
  }
  folderTree.SetFlashRootPath(fileSystem.GetFlashFolderPath());
  folderTree.SetRemovableRootPath(fileSystem.GetRemovableFolderPath());
}

void CAutoSaveParametersDialog::DoDataExchange(CDataExchange* pDX)
{
  COtherParametersDialogTabDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_AS_TEMPLATE, templateCheckbox);
  DDX_Control(pDX, IDC_AS_DELIMITER, delimiterCombo);
  DDX_Control(pDX, IDC_AS_AUTOSAVE, autoSaveCheckbox);
  DDX_Control(pDX, IDC_AS_QUERY, queryCheckbox);
  DDX_Control(pDX, IDC_AS_TREE, folderTree);
}

BOOL CAutoSaveParametersDialog::OnInitDialog()
{
  COtherParametersDialogTabDialog::OnInitDialog();
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  folderTree.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  delimiterCombo.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
  for (const CString& delimiter : CCEMorvikReflectConfig::GetTemplateDelimiters()) {
    CString sample;
    // Shows the delimiter between two words: an underscore is listed as "text_text".
    sample.Format(u"text%stext", static_cast<LPCTSTR>(delimiter));
    delimiterCombo.AddString(sample);
  }
  // The position in the list is the stored delimiter number, so the entries must stay in the order
  // of GetTemplateDelimiters.
  delimiterCombo.SetCurSel(static_cast<int>(config.GetTemplateDelimeterNum()));
  // Comes last, since it needs the controls attached and may already ask about a missing folder.
  Load();
  return TRUE;
}

void CAutoSaveParametersDialog::SetupTexts()
{
  const std::pair<UINT, UINT> texts[] = {
      {IDC_AS_AUTOSAVE, IDS_AS_AUTOSAVE},
      {IDC_AS_QUERY, IDS_AS_QUERY},
      {IDC_AS_TEMPLATE, IDS_AS_TEMPLATE},
      {IDC_AS_EDIT_TEMPLATE, IDS_AS_EDIT_TEMPLATE},
  };
  for (const auto& [control, text] : texts) {
    CWnd* window = GetDlgItem(static_cast<int>(control));
    FATAL_ASSERT(window);
    window->SetWindowText(LoadResourceString(text));
  }
}

// Changes made elsewhere (the template editor, the start-up question)
// show again each time the page gets the focus.
void CAutoSaveParametersDialog::OnSetFocus(CWnd* pOldWnd)
{
  COtherParametersDialogTabDialog::OnSetFocus(pOldWnd);
  Load();
}

// Brings the page in line with the configuration, and corrects the configuration where autosaving
// cannot work. Edits not yet applied are lost, as the check boxes are set anew.
void CAutoSaveParametersDialog::Load()
{
  CString folder = config.GetAutoSavingPath();
  if (folder.IsEmpty())
    folder = dataFolder;
  // Autosaving counts only together with the template names. If its folder is missing, the user is
  // asked, and a refusal makes it false.
  bool autoSaving = config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled();
  if (autoSaving && !CWindowsPathUtils::IsExistentDirectory(folder))
    autoSaving = OfferToCreateAutoSaveFolder(config, folder);
  if (autoSaving)
    folderTree.SelectNearestExistingPath(folder);
  // Writes the result back, so autosaving is also cleared in the configuration when the template
  // names are off.
  config.SetAutoSavingEnabled(autoSaving);
  templateCheckbox.SetCheck(config.GetTemplateNameEnabled() ? 1 : 0);
  autoSaveCheckbox.SetCheck(config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled() ? 1 : 0);
  queryCheckbox.SetCheck(config.GetQuerySave() ? 1 : 0);
  for (CFocusFrameCheckbox* box : {&templateCheckbox, &autoSaveCheckbox, &queryCheckbox})
    box->Invalidate(FALSE);
  UpdateControls();
}

// The autosave box must be enabled or disabled first, because UpdateAutoSaveControls looks at that
// state as well as at the check mark.
void CAutoSaveParametersDialog::UpdateControls()
{
  const BOOL templateOn = templateCheckbox.GetCheck() == 1;
  autoSaveCheckbox.EnableWindow(templateOn);
  GetDlgItem(IDC_AS_EDIT_TEMPLATE)->EnableWindow(templateOn);
  UpdateAutoSaveControls();
}

void CAutoSaveParametersDialog::UpdateAutoSaveControls()
{
  // A checked but disabled box counts as off, so switching the template off also disables the tree
  // and the question box while the check mark stays.
  const BOOL autoSaveOn = autoSaveCheckbox.GetCheck() == 1 && autoSaveCheckbox.IsWindowEnabled();
  folderTree.EnableWindow(autoSaveOn);
  queryCheckbox.EnableWindow(autoSaveOn);
}

// Stores the page in the configuration. If autosaving is wanted but no existing folder is
// selected, it shows a message and returns early; the template switch is stored by then, while
// autosaving, path, question option and delimiter keep their old values.
void CAutoSaveParametersDialog::Apply()
{
  const bool templateOn = templateCheckbox.GetCheck() == 1;
  config.SetTemplateNameEnabled(templateOn);
  const CString chosen = folderTree.GetSelectedPath();
  const bool badFolder = chosen.IsEmpty() || !CWindowsPathUtils::IsExistentDirectory(chosen);
  if (templateOn && autoSaveCheckbox.GetCheck() == 1 && badFolder) {
    // Remembered before the message takes the focus, and checked afterwards in case that window is
    // gone.
    CWnd* focus = CWnd::GetFocus();
    ShowMessageById(IDS_AS_BAD_PATH, focus);
    if (focus != nullptr && ::IsWindow(focus->GetSafeHwnd()))
      focus->SetFocus();
    return;
  }
  config.SetAutoSavingEnabled(autoSaveCheckbox.GetCheck() == 1);
  // With autosaving off, the earlier folder and question option stay stored and are there again
  // when it is switched back on.
  if (config.GetTemplateNameEnabled() && config.GetAutoSavingEnabled()) {
    config.SetAutoSavingPath(chosen);
    config.SetQuerySave(queryCheckbox.GetCheck() == 1);
  }
  // GetCurSel gives -1 when nothing is selected; the stored number is then kept.
  if (const int delimiter = delimiterCombo.GetCurSel(); delimiter >= 0)
    config.SetTemplateDelimeterNum(static_cast<uint32_t>(delimiter));
}

void CAutoSaveParametersDialog::OnTemplateClicked() { UpdateControls(); }

void CAutoSaveParametersDialog::OnAutoSaveClicked() { UpdateAutoSaveControls(); }

void CAutoSaveParametersDialog::OnEditTemplateClicked()
{
  // Must come before the editor. SetFocus below leads through OnSetFocus to Load, which would
  // otherwise replace unsaved edits on the page with the old configuration.
  Apply();
  RunTemplateSettings(this, document);
  SetFocus();
}

// Compares without regard to case and without a trailing separator, so both spellings of a root
// are recognised.
bool CAutoSaveParametersDialog::IsStorageRoot(const CString& path) const
{
  const CString bare = CWindowsPathUtils::RemoveTrailingSeparator(path);
  return bare.CompareNoCase(fileSystem.GetFlashFolderPath()) == 0 ||
         bare.CompareNoCase(fileSystem.GetRemovableFolderPath()) == 0;
}

// Works only while the tree has the focus and an existing folder is selected. Directly under the
// removable root no folder is made, whereas the flash root is allowed.
void CAutoSaveParametersDialog::CreateNewFolder()
{
  if (!IsTreeFocused())
    return;
  const CString selected = folderTree.GetSelectedPath();
  if (selected.IsEmpty() || !CWindowsPathUtils::IsExistentDirectory(selected))
    return;
  const CString removable = CWindowsPathUtils::RemoveTrailingSeparator(selected);
  if (removable.CompareNoCase(fileSystem.GetRemovableFolderPath()) == 0)
    return;
  folderTree.CreateNewFolder();
  folderTree.SetFocus();
}

bool CAutoSaveParametersDialog::IsTreeFocused() const { return ::GetFocus() == folderTree.GetSafeHwnd(); }

// TRUE means the key has been used up here, FALSE leaves it to the tree.
BOOL CAutoSaveParametersDialog::TreeArrow(ArrowDirection direction)
{
  if (direction == ArrowLeft || direction == ArrowRight)
    return FALSE;
  const HTREEITEM selected = folderTree.GetSelectedItem();
  // Walks to the end of the visible items, so last ends up as the bottom one: with A, B and C it
  // stops at C. In an empty tree last and the selection are both null, and the arrow leaves the
  // tree at once.
  HTREEITEM last = folderTree.GetFirstVisibleItem();
  for (HTREEITEM item = last; item != nullptr; item = folderTree.GetNextVisibleItem(item))
    last = item;
  // Up from the first item leads to the question box and Down from the last one to the autosave
  // box, which closes the circle with the table above.
  if (direction == ArrowUp && selected == folderTree.GetFirstVisibleItem()) {
    FocusControl(IDC_AS_QUERY);
    return TRUE;
  }
  if (direction == ArrowDown && selected == last) {
    FocusControl(IDC_AS_AUTOSAVE);
    return TRUE;
  }
  // The tree moves its selection.
  return FALSE;
}

BOOL CAutoSaveParametersDialog::OnArrowKey(ArrowDirection direction)
{
  if (IsTreeFocused())
    return TreeArrow(direction);
  // Left and Right are swallowed outside the tree, so they cannot change the focus or the
  // delimiter.
  if (direction == ArrowLeft || direction == ArrowRight)
    return TRUE;
  const UINT focused = FocusedControlId();
  for (const FocusMove& move : kFocusMoves) {
    if (move.from != focused)
      continue;
    const UINT target = direction == ArrowDown ? move.down : move.up;
    // Down from the question box with the tree off goes back to autosave.
    if (!FocusControl(target) && move.from == IDC_AS_QUERY && direction == ArrowDown)
      FocusControl(IDC_AS_AUTOSAVE);
    return TRUE;
  }
  // The focus is on a control without a row in the table, so the key is left to others.
  return FALSE;
}

// Opens a list at the top left corner of the combo box in place of its own drop-down. The
// selection changes only if an entry was chosen and its index is valid; colours and focus are
// restored either way.
void CAutoSaveParametersDialog::ChooseDelimiter()
{
  CRect combo;
  delimiterCombo.GetWindowRect(&combo);
  CMeasListDialog list(this, &delimiterCombo, combo.left, combo.top, delimiterCombo.GetCurSel());
  // Highlighted while the list belongs to it.
  const COLORREF background = delimiterCombo.GetBackgroundColor();
  const COLORREF text = delimiterCombo.GetTextColor();
  delimiterCombo.SetBackgroundColor(::GetSysColor(COLOR_HIGHLIGHT));
  delimiterCombo.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < delimiterCombo.GetCount())
    delimiterCombo.SetCurSel(list.chosen);
  delimiterCombo.SetBackgroundColor(background);
  delimiterCombo.SetTextColor(text);
  delimiterCombo.SetFocus();
}

// In the tree, Space marks the selected folder; anywhere else but on the delimiter it is passed
// on, so check boxes and buttons can react to it.
BOOL CAutoSaveParametersDialog::OnSpaceKey()
{
  if (IsTreeFocused()) {
    const CString selected = folderTree.GetSelectedPath();
    // A storage root cannot be marked, nor a folder that no longer exists. The key still counts as
    // handled then.
    if (!selected.IsEmpty() && CWindowsPathUtils::IsExistentDirectory(selected) && !IsStorageRoot(selected)) {
      // The old marks go first, so that only the newly chosen path is left marked.
      folderTree.ClearBoldPaths();
      folderTree.SelectNearestExistingPath(selected);
    }
    return TRUE;
  }
  if (FocusedControlId() == IDC_AS_DELIMITER) {
    ChooseDelimiter();
    return TRUE;
  }
  return FALSE;
}

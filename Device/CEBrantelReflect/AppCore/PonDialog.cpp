/*
 * Tab page that edits the PON mode flag and the splitter ratio. OnInitDialog copies the
 * application flag and the stored ratio into the controls, and only Apply copies them back. The
 * combo holds the entries of kRatios as decimal text, so Apply has to parse the chosen text into a
 * number again. Up and down switch the focus between the two controls, and space opens a separate
 * list for the combo.
 */
#include "appcore/PonDialog.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <string>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OtherParametersResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MeasListDialog.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "PonDialog";

// The whole text as a decimal integer, or nothing.
std::optional<int32_t> WholeDecimal(const CString& text)
{
  // Characters outside ASCII become '?', which no number contains, so they make the parse fail
  // instead of being cut to a misleading byte.
  std::string narrow;
  for (const char16_t c : std::u16string(text.GetString()))
    narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  int32_t value = 0;
  const char* end = narrow.data() + narrow.size();
  const auto [stop, error] = std::from_chars(narrow.data(), end, value);
  // The parse must use up the whole text: "16" gives 16, while "16x" stops at the x and gives
  // nothing, as does a value too large for 32 bits.
  if (error != std::errc() || stop != end || narrow.empty())
    return std::nullopt;
  return value;
}
}  // namespace

IMPLEMENT_DYNAMIC(CPonDialog, COtherParametersDialogTabDialog)

BEGIN_MESSAGE_MAP(CPonDialog, COtherParametersDialogTabDialog)
END_MESSAGE_MAP()

CPonDialog::CPonDialog(COtherParametersDialog* owner, CCEMorvikReflectConfig& config)
    : COtherParametersDialogTabDialog(IDD_PON_PAGE, owner, IDC_PON_ON), config(config)
{
  ponCheckbox.frameColor = RGB(0, 0, 255);
  ponCheckbox.frameWidth = 3;
}

void CPonDialog::DoDataExchange(CDataExchange* pDX)
{
  COtherParametersDialogTabDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PON_ON, ponCheckbox);
  DDX_Control(pDX, IDC_PON_SPLITTER, splitterCombo);
}

BOOL CPonDialog::OnInitDialog()
{
  // The text hook of the base sets the bold font: it is made first.
  FATAL_ASSERT(CreateCommonFont(boldFont, 12, 700));
  COtherParametersDialogTabDialog::OnInitDialog();
  splitterCombo.SetFont(&boldFont);
  for (const int ratio : kRatios) {
    CString text;
    text.Format(u"%d", ratio);
    splitterCombo.AddString(text);
  }
  ponCheckbox.SetCheck(IsAppPonMode() ? 1 : 0);
  const int32_t stored = config.GetSplitterType();
  // Starting from no selection means a stored ratio that is missing from kRatios leaves the combo
  // blank, and Apply then keeps the stored value.
  splitterCombo.SetCurSel(-1);
  for (size_t i = 0; i < std::size(kRatios); ++i)
    if (kRatios[i] == stored)
      splitterCombo.SetCurSel(static_cast<int>(i));
  return TRUE;
}

void CPonDialog::SetupTexts()
{
  ponCheckbox.SetFont(&boldFont);
  ponCheckbox.SetWindowText(LoadResourceString(IDS_PON_MEASUREMENT));
  CWnd* label = GetDlgItem(IDC_PON_SPLITTER_LABEL);
  FATAL_ASSERT(label);
  label->SetFont(&boldFont);
  label->SetWindowText(LoadResourceString(IDS_PON_SPLITTER));
}

void CPonDialog::Apply()
{
  SetApplicationPonMode(ponCheckbox.GetCheck() == 1);
  const int selected = splitterCombo.GetCurSel();
  // The PON flag is already set at this point; without a selection only the ratio stays as it was.
  if (selected < 0)
    return;
  CString text;
  splitterCombo.GetLBText(selected, text);
  if (const std::optional<int32_t> ratio = WholeDecimal(text))
    config.SetSplitterType(*ratio);
}

BOOL CPonDialog::OnArrowKey(ArrowDirection direction)
{
  // With just two controls, up and down both mean "go to the other one". FALSE reports the key as
  // not handled here.
  if (direction != ArrowUp && direction != ArrowDown)
    return FALSE;
  const UINT focused = FocusedControlId();
  if (focused == IDC_PON_ON)
    FocusControl(IDC_PON_SPLITTER);
  else if (focused == IDC_PON_SPLITTER)
    FocusControl(IDC_PON_ON);
  else
    return FALSE;
  return TRUE;
}

BOOL CPonDialog::OnSpaceKey()
{
  if (FocusedControlId() != IDC_PON_SPLITTER)
    return FALSE;
  CRect combo;
  splitterCombo.GetWindowRect(&combo);
  // The list opens at the lower left corner of the combo, in screen coordinates.
  CMeasListDialog list(this, &splitterCombo, combo.left, combo.bottom, splitterCombo.GetCurSel());
  // The index is checked against the combo's count before use, and leaving the list without
  // choosing keeps the old selection.
  if (list.DoModal() == CMeasListDialog::Chosen && list.chosen >= 0 && list.chosen < splitterCombo.GetCount())
    splitterCombo.SetCurSel(list.chosen);
  splitterCombo.SetFocus();
  return TRUE;
}

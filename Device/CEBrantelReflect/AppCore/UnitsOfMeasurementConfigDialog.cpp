#include "appcore/UnitsOfMeasurementConfigDialog.h"

#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MfcUtils.h"
#include "devui/StringUtils.h"

namespace {
constexpr const char* kAssertSource = "UnitsOfMeasurementConfigDialog";
// The caption's OK button of the instrument's system.
constexpr DWORD kCaptionOkButton = 0x80000000;
}  // namespace

IMPLEMENT_DYNAMIC(CUnitsOfMeasurementConfigDialog, CKeyboardControlledDialog)

CUnitsOfMeasurementConfigDialog::CUnitsOfMeasurementConfigDialog(int unitCode, CWnd* parent)
    : CKeyboardControlledDialog(IDD, parent), unitCode(unitCode)
{}

CUnitsOfMeasurementConfigDialog::~CUnitsOfMeasurementConfigDialog() = default;

void CUnitsOfMeasurementConfigDialog::DoDataExchange(CDataExchange* pDX)
{
  CKeyboardControlledDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_UNITS_LIST, list);
}

BOOL CUnitsOfMeasurementConfigDialog::OnInitDialog()
{
  CKeyboardControlledDialog::OnInitDialog();
  ModifyStyleEx(kCaptionOkButton, 0);
  FATAL_ASSERT(CreateCommonFont(font, 14, 400));
  ApplyFontToChildren(this, &font);
  // Filled feet first, then metres put in front of them.
  list.AddString(LoadResourceString(IDS_UNITS_FEET));
  list.InsertString(0, LoadResourceString(IDS_UNITS_METRES));
  SetWindowText(LoadResourceString(IDS_UNITS_CAPTION));
  SetDlgItemText(IDOK, u"OK (C)");
  list.SetFocus();
  // The entry of the unit handed in, so that leaving at once changes
  // nothing; another code opens without a selection, which OK keeps.
  if (unitCode == kMetresCode)
    list.SetCurSel(0);
  else if (unitCode == kFeetCode)
    list.SetCurSel(1);
  return FALSE;
}

void CUnitsOfMeasurementConfigDialog::OnOK()
{
  const int selected = list.GetCurSel();
  if (selected == 0)
    unitCode = kMetresCode;
  else if (selected == 1)
    unitCode = kFeetCode;
  EndDialog(IDOK);
}

BOOL CUnitsOfMeasurementConfigDialog::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

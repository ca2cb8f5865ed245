/*
 * Edits the template that builds file and folder names from eight movable parts and a fixed
 * wavelength row. partRow gives the row of each part and must stay a one-to-one mapping; labels,
 * edits and role boxes are kept in line with it. OnInitDialog creates the row controls, then
 * LoadParts fills them from the configuration. The spin control, arrow keys, presets and reset
 * rearrange the rows and finish with ApplyRoleRules, and SaveTemplate writes everything back.
 */
#include "appcore/FileFolderNameDialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "appcore/ApplicationMembers.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/CEMorvikReflectDoc.h"
#include "appcore/OtdrDevice.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKey.h"
#include "devui/StringUtils.h"
#include "devui/ToolkitResources.h"

namespace {
constexpr const char* kAssertSource = "FileFolderNameDialog";
}  // namespace

// --- the template editor ---

namespace {

struct PartSpec {
  UINT labelId;
  UINT editId;
  const char16_t* defaultText;
};

// Indexed by part number, so the order must follow the tp constants. The fibre part has no default
// text because it is filled from a counter.
constexpr PartSpec kParts[tpPartsNum] = {
    {IDS_FFN_JOB, 1409, u"j01"},
    {IDS_FFN_CABLE, 1002, u"c01"},
    {IDS_FFN_FIBRE, 1003, u""},
    {IDS_FFN_DESCRIPTION, 1410, u"meas"},
    {IDS_FFN_START_PLACE, 1411, u"place1"},
    {IDS_FFN_END_PLACE, 1412, u"place2"},
    {IDS_FFN_PULSE_WIDTH, 1180, u"300 ns"},
    {IDS_FFN_DEVICE_NUMBER, 1414, u"10001"},
};

// Indexed by row, not by part: the label windows stay where they are and only their texts change
// when parts move.
constexpr UINT kLabelIds[CFileFolderNameDialog::kRows] = {1403, 1134, 1135, 1404, 1405, 1406, 1173, 1408, 1407};
// The last row holds no part, so swaps, presets and role rules leave it alone.
constexpr int kWavelengthRow = 8;

// One cell of kPresets, which is indexed by preset minus one and then by part. In the first preset
// part 0 goes to row 2, while parts 4 and 5 take rows 0 and 1. A preset must name each part row
// once, or PartInRow finds nothing for the row left out.
struct PresetPlace {
  int row;
  int role;
};

// Rows and roles of the parts, by preset.
constexpr PresetPlace kPresets[3][tpPartsNum] = {
    {{2, 1}, {3, 1}, {5, 1}, {4, 1}, {0, 2}, {1, 2}, {6, 1}, {7, 1}},
    {{0, 2}, {4, 1}, {5, 1}, {1, 1}, {2, 1}, {3, 1}, {6, 1}, {7, 1}},
    {{2, 2}, {3, 1}, {4, 1}, {5, 1}, {0, 2}, {1, 2}, {6, 1}, {7, 1}},
};

// The fibre part is the one that is stored as a number.
bool IsTextPart(int part) { return part != tpFiberID; }

CRect ClientRectOf(CWnd& parent, CWnd& child)
{
  CRect rect;
  child.GetWindowRect(&rect);
  parent.ScreenToClient(&rect);
  return rect;
}

// Exchanges the states and leaves both windows in place. The focus is carried from a to b only, so
// a must be the box of the row being moved.
void SwapBoxes(CFocusFrameCheckbox& a, CFocusFrameCheckbox& b)
{
  std::swap(a.checkState, b.checkState);
  std::swap(a.readOnly, b.readOnly);
  if (::GetFocus() == a.m_hWnd)
    b.SetFocus();
  a.Invalidate(FALSE);
  b.Invalidate(FALSE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CFileFolderNameDialog, CReflectDialog)
ON_NOTIFY_REFLECT(IDB_KEY_SAVE, &CFileFolderNameDialog::OnSaveKey)
ON_NOTIFY_REFLECT(IDB_KEY_CANCEL, &CFileFolderNameDialog::OnCancelKey)
ON_NOTIFY_REFLECT(IDB_KEY_ENTER_NAME, &CFileFolderNameDialog::OnEnterNameKey)
ON_NOTIFY_REFLECT(IDB_KEY_RESET, &CFileFolderNameDialog::OnResetKey)
ON_NOTIFY_REFLECT(IDB_KEY_TEMPLATE1, &CFileFolderNameDialog::OnTemplate1Key)
ON_NOTIFY_REFLECT(IDB_KEY_TEMPLATE2, &CFileFolderNameDialog::OnTemplate2Key)
ON_NOTIFY_REFLECT(IDB_KEY_TEMPLATE3, &CFileFolderNameDialog::OnTemplate3Key)
ON_NOTIFY(UDN_DELTAPOS, IDC_FFN_SPIN, &CFileFolderNameDialog::OnRowSpin)
ON_BN_CLICKED(IDC_FFN_ROLE_BOX, &CFileFolderNameDialog::OnRoleBoxClicked)
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFileFolderNameDialog::CFileFolderNameDialog(CWnd* parent, CCEMorvikReflectDoc& document,
                                             CCEMorvikReflectConfig* config, bool settingsMode)
    : CReflectDialog(IDD_FILE_FOLDER_NAME, parent, document), config(config), settingsMode(settingsMode)
{}

CWnd& CFileFolderNameDialog::PartEdit(int part)
{
  switch (part) {
  case tpJobID:
    return jobEdit;
  case tpCableID:
    return cableEdit;
  case tpFiberID:
    return fibreEdit;
  case tpDescription:
    return descriptionEdit;
  case tpStartPlace:
    return startPlaceEdit;
  case tpEndPlace:
    return endPlaceEdit;
  case tpPulsewidth:
    return pulseWidthEdit;
  // Stands for the device number, and for any value without a case of its own.
  default:
    return deviceNumberEdit;
  }
}

void CFileFolderNameDialog::DoDataExchange(CDataExchange* pDX)
{
  CReflectDialog::DoDataExchange(pDX);
  for (int part = 0; part < tpPartsNum; ++part)
    DDX_Control(pDX, kParts[part].editId, PartEdit(part));
  DDX_Control(pDX, IDC_FFN_SPIN, rowSpin);
  for (int row = 0; row < kRows; ++row)
    DDX_Control(pDX, kLabelIds[row], labels[row]);
}

// All seven keys are created in either mode, but only the four returned belong to the current one.
// The settings mode has no save or cancel key.
MenuKeys CFileFolderNameDialog::CreateMenuKeys()
{
  saveKey = AddStandardMenuKey(IDB_KEY_SAVE, IDB_KEY_SAVE);
  resetKey = AddStandardMenuKey(IDB_KEY_RESET, IDB_KEY_RESET);
  enterNameKey = AddStandardMenuKey(IDB_KEY_ENTER_NAME, IDB_KEY_ENTER_NAME);
  cancelKey = AddStandardMenuKey(IDB_KEY_CANCEL, IDB_KEY_CANCEL);
  template1Key = AddStandardMenuKey(IDB_KEY_TEMPLATE1, IDB_KEY_TEMPLATE1);
  template2Key = AddStandardMenuKey(IDB_KEY_TEMPLATE2, IDB_KEY_TEMPLATE2);
  template3Key = AddStandardMenuKey(IDB_KEY_TEMPLATE3, IDB_KEY_TEMPLATE3);
  if (settingsMode)
    return {resetKey, template1Key, template2Key, template3Key};
  return {resetKey, enterNameKey, saveKey, cancelKey};
}

BOOL CFileFolderNameDialog::OnInitDialog()
{
  // Gives each part a valid row to begin with; LoadPart changes it only when the store has a
  // position for that part.
  for (int part = 0; part < tpPartsNum; ++part)
    partRow[part] = part;
  CReflectDialog::OnInitDialog();
  CreateCommonFont(rowFont, 14, 400);
  jobEdit.SetFocus();
  fibreEdit.SetPrompt(LoadResourceString(IDS_FFN_FIBRE_PROMPT));
  fibreEdit.SetLimits(0, 999);
  fibreEdit.SetPrecision(0);
  fibreEdit.SetFixedWidth(true);
  fibreEdit.SetDialogParent(this);
  // The order matters: the layouter moves the controls first, CreateRowControls then measures the
  // job edit to find the row positions, and LoadParts needs these to place the edits.
  GetLayouter().FitToScreen();
  CreateRowControls();
  LoadParts();
  SetupControls();
  MoveSpinBesideFocus();
  // Posted so that OnSetFocus puts the focus on the job edit once the set-up is over; FALSE below
  // keeps the dialog manager from choosing another control.
  PostMessage(WM_SETFOCUS);
  return FALSE;
}

void CFileFolderNameDialog::OnSetFocus(CWnd* pOldWnd)
{
  CReflectDialog::OnSetFocus(pOldWnd);
  jobEdit.SetFocus();
}

int CFileFolderNameDialog::RowTop(int row) const { return rowsTop + row * rowHeight; }

void CFileFolderNameDialog::CreateRowControls()
{
  CClientDC dc(this);
  CFont* oldFont = dc.SelectObject(&rowFont);
  const CString fileText = LoadResourceString(IDS_FFN_FILE);
  const CString folderText = LoadResourceString(IDS_FFN_FOLDER);
  const int fileWidth = dc.GetTextExtent(fileText).cx + 26;
  const int folderWidth = dc.GetTextExtent(folderText).cx + 26;
  dc.SelectObject(oldFont);
  // The rows start where the template's first row does, below the battery
  // bar (whose height the layouter may cap on a large screen), so that they
  // stay level with the labels.
  CRect bar;
  GetBatteryBarRect(bar);
  ScreenToClient(&bar);
  const CRect job = ClientRectOf(*this, jobEdit);
  rowsTop = std::max<int>(bar.bottom, job.top);
  rowHeight = job.Height();
  const int left = job.right;
  for (int row = 0; row < kRows; ++row) {
    const int top = RowTop(row);
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    // All role boxes share one command id, so the click handler cannot tell them apart and checks
    // every part row instead.
    fileBoxes[row].Create(fileText, style, CRect(left, top, left + fileWidth, top + rowHeight), this, IDC_FFN_ROLE_BOX);
    folderBoxes[row].Create(folderText, style,
                            CRect(left + fileWidth, top, left + fileWidth + folderWidth, top + rowHeight), this,
                            IDC_FFN_ROLE_BOX);
    fileBoxes[row].SetFont(&rowFont);
    folderBoxes[row].SetFont(&rowFont);
  }
  // The wavelength always belongs to the file name: its box is ticked and both are disabled.
  fileBoxes[kWavelengthRow].SetCheck(1);
  fileBoxes[kWavelengthRow].EnableWindow(FALSE);
  folderBoxes[kWavelengthRow].EnableWindow(FALSE);
  const CRect spin = ClientRectOf(*this, rowSpin);
  rowSpin.MoveWindow(left + fileWidth + folderWidth, spin.top, spin.Width(), spin.Height());
}

void CFileFolderNameDialog::LoadPart(int part, const CString& defaultText)
{
  const TemplatePart stored = config->GetTemplatePart(part);
  // Without stored properties the part stays in its initial row. A position out of range is
  // accepted here and caught by the check in LoadParts.
  if (stored.properties) {
    partRow[part] = stored.properties->position;
    SetRowRole(partRow[part], stored.properties->state);
  }
  MoveEditToRow(part);
  if (part == tpFiberID) {
    fibreEdit.SetValue(config->GetFiberCounter());
    return;
  }
  const auto value = config->GetStore().QueryString(CCEMorvikReflectConfig::GetTemplatePartValueName(part));
  // The default stands in only for a value that is missing; a stored empty text stays empty.
  PartEdit(part).SetWindowText(value ? *value : defaultText);
}

void CFileFolderNameDialog::LoadParts()
{
  for (int part = 0; part < tpPartsNum; ++part)
    LoadPart(part, CString(kParts[part].defaultText));
  // Rows that do not give every part its own row (a damaged store) start
  // over from the initial order.
  std::array<bool, kPartRows> taken{};
  // If two parts claim row 0, the second finds it taken, and all parts return to their initial
  // rows with their roles cleared. PartInRow would otherwise find no part for some row.
  bool valid = true;
  for (int part = 0; part < tpPartsNum; ++part) {
    const int row = partRow[part];
    if (row < 0 || row >= kPartRows || taken[row])
      valid = false;
    else
      taken[row] = true;
  }
  if (!valid) {
    for (int part = 0; part < tpPartsNum; ++part) {
      partRow[part] = part;
      SetRowRole(part, kRoleNotUsed);
    }
    MoveEditsToRows();
  }
  // Runs after the loading, so current values replace the stored pulse width and device number
  // texts.
  FillSampleValues();
  CWnd* wavelength = GetDlgItem(IDC_FFN_WAVELENGTH);
  const CRect edit = ClientRectOf(*this, *wavelength);
  wavelength->MoveWindow(edit.left, RowTop(kWavelengthRow), edit.Width(), rowHeight);
  OnRoleBoxClicked();
}

void CFileFolderNameDialog::FillSampleValues()
{
  OtdrDevice* device = GetAppOtdrDevice();
  // The settings mode shows the device's pulse width and keeps the loaded text when there is no
  // device. Otherwise the active reference supplies it, with "300 ns" when there is no data.
  if (settingsMode) {
    if (device != nullptr)
      pulseWidthEdit.SetWindowText(device->GetPulseWidthText());
  } else {
    const CRefList& refs = Document().refsList;
    CString text(u"300 ns");
    if (refs.GetRefCount() > 0 && refs.GetActiveRef().Data)
      text.Format(u"%d", static_cast<int>(refs.GetActiveRef().Data->GetPulseWidthAtTime(0)));
    pulseWidthEdit.SetWindowText(text);
  }
  CString number;
  OtdrDevice::GetServiceTextTail(device, number);
  deviceNumberEdit.SetWindowText(number);
}

void CFileFolderNameDialog::SetupControls()
{
  const bool fontReady = rowFont.GetSafeHandle() != nullptr;
  for (CStatic& label : labels)
    if (fontReady)
      label.SetFont(&rowFont);
  SetDlgItemText(IDC_FFN_WAVELENGTH, u"1550nm");
  ReloadLabels();
  // The first value is the upper limit and the second the lower one, so positions run from 0 to 7.
  rowSpin.SendMessage(UDM_SETRANGE, 0, MAKELPARAM(7, 0));
  SetSpinRow(partRow[tpJobID]);
}

void CFileFolderNameDialog::ReloadLabels()
{
  for (int part = 0; part < tpPartsNum; ++part) {
    const int row = partRow[part];
    if (row >= 0 && row < kPartRows)
      labels[row].SetWindowText(LoadResourceString(kParts[part].labelId));
  }
  labels[kWavelengthRow].SetWindowText(LoadResourceString(IDS_FFN_WAVELENGTH));
}

int CFileFolderNameDialog::GetRowRole(int row) const
{
  // The file box is asked first, so it wins if both are ticked.
  if (fileBoxes[row].GetCheck() == 1)
    return kRoleFile;
  if (folderBoxes[row].GetCheck() == 1)
    return kRoleFolder;
  return kRoleNotUsed;
}

void CFileFolderNameDialog::SetRowRole(int row, int role)
{
  // Keeps a damaged stored position, and the wavelength row, from being changed.
  if (row < 0 || row >= kPartRows)
    return;
  fileBoxes[row].SetCheck(role == kRoleFile ? 1 : 0);
  folderBoxes[row].SetCheck(role == kRoleFolder ? 1 : 0);
  // The boxes are repainted only if their windows exist.
  if (fileBoxes[row].m_hWnd != nullptr) {
    fileBoxes[row].Invalidate(FALSE);
    folderBoxes[row].Invalidate(FALSE);
  }
}

// The reverse of partRow, found by search. A result of -1 means that the mapping is broken, which
// callers treat as fatal.
int CFileFolderNameDialog::PartInRow(int row) const
{
  for (int part = 0; part < tpPartsNum; ++part)
    if (partRow[part] == row)
      return part;
  return -1;
}

void CFileFolderNameDialog::MoveEditToRow(int part)
{
  CWnd& edit = PartEdit(part);
  // Does nothing until CreateRowControls has set the row height. Afterwards only the vertical
  // place and the height change; the left edge and width are kept.
  if (edit.m_hWnd == nullptr || rowHeight == 0)
    return;
  const CRect rect = ClientRectOf(*this, edit);
  edit.MoveWindow(rect.left, RowTop(partRow[part]), rect.Width(), rowHeight);
}

void CFileFolderNameDialog::MoveEditsToRows()
{
  for (int part = 0; part < tpPartsNum; ++part)
    MoveEditToRow(part);
}

void CFileFolderNameDialog::OnRoleBoxClicked()
{
  MoveSpinBesideFocus();
  ApplyRoleRules();
}

// Walks the rows from top to bottom so that folder parts come before file parts. Once a file row
// has been seen, a later folder row becomes a file row: folder, file, folder turns into folder,
// file, file. Rows with neither box ticked stay unused and do not affect the rest.
void CFileFolderNameDialog::ApplyRoleRules()
{
  bool fileRowSeen = false;
  for (int row = 0; row < kPartRows; ++row) {
    const int part = PartInRow(row);
    FATAL_ASSERT_TEXT(part >= 0, "iD");
    CFocusFrameCheckbox& file = fileBoxes[row];
    CFocusFrameCheckbox& folder = folderBoxes[row];
    // The fibre part always goes into the file name, so both of its boxes are locked.
    if (part == tpFiberID) {
      file.SetCheck(1);
      folder.SetCheck(0);
      file.readOnly = true;
      folder.readOnly = true;
    } else if (part == tpPulsewidth || part == tpDeviceNum) {
      file.readOnly = false;
      folder.readOnly = true;
      // Never a folder part, whatever the store says.
      if (folder.GetCheck() == 1) {
        folder.SetCheck(0);
        file.SetCheck(1);
      }
    } else {
      file.readOnly = false;
      folder.readOnly = false;
    }
    // A click can leave both boxes of a row ticked, and the focus then tells which was clicked
    // last. The folder box wins only if it has the focus and no file row lies above.
    if (file.GetCheck() == 1 && folder.GetCheck() == 1) {
      if (::GetFocus() == folder.m_hWnd && !fileRowSeen)
        file.SetCheck(0);
      else
        folder.SetCheck(0);
    }
    if (file.GetCheck() == 1)
      fileRowSeen = true;
    if (folder.GetCheck() == 1 && fileRowSeen) {
      file.SetCheck(1);
      folder.SetCheck(0);
    }
    file.Invalidate(FALSE);
    folder.Invalidate(FALSE);
  }
}

// Moves the content of row1 to row2 and the other way round; row2 is the destination, so the focus
// of a role box and the spin control follow there. Labels and boxes swap contents, while the edits
// themselves are moved.
void CFileFolderNameDialog::SwapRows(int row1, int row2)
{
  const int part1 = PartInRow(row1);
  const int part2 = PartInRow(row2);
  FATAL_ASSERT_TEXT(part1 >= 0, "iD");
  FATAL_ASSERT_TEXT(part2 >= 0, "iD1");
  CString text1;
  CString text2;
  labels[row1].GetWindowText(text1);
  labels[row2].GetWindowText(text2);
  labels[row1].SetWindowText(text2);
  labels[row2].SetWindowText(text1);
  SwapBoxes(fileBoxes[row1], fileBoxes[row2]);
  SwapBoxes(folderBoxes[row1], folderBoxes[row2]);
  // The parts were looked up before this swap, and the edits move after it, because MoveEditToRow
  // reads the new rows.
  std::swap(partRow[part1], partRow[part2]);
  MoveEditToRow(part1);
  MoveEditToRow(part2);
  SetSpinRow(row2);
  const CRect spin = ClientRectOf(*this, rowSpin);
  rowSpin.MoveWindow(spin.left, RowTop(row2), spin.Width(), spin.Height());
}

int CFileFolderNameDialog::SpinRow() const
{
  // The position runs against the rows, 7 for row 0 and 0 for row 7, so that stepping up goes
  // towards the top row. SetSpinRow does the reverse sum and must change together with this.
  return 7 - LOWORD(const_cast<CFocusFrameSpinBtn&>(rowSpin).SendMessage(UDM_GETPOS, 0, 0));
}

void CFileFolderNameDialog::SetSpinRow(int row) { rowSpin.SendMessage(UDM_SETPOS, 0, MAKELPARAM(7 - row, 0)); }

void CFileFolderNameDialog::MoveSpinBesideFocus()
{
  CWnd* focus = GetFocus();
  // The spin control stays where it is when it has the focus itself or when the focus is not on a
  // direct child of this dialog.
  if (focus == nullptr || focus == &rowSpin || focus->GetParent() != this)
    return;
  const CRect target = ClientRectOf(*this, *focus);
  const CRect spin = ClientRectOf(*this, rowSpin);
  rowSpin.MoveWindow(spin.left, target.top, spin.Width(), spin.Height());
}

void CFileFolderNameDialog::OnRowSpin(NMHDR* header, LRESULT* result)
{
  const auto* updown = reinterpret_cast<const NMUPDOWN*>(header);
  const int row = SpinRow();
  // A falling position means a move down: from row 2 a delta of -1 swaps with row 3, and a delta
  // of 1 with row 1. At the first and last part rows the outward step does nothing.
  if (updown->iDelta <= 0) {
    if (row < kPartRows - 1)
      SwapRows(row, row + 1);
  } else if (row > 0) {
    SwapRows(row, row - 1);
  }
  ApplyRoleRules();
  // The position follows the row, not the control's own step.
  *result = 1;
}

int CFileFolderNameDialog::FocusedEditRow() const
{
  const HWND focus = ::GetFocus();
  // The const_cast is needed because PartEdit is not const; the edits are only compared here.
  for (int part = 0; part < tpPartsNum; ++part)
    if (const_cast<CFileFolderNameDialog*>(this)->PartEdit(part).m_hWnd == focus)
      return partRow[part];
  return -1;
}

int CFileFolderNameDialog::FocusedBoxRow(bool folder) const
{
  const HWND focus = ::GetFocus();
  const auto& boxes = folder ? folderBoxes : fileBoxes;
  for (int row = 0; row < kRows; ++row)
    if (boxes[row].m_hWnd == focus)
      return row;
  return -1;
}

void CFileFolderNameDialog::FocusEditOfRow(int row)
{
  const int part = PartInRow(row);
  FATAL_ASSERT_TEXT(part >= 0, "iD");
  PartEdit(part).SetFocus();
}

// Left and right walk through edit, file box, folder box and spin control. Up and down stay in the
// same column and stop at the first and last part rows.
BOOL CFileFolderNameDialog::OnArrowKey(ArrowDirection direction)
{
  const bool vertical = direction == ArrowUp || direction == ArrowDown;
  int newRow = -1;
  if (::GetFocus() == rowSpin.m_hWnd) {
    const int row = SpinRow();
    if (direction == ArrowLeft) {
      folderBoxes[row].SetFocus();
    } else if (direction == ArrowRight) {
      fileBoxes[0].SetFocus();
    } else {
      // On the spin control the vertical keys move the row itself, not the focus.
      const int other = direction == ArrowUp ? row - 1 : row + 1;
      if (other >= 0 && other < kPartRows)
        SwapRows(row, other);
      ApplyRoleRules();
    }
    return TRUE;
  }
  if (const int row = FocusedEditRow(); row >= 0) {
    // The edit column steps from the spin control's row, so that position must be kept in step
    // with the focus.
    const int current = SpinRow();
    if (direction == ArrowRight) {
      fileBoxes[row].SetFocus();
    } else if (vertical) {
      newRow = direction == ArrowUp ? std::max(current - 1, 0) : std::min(current + 1, kPartRows - 1);
      FocusEditOfRow(newRow);
    }
  } else if (const int fileRow = FocusedBoxRow(false); fileRow >= 0) {
    if (direction == ArrowLeft) {
      FocusEditOfRow(fileRow);
    } else if (direction == ArrowRight) {
      folderBoxes[fileRow].SetFocus();
    } else {
      newRow = direction == ArrowUp ? std::max(fileRow - 1, 0) : std::min(fileRow + 1, kPartRows - 1);
      fileBoxes[newRow].SetFocus();
    }
  } else if (const int folderRow = FocusedBoxRow(true); folderRow >= 0) {
    if (direction == ArrowLeft) {
      fileBoxes[folderRow].SetFocus();
    } else if (direction == ArrowRight) {
      rowSpin.SetFocus();
    } else {
      newRow = direction == ArrowUp ? std::max(folderRow - 1, 0) : std::min(folderRow + 1, kPartRows - 1);
      folderBoxes[newRow].SetFocus();
    }
  }
  // newRow is still -1 after a sideways move, so the spin control is moved only when the row may
  // have changed.
  if (newRow >= 0) {
    SetSpinRow(newRow);
    MoveSpinBesideFocus();
  }
  return TRUE;
}

BOOL CFileFolderNameDialog::PreTranslateMessage(MSG* pMsg)
{
  // Looks at the mouse before the controls do and makes the touched row the current one. At the
  // press a box does not have the focus yet; the release finds it there, so both messages are
  // handled.
  if (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP) {
    bool moved = false;
    for (int row = 0; row < kPartRows; ++row) {
      if (pMsg->hwnd == fileBoxes[row].m_hWnd || pMsg->hwnd == folderBoxes[row].m_hWnd) {
        SetSpinRow(row);
        moved = true;
      } else if (pMsg->hwnd == labels[row].m_hWnd) {
        // A label takes no input of its own, so a tap on it goes to the edit of its row.
        FocusEditOfRow(row);
        SetSpinRow(row);
        moved = true;
      }
    }
    if (moved)
      MoveSpinBesideFocus();
  }
  return CReflectDialog::PreTranslateMessage(pMsg);
}

void CFileFolderNameDialog::ApplyPreset(int preset)
{
  // Presets are numbered from 1, while the table starts at 0.
  FATAL_ASSERT(preset >= 1 && preset <= 3);
  for (int row = 0; row < kPartRows; ++row)
    SetRowRole(row, kRoleNotUsed);
  for (int part = 0; part < tpPartsNum; ++part) {
    partRow[part] = kPresets[preset - 1][part].row;
    SetRowRole(partRow[part], kPresets[preset - 1][part].role);
  }
  MoveEditsToRows();
  // Only empty texts get their defaults; whatever was typed is kept. The fibre number, in
  // contrast, is set back to 0.
  for (int part : {tpJobID, tpCableID, tpDescription, tpStartPlace, tpEndPlace}) {
    CString text;
    PartEdit(part).GetWindowText(text);
    if (text.IsEmpty())
      PartEdit(part).SetWindowText(kParts[part].defaultText);
  }
  fibreEdit.SetValue(0);
  ReloadLabels();
  jobEdit.SetFocus();
  SetSpinRow(partRow[tpJobID]);
  // Comes last, because the role rules read the new rows and roles and the spin control follows
  // the focus just set.
  OnRoleBoxClicked();
}

// Restores the initial order and clears the roles, but leaves the texts as they are.
void CFileFolderNameDialog::ResetTemplate()
{
  for (int part = 0; part < tpPartsNum; ++part) {
    partRow[part] = part;
    SetRowRole(part, kRoleNotUsed);
  }
  ReloadLabels();
  MoveEditsToRows();
  jobEdit.SetFocus();
  SetSpinRow(partRow[tpJobID]);
  OnRoleBoxClicked();
}

void CFileFolderNameDialog::SaveTemplate()
{
  for (int part = 0; part < tpPartsNum; ++part) {
    // The role belongs to a row on the screen but is stored with the part, so it is read from the
    // row the part is in now.
    const TemplatePartProperties properties{partRow[part], GetRowRole(partRow[part])};
    CString text;
    PartEdit(part).GetWindowText(text);
    if (IsTextPart(part)) {
      config->SetTemplatePartText(part, text);
    } else {
      // A text that does not start with a number is stored as 0, while "007" is stored as 7.
      int number = 0;
      const auto narrow = CStringToStdString(text);
      if (!narrow || std::sscanf(narrow->c_str(), "%d", &number) != 1)
        number = 0;
      config->SetFiberCounter(number);
    }
    config->SetTemplatePartProperties(part, properties);
  }
}

void CFileFolderNameDialog::OnOK()
{
  SaveTemplate();
  EndDialog(IDOK);
}

// Escape accepts the template; the cancel key is the way to leave without saving.
BOOL CFileFolderNameDialog::OnEscapeKey()
{
  SaveTemplate();
  OnOK();
  return TRUE;
}

void CFileFolderNameDialog::OnSaveKey(NMHDR*, LRESULT* result)
{
  OnOK();
  *result = 0;
}

void CFileFolderNameDialog::OnCancelKey(NMHDR*, LRESULT* result)
{
  OnCancel();
  *result = 0;
}

void CFileFolderNameDialog::OnEnterNameKey(NMHDR*, LRESULT* result)
{
  OnOK();
  // EndDialog only marks the dialog for closing, so the member can still be set here for the
  // caller to read after DoModal.
  enterName = true;
  *result = 0;
}

void CFileFolderNameDialog::OnResetKey(NMHDR*, LRESULT* result)
{
  ResetTemplate();
  *result = 0;
}

void CFileFolderNameDialog::OnTemplate1Key(NMHDR*, LRESULT* result)
{
  ApplyPreset(1);
  *result = 0;
}

void CFileFolderNameDialog::OnTemplate2Key(NMHDR*, LRESULT* result)
{
  ApplyPreset(2);
  *result = 0;
}

void CFileFolderNameDialog::OnTemplate3Key(NMHDR*, LRESULT* result)
{
  ApplyPreset(3);
  *result = 0;
}

void RunTemplateSettings(CWnd* parent, CCEMorvikReflectDoc& document)
{
  // The last argument selects the settings mode. The result of DoModal is not needed, because the
  // dialog writes to the configuration itself.
  CFileFolderNameDialog dialog(parent, document, &GetAppConfiguration(), true);
  dialog.DoModal();
}

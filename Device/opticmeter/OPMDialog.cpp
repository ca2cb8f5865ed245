/*
 * Shows the readings of an optical power meter and runs the menus for wavelength, zero
 * calibration, reference level and light source. OnInitDialog registers the window as a receiver
 * and starts the meter; a reading then arrives as a message, and OnMeterReading turns it into
 * texts that are kept in members and written to the controls. Meter and light source are passed in
 * and either may be null. Two key combinations lead to manual calibration and a service menu.
 * Closing the dialog goes through StopDevices, which stops the meter, saves its settings and
 * switches the lasers off.
 */
#include "OPMDialog.h"

#include <cmath>

#include "OPMMeter.h"
#include "OpmMainMenuDialog.h"
#include "OpticmeterApp.h"
#include "OpticmeterContext.h"
#include "OpticmeterDeviceManager.h"
#include "OpticmeterResources.h"
#include "PowerReadingFormat.h"
#include "appcore/LightSource.h"
#include "appcore/OpmIniFile.h"
#include "devui/AppConfig.h"
#include "devui/ChangeValueDialog.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/MenuKeyFactory.h"
#include "devui/Message.h"
#include "devui/ProcessingDialog.h"
#include "devui/StringUtils.h"
#include "devui/SubmenuDialog.h"

namespace {

constexpr const char* kAssertSource = "OPMDialog.cpp";
constexpr const char16_t* kReferenceLevelValue = u"Opticmeter_ReferenceLevel";
constexpr UINT kLaserItemBase = 1000;
// Lies just below kLaserItemBase, so it cannot be mistaken for a laser, whose id is 1000 plus its
// index.
constexpr UINT kLasersOffItem = 999;
constexpr UINT kWavelengthItemBase = 2000;
constexpr UINT kReferenceItemBase = 3000;
constexpr UINT kServiceItemBase = 0;
constexpr const char16_t* kLaserNotConfirmed = u"The light source did not confirm the command.\nAll lasers are off.";

CString WavelengthText(int nm) { return FormatString(u"%d nm", nm); }

}  // namespace

BEGIN_MESSAGE_MAP(COPMDialog, CPMDialog)
ON_WM_DESTROY()
ON_MESSAGE(QdOPMMeter::kReadingMessage, &COPMDialog::OnMeterReading)
ON_NOTIFY_REFLECT(COPMDialog::kWavelengthCommand, &COPMDialog::OnWavelengthKey)
ON_NOTIFY_REFLECT(COPMDialog::kCalibrationCommand, &COPMDialog::OnCalibrationKey)
ON_NOTIFY_REFLECT(COPMDialog::kReferenceCommand, &COPMDialog::OnReferenceKey)
ON_NOTIFY_REFLECT(COPMDialog::kLightSourceCommand, &COPMDialog::OnLightSourceKey)
END_MESSAGE_MAP()

COPMDialog::COPMDialog(QdOPMMeter* opmMeter, LightSource* lightSource, CWnd* parent)
    : CPMDialog(IDD_OPM, parent), opmMeter(opmMeter), lightSource(lightSource)
{
  // The two combinations differ in their last key alone. OnKeyDownPreview feeds both of them.
  calibrationCombination.SetCombination({VK_HOME, VK_RETURN, VK_F3});
  serviceCombination.SetCombination({VK_HOME, VK_RETURN, VK_F4});
}

COPMDialog::~COPMDialog()
{
  meterSubscription.Clear();
  wavelengthKey = calibrationKey = referenceKey = lightSourceKey = nullptr;
}

void COPMDialog::DoDataExchange(CDataExchange* pDX)
{
  CPMDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OPM_RELATIVE, relativeStatic);
  DDX_Control(pDX, IDC_OPM_DBM, dbmStatic);
  DDX_Control(pDX, IDC_OPM_WATTS, wattsStatic);
}

void COPMDialog::SetupControls()
{
  SetDlgItemText(IDC_OPM_RELATIVE_LABEL, LoadResourceString(IDS_OPM_RELATIVE_LABEL));
  SetDlgItemText(IDC_OPM_REFERENCE_LABEL, LoadResourceString(IDS_OPM_REFERENCE_LABEL));
}

BOOL COPMDialog::OnInitDialog()
{
  // The base call comes first because it runs the data exchange that binds the value controls
  // coloured below.
  CPMDialog::OnInitDialog();
  // A control does not own the font it is given, so the fonts are members and live as long as the
  // dialog.
  CreateTahomaFont(largeFont, 28, 700);
  CreateTahomaFont(mediumFont, 24, 700);
  CreateCommonFont(smallFont, 16, 700);
  for (UINT id : {IDC_OPM_DBM, IDC_OPM_WATTS, IDC_OPM_RELATIVE, IDC_OPM_NO_METER, IDC_OPM_LASER_ON})
    GetDlgItem(id)->SetFont(&largeFont);
  for (UINT id : {IDC_OPM_WAVELENGTH, IDC_OPM_REFERENCE})
    GetDlgItem(id)->SetFont(&mediumFont);
  for (UINT id : {IDC_OPM_RELATIVE_LABEL, IDC_OPM_REFERENCE_LABEL})
    GetDlgItem(id)->SetFont(&smallFont);
  dbmStatic.SetTextColor(RGB(255, 0, 0));
  wattsStatic.SetTextColor(RGB(0, 0, 255));
  if (laserSign.LoadBitmap(IDB_OPM_LASER_SIGN))
    static_cast<CStatic*>(GetDlgItem(IDC_OPM_LASER_SIGN))->SetBitmap(static_cast<HBITMAP>(laserSign.GetSafeHandle()));
  SetDlgItemText(IDC_OPM_NO_METER, u"");
  SetDlgItemText(IDC_OPM_LASER_ON, u"");
  SetupControls();
  if (opmMeter != nullptr) {
    // The window is registered before Start, so the first reading already finds its receiver.
    meterSubscription.Add(opmMeter->GetReceivers().AddReceiver(m_hWnd));
    wavelengthText = WavelengthText(opmMeter->GetWaveLength(opmMeter->GetActiveWaveLengthIndex()));
    WriteTexts();
    opmMeter->Start();
  } else {
    ShowNoMeterMessage();
  }
  // Uses the key pointers without a null check, so CreateMenuKeys must have run by now.
  EnableMenuKeys();
  GetLayouter().FitToScreen();
  return TRUE;
}

MenuKeys COPMDialog::CreateMenuKeys()
{
  wavelengthKey = AddStandardMenuKey(kWavelengthCommand, IDB_OPM_KEY_WAVELENGTH);
  calibrationKey = AddStandardMenuKey(kCalibrationCommand, IDB_OPM_KEY_CALIBRATION);
  referenceKey = AddStandardMenuKey(kReferenceCommand, IDB_OPM_KEY_REFERENCE);
  lightSourceKey = AddStandardMenuKey(kLightSourceCommand, IDB_OPM_KEY_LIGHT_SOURCE);
  // The handlers find their own key by its position in this list: 0 for wavelength, 2 for
  // reference, 3 for light source. A change of order has to be made there too.
  return {wavelengthKey, calibrationKey, referenceKey, lightSourceKey};
}

// A light source without lasers counts as none. This keeps the key disabled, whose handler asserts
// instead of returning when the pointer is null.
bool COPMDialog::HasLightSource() const { return lightSource != nullptr && lightSource->GetLasersNum() > 0; }

void COPMDialog::EnableMenuKeys()
{
  const bool meter = opmMeter != nullptr;
  wavelengthKey->EnableWindow(meter);
  calibrationKey->EnableWindow(meter);
  referenceKey->EnableWindow(meter);
  lightSourceKey->EnableWindow(HasLightSource());
}

void COPMDialog::ShowControl(UINT id, bool show)
{
  if (CWnd* control = GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void COPMDialog::ShowNoMeterMessage()
{
  for (UINT id : {IDC_OPM_WAVELENGTH, IDC_OPM_DBM, IDC_OPM_WATTS})
    ShowControl(id, false);
  SetDlgItemText(IDC_OPM_NO_METER, LoadResourceString(IDS_OPM_NO_METER));
  ShowControl(IDC_OPM_NO_METER, true);
}

// Rewrites the five texts from the members, so a change to one of them needs no separate update of
// its control.
void COPMDialog::WriteTexts()
{
  SetDlgItemText(IDC_OPM_REFERENCE, referenceText);
  SetDlgItemText(IDC_OPM_RELATIVE, relativeText);
  SetDlgItemText(IDC_OPM_DBM, dbmText);
  SetDlgItemText(IDC_OPM_WATTS, wattsText);
  SetDlgItemText(IDC_OPM_WAVELENGTH, wavelengthText);
}

LRESULT COPMDialog::OnMeterReading(WPARAM wParam, LPARAM)
{
  const QdOPMMeter* meter = reinterpret_cast<const QdOPMMeter*>(wParam);
  // The pointer from the message is compared with the dialog's own meter before it is used, so a
  // reading from any other sender is dropped.
  if (meter == nullptr || meter != opmMeter)
    return 0;
  const double dBm = meter->GetPower();
  // 0 dBm is 1 mW, or 1,000,000 nW; -30 dBm is 1000 nW.
  const float nW = DbmToNanowatts(static_cast<float>(dBm));
  UpdatePowerDisplay(nW, dBm);
  UpdateReferenceDisplay(dBm);
  return 0;
}

void COPMDialog::UpdatePowerDisplay(float nW, double dBm)
{
  wattsText = FormatWattsText(nW);
  SetDlgItemText(IDC_OPM_WATTS, wattsText);
  dbmText = FormatDbmText(dBm);
  SetDlgItemText(IDC_OPM_DBM, dbmText);
}

// Runs with each accepted reading, so a reference level switched on or off in the menu shows with
// the next one. The level belongs to the active wavelength.
void COPMDialog::UpdateReferenceDisplay(double dBm)
{
  const bool on = IsReferenceLevelOn();
  for (UINT id : {IDC_OPM_REFERENCE_LABEL, IDC_OPM_RELATIVE_LABEL, IDC_OPM_REFERENCE, IDC_OPM_RELATIVE})
    ShowControl(id, on);
  if (on && opmMeter != nullptr) {
    const float reference = opmMeter->GetReferenceLevel(opmMeter->GetActiveWaveLengthIndex());
    referenceText = FormatReferenceText(reference);
    relativeText = FormatRelativeText(dBm, reference);
  } else {
    referenceText = LoadResourceString(IDS_OPM_REF_HIDDEN_TEXT);
  }
  WriteTexts();
}

bool COPMDialog::IsReferenceLevelOn()
{
  // The switch lives in the application settings, not in the dialog, and a value that was never
  // stored means off.
  return GetOpticmeterSettings().QueryBool(kReferenceLevelValue).value_or(false);
}

void COPMDialog::SetReferenceLevelOn(bool on) { GetOpticmeterSettings().SetBool(kReferenceLevelValue, on); }

void COPMDialog::OnWavelengthKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (opmMeter == nullptr)
    return;
  const int current = opmMeter->GetActiveWaveLengthIndex();
  FATAL_ASSERT_TEXT(current < opmMeter->GetWavelengthsNum(), "currWavelen < opmMeter->GetWavelengthsNum()");
  CSubmenuDialog menu(GetMenuCtrl().GetCurrentKey(0), VK_F1);
  for (int i = 0; i < opmMeter->GetWavelengthsNum(); ++i)
    menu.AddMenuKey(CreateTextMenuKey(kWavelengthItemBase + i, WavelengthText(opmMeter->GetWaveLength(i))), true);
  menu.SetInitialKey(static_cast<size_t>(current));
  if (menu.DoModal() != IDOK)
    return;
  // Undoes the offset used when the menu was filled: id 2001 is wavelength index 1.
  const int chosen = static_cast<int>(menu.GetChosenCommandId() - kWavelengthItemBase);
  opmMeter->SelectWavelength(chosen);
  wavelengthText = WavelengthText(opmMeter->GetWaveLength(chosen));
  WriteTexts();
}

void COPMDialog::OnCalibrationKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (opmMeter == nullptr)
    return;
  // Zero calibration needs a nearly dark input: a reading of exactly -50 dBm or more brings the
  // warning instead.
  if (opmMeter->GetPower() < -50.0f)
    RunZeroCalibration();
  else
    ShowMessageBoxEx(u">-50dBm!", u"Warning!", 3, this, true);
}

void COPMDialog::RunZeroCalibration()
{
  ProcessingDialogHolder box;
  CreateEmptyProcessingDialog(box, CWnd::GetForegroundWindow());
  // The box has to be on screen before ZeroCalibrate, which is called directly from here, and is
  // taken away once it returns.
  ShowProcessingDialog(box);
  opmMeter->ZeroCalibrate();
  box.reset();
}

void COPMDialog::OnReferenceKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  if (opmMeter == nullptr)
    return;
  CSubmenuDialog menu(GetMenuCtrl().GetCurrentKey(2), VK_F3);
  menu.AddMenuKey(CreateTextMenuKey(kReferenceItemBase + 0, LoadResourceString(IDS_OPM_REF_ENTER)), true);
  menu.AddMenuKey(CreateTextMenuKey(kReferenceItemBase + 1, LoadResourceString(IDS_OPM_REF_CAPTURE)), true);
  menu.AddMenuKey(CreateTextMenuKey(kReferenceItemBase + 2,
                                    LoadResourceString(IsReferenceLevelOn() ? IDS_OPM_REF_HIDE : IDS_OPM_REF_SHOW)),
                  true);
  if (menu.DoModal() != IDOK)
    return;
  switch (menu.GetChosenCommandId() - kReferenceItemBase) {
  case 0:
    EnterReferenceLevel();
    opmMeter->SaveSettings();
    break;
  case 1:
    SetReferenceLevelOn(true);
    // The present power becomes the reference of the active wavelength, so the relative value
    // starts near zero.
    opmMeter->SetReferenceLevel(opmMeter->GetActiveWaveLengthIndex(), opmMeter->GetPower());
    opmMeter->SaveSettings();
    break;
  case 2:
    // No SaveSettings here: the switch is not part of the meter's settings.
    SetReferenceLevelOn(!IsReferenceLevelOn());
    break;
  default:
    break;
  }
}

void COPMDialog::EnterReferenceLevel()
{
  // Switched on before the value is asked for, so the reference level shows whatever the input
  // dialog returns.
  SetReferenceLevelOn(true);
  const int index = opmMeter->GetActiveWaveLengthIndex();
  const double value = ChangeValue(this, u"Ref = ", opmMeter->GetReferenceLevel(index), 2, -99.0, 99.0);
  opmMeter->SetReferenceLevel(index, static_cast<float>(value));
}

void COPMDialog::OnLightSourceKey(NMHDR*, LRESULT* result)
{
  *result = 0;
  FATAL_ASSERT_TEXT(lightSource, "lightSource && \"Was device properly initialized ?\"");
  CSubmenuDialog menu(GetMenuCtrl().GetCurrentKey(3), VK_F4);
  for (size_t i = 0; i < lightSource->GetLasersNum(); ++i) {
    const LaserState state = lightSource->GetLaserState(i);
    CString text = FormatString(u"%d %s", lightSource->GetLaserWavelength(i), state.on ? u"ON" : u"OFF");
    // The asterisk marks mode 1, the one UpdateLaserOnMessage labels with the 2 kHz text. A laser
    // in that mode reads, for example, "1550 ON *".
    if (state.mode == 1)
      text += u" *";
    menu.AddMenuKey(CreateTextMenuKey(kLaserItemBase + static_cast<UINT>(i), text), true);
  }
  // The entry for switching everything off is offered only while a laser is on.
  if (lightSource->IsAnyLaserOn())
    menu.AddMenuKey(CreateTextMenuKey(kLasersOffItem, LoadResourceString(IDS_OPM_LASERS_OFF)), true);
  if (menu.DoModal() != IDOK)
    return;
  const UINT chosen = menu.GetChosenCommandId();
  // Tested before the base is subtracted: 999 - 1000 would wrap round to a huge unsigned index.
  if (chosen == kLasersOffItem) {
    if (!lightSource->SwitchOff())
      ShowMessageText(kLaserNotConfirmed, this);
  } else {
    CycleLaser(chosen - kLaserItemBase);
  }
  UpdateLaserOnMessage();
}

// Choosing the same laser again steps it from off to mode 0, then to mode 1, then off. SwitchOff
// takes no index, so the last step is not limited to this laser.
void COPMDialog::CycleLaser(size_t laserIndex)
{
  FATAL_ASSERT(lightSource);
  const LaserState state = lightSource->GetLaserState(laserIndex);
  bool confirmed = true;
  if (!state.on)
    confirmed = lightSource->SetLaserMode(laserIndex, 0);
  else if (state.mode == 0)
    confirmed = lightSource->SetLaserMode(laserIndex, 1);
  else
    confirmed = lightSource->SwitchOff();
  if (!confirmed) {
    // Refreshed before the message opens, so the laser sign is up to date while the user reads it.
    UpdateLaserOnMessage();
    ShowMessageText(kLaserNotConfirmed, this);
  }
}

void COPMDialog::UpdateLaserOnMessage()
{
  if (lightSource == nullptr)
    return;
  CString message;
  for (size_t i = 0; i < lightSource->GetLasersNum(); ++i) {
    const LaserState state = lightSource->GetLaserState(i);
    // If several lasers are on, the last one in the list supplies the text. With none on, the text
    // stays empty and the sign is hidden.
    if (state.on)
      message = FormatString(u"%d ", lightSource->GetLaserWavelength(i)) +
                LoadResourceString(state.mode == 1 ? IDS_OPM_MODE_2KHZ : IDS_OPM_MODE_CW);
  }
  ShowLaserOnMessage(lightSource->IsAnyLaserOn(), message);
}

void COPMDialog::ShowLaserOnMessage(bool show, const CString& text)
{
  ShowControl(IDC_OPM_LASER_SIGN, show);
  ShowControl(IDC_OPM_LASER_ON, show);
  SetDlgItemText(IDC_OPM_LASER_ON, text);
}

BOOL COPMDialog::OnKeyDownPreview(UINT key)
{
  // Both combinations see the key before either is tested, because they share their first two keys
  // and must advance together.
  calibrationCombination.OnKeyDown(key);
  serviceCombination.OnKeyDown(key);
  if (calibrationCombination.IsCombinationPressed()) {
    // Reset before the modal dialog opens, so the finished combination does not trigger again on a
    // later key.
    calibrationCombination.Reset();
    RunManualCalibration();
    return TRUE;
  }
  if (serviceCombination.IsCombinationPressed()) {
    serviceCombination.Reset();
    RunServiceMenu();
    return TRUE;
  }
  return FALSE;
}

void COPMDialog::RunManualCalibration()
{
  if (opmMeter == nullptr)
    return;
  FATAL_ASSERT_TEXT(GetOpticmeterDeviceManager(), "opticmeterDeviceManager.get()");
  CChangeValueDialog dialog(this);
  // The dialog starts from the measured power; the user replaces it with the true level, which
  // Calibrate then receives.
  dialog.Setup(u"P, dBm", opmMeter->GetPower(), 3, -99.9, 99.99);
  if (dialog.DoModal() != IDOK)
    return;
  if (!opmMeter->Calibrate(dialog.GetValue()))
    ShowMessageText(u"Error ocurred during manual calibrating", this);
}

void COPMDialog::RunServiceMenu()
{
  CSubmenuDialog menu(GetMenuCtrl().GetCurrentKey(0), VK_F2);
  const char16_t* items[] = {u"PM1", u"PM2", u"NoOPM=0", u"NoOPM=1"};
  // The ids run from 1 to 4. Items 1 and 2 are passed on as the number of the factory calibration,
  // while 3 and 4 write NoOPM as 0 and 1.
  for (UINT i = 0; i < 4; ++i)
    menu.AddMenuKey(CreateTextMenuKey(kServiceItemBase + i + 1, items[i]), true);
  if (menu.DoModal() != IDOK)
    return;
  const UINT item = menu.GetChosenCommandId() - kServiceItemBase;
  const std::string iniPath = NarrowText(GetAppPath()) + "etc_gui/" + "opm.ini";
  OpticmeterDeviceManager* manager = GetOpticmeterDeviceManager();
  FATAL_ASSERT_TEXT(manager, "opticmeterDeviceManager.get()");
  const CString deviceId = manager->GetDeviceId();
  // Without a meter, items 1 and 2 restore nothing, but NoOPM can still be written.
  if ((item == 1 || item == 2) && opmMeter != nullptr) {
    if (!opmMeter->RestoreFactoryCalibration(iniPath.c_str(), static_cast<int>(item)))
      ShowMessageText(u"Error during factory calibration data changing to def", this);
  } else if (item == 3 || item == 4) {
    if (!LightSourceConfig::WriteNoOPM(iniPath, deviceId, item == 4 ? 1 : 0))
      ShowMessageText(u"Error during NoOPM key", this);
  }
  // Reached after any confirmed choice, even one whose write failed, so the meter goes on with
  // what is stored now.
  ReloadFactoryCalibration();
}

void COPMDialog::ReloadFactoryCalibration()
{
  if (opmMeter != nullptr && !opmMeter->ReloadCalibration())
    ShowMessageText(u"Error during factory calibration data rereading", this);
}

// Can run twice for one dialog, first from OnOK or OnCancel and again from OnDestroy, so the steps
// must tolerate repetition. The lasers are switched off even when there is no meter.
void COPMDialog::StopDevices()
{
  if (opmMeter != nullptr) {
    opmMeter->Stop();
    opmMeter->SaveSettings();
  }
  if (lightSource != nullptr)
    lightSource->SwitchOff();
  COpmMainMenuDialog::StopAutoSave();
}

void COPMDialog::OnOK()
{
  // The devices stop before the base class closes the dialog.
  StopDevices();
  CPMDialog::OnOK();
}

void COPMDialog::OnCancel()
{
  StopDevices();
  CPMDialog::OnCancel();
}

void COPMDialog::OnDestroy()
{
  CPMDialog::OnDestroy();
  // Covers a window destroyed without OK or Cancel, which would otherwise leave the meter running
  // and a laser on.
  StopDevices();
}

/*
 * Shows the state of the shell extension's features as check boxes and writes the changes back
 * through the application's registrar. OnInitDialog loads the shown and hidden sets, then the
 * feature states; each click compares the boxes with the registrar again to enable OK and Apply.
 * The sets exist as a current copy, which the selection dialog edits, and a saved one, which marks
 * what was last loaded or written. m_ShownUnavailable shuts off everything built on the sets when
 * they could not be loaded, and calls that may throw run inside Guarded.
 */
#include "CKivraConfigDlg.h"

#include <stdexcept>

#include "BugReportPage.h"
#include "CColumnsDlg.h"
#include "CKivraConfigApp.h"
#include "ComWrapper.h"
#include "PropdescGenerator.h"
#include "common/win/RegistryException.h"
#include "mfc/CButton.h"
#include "mfc/CPaintDC.h"
#include "mfc/CRect.h"
#include "mfc/MessageMap.h"
#include "resource.h"
#include "standin/path.h"
#include "standin/text.h"

// OK and Cancel need no entries, as CDialog routes them to the virtual OnOK and OnCancel.
BEGIN_MESSAGE_MAP(CKivraConfigDlg, CDialog)
ON_BN_CLICKED(IDC_CHECK_TOOLTIPS, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_ICONS, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_THUMBNAILS, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_PROPSHEETS, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_UPDATES, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_PREVIEW, &CKivraConfigDlg::OnFeatureClicked)
ON_BN_CLICKED(IDC_CHECK_COLUMNS, &CKivraConfigDlg::OnColumnsClicked)
ON_BN_CLICKED(IDC_CHECK_PROPERTIES, &CKivraConfigDlg::OnPropertiesClicked)
ON_BN_CLICKED(IDC_SELECT_COLUMNS, &CKivraConfigDlg::OnSelectShown)
ON_BN_CLICKED(IDC_SELECT_PROPERTIES, &CKivraConfigDlg::OnSelectShown)
ON_BN_CLICKED(IDC_APPLY, &CKivraConfigDlg::OnApply)
ON_BN_CLICKED(IDC_REPORT_BUG, &CKivraConfigDlg::OnReportBug)
ON_BN_CLICKED(IDC_RESET_DEFAULT, &CKivraConfigDlg::OnResetDefault)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// Stands in m_TopControls for extra space instead of a control, so no real control there may have
// the ID 0.
constexpr int kGap = 0;

const char16_t kNote[] =
    u"Note: Since you've overriden the default SOR-application, several features may become disabled, and you need "
    u"to reenable them back again, if they are needed. But this may have undesirable side effects, like having the "
    u"features work upon other types of files, supported by the application. If you have problems with this, try to "
    u"reset the default SOR-application.";

// Ties a check box to the bit that must be set in ComWrapper's Features() for the box to be
// usable.
struct FeatureBox {
  int control;
  uint32_t bit;
};
// A box added here also needs a case in ReadStates, whose default branch reads the columns' state.
const FeatureBox kBoxes[] = {
    {IDC_CHECK_TOOLTIPS, kFeatureInfotips},     {IDC_CHECK_ICONS, kFeatureIcons},
    {IDC_CHECK_THUMBNAILS, kFeatureThumbnails}, {IDC_CHECK_PROPSHEETS, kFeaturePropertyPages},
    {IDC_CHECK_PREVIEW, kFeaturePreview},       {IDC_CHECK_PROPERTIES, kFeatureProperties},
    {IDC_CHECK_COLUMNS, kFeatureColumns},
};

std::u16string wide(const char* text) { return win::Utf8ToUtf16(text); }

}  // namespace

// m_TopControls lists the controls in the order Layout stacks them, from top to bottom; the bottom
// controls keep their places relative to each other.
CKivraConfigDlg::CKivraConfigDlg(CKivraConfigApp& app, CWnd* pParent)
    : CDialog(IDD_KIVRACONFIG_DIALOG, pParent),
      m_App(app),
      m_TopControls{IDC_STATIC_INTRO,
                    kGap,
                    IDC_STATIC_NOTE,
                    IDC_RESET_DEFAULT,
                    kGap,
                    IDC_CHECK_TOOLTIPS,
                    IDC_CHECK_ICONS,
                    IDC_CHECK_THUMBNAILS,
                    IDC_CHECK_PROPSHEETS,
                    IDC_CHECK_PREVIEW,
                    IDC_CHECK_PROPERTIES,
                    IDC_CHECK_COLUMNS,
                    IDC_SELECT_COLUMNS,
                    IDC_SELECT_PROPERTIES,
                    kGap,
                    IDC_CHECK_UPDATES,
                    IDC_REPORT_BUG},
      m_BottomControls{IDC_PICTURE, IDC_CAPTION, IDC_LINK, IDOK, IDCANCEL, IDC_APPLY}
{}

// The owner object is shared with the version check and can outlive the dialog. After OnOK or
// OnCancel this is a second detach; it is the only one when the dialog ends in another way.
CKivraConfigDlg::~CKivraConfigDlg()
{
  if (m_CheckOwner)
    m_CheckOwner->detach();
}

// Major version 6 is Windows Vista.
bool CKivraConfigDlg::vista() const { return m_App.Registrar().majorVersion() >= 6; }

bool CKivraConfigDlg::Supported(uint32_t bit) const { return (m_App.Com().Features() & bit) != 0; }

// The third state means that the feature's real state was never read. HasChanges and Apply pass
// over such a box, so an unknown state is not written back as "off".
bool CKivraConfigDlg::Indeterminate(int control) const
{
  return static_cast<CButton*>(GetDlgItem(control))->GetCheck() == BST_INDETERMINATE;
}

bool CKivraConfigDlg::Checked(int control) const
{
  return static_cast<CButton*>(GetDlgItem(control))->GetCheck() == BST_CHECKED;
}

// Runs body and shows the three expected kinds of exception in a message box; other types pass
// through. Nothing is rolled back: what body did before the throw stays done, and the caller goes
// on after it.
template <class F>
void CKivraConfigDlg::Guarded(F&& body, HWND owner)
{
  try {
    body();
  } catch (const Quendor::Windows::RegistryException& e) {
    ::MessageBoxW(owner, wide(e.what()).c_str(), u"Registry error", MB_OK | MB_ICONERROR);
  } catch (const ComWrapperException& e) {
    ::MessageBoxW(owner, wide(e.what()).c_str(), u"COM error", MB_OK | MB_ICONERROR);
  } catch (const std::runtime_error& e) {
    ::MessageBoxW(owner, wide(e.what()).c_str(), u"Generic error", MB_OK | MB_ICONERROR);
  }
}

BOOL CKivraConfigDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Kept in a member because OnPaint draws it while the window is minimised.
  m_Icon = m_App.LoadIcon(128);
  SetIcon(m_Icon, TRUE);
  SetIcon(m_Icon, FALSE);
  std::u16string caption = u"Kivra Shell Extension Configurator";
  if (!m_App.ProductVersion().empty())
    caption += u", " + m_App.ProductVersion();
  caption += u", 64-bit";
  SetWindowText(caption.c_str());
  m_Link.SubclassDlgItem(IDC_LINK, this);
  m_Link.SetURL(m_App.MakerAddress().c_str());
  m_Link.SizeToContent();

  Guarded([&] {
    // Visibility has to be settled first, as Layout leaves no room for hidden controls.
    SetVisibility();
    Layout();
    static_cast<CButton*>(GetDlgItem(IDC_CHECK_UPDATES))
        ->SetCheck(m_App.GetProfileInt(u"Settings", u"AutomaticNewVersionCheck", 0) != 0 ? BST_CHECKED : BST_UNCHECKED);
    // Must run before the boxes are set, because the steps below depend on m_ShownUnavailable.
    LoadShownSets();
    if (m_ShownUnavailable) {
      GetDlgItem(IDC_CHECK_PROPERTIES)->EnableWindow(FALSE);
      GetDlgItem(IDC_CHECK_COLUMNS)->EnableWindow(FALSE);
    }
    // Every usable box starts as unknown and ReadStates then settles them one by one. If reading
    // throws halfway, the boxes not reached stay indeterminate and Apply leaves their features
    // alone.
    for (const FeatureBox& box : kBoxes) {
      const bool shownSetBox = box.control == IDC_CHECK_COLUMNS || box.control == IDC_CHECK_PROPERTIES;
      if (Supported(box.bit) && (!shownSetBox || !m_ShownUnavailable))
        static_cast<CButton*>(GetDlgItem(box.control))->SetCheck(BST_INDETERMINATE);
    }
    ReadStates();
  });
  // Stands outside Guarded so that the selection buttons get a proper state even after a failed
  // load. A box that is disabled, unchecked or still indeterminate keeps its button disabled.
  GetDlgItem(IDC_SELECT_PROPERTIES)
      ->EnableWindow(GetDlgItem(IDC_CHECK_PROPERTIES)->IsWindowEnabled() && Checked(IDC_CHECK_PROPERTIES) &&
                     !m_ShownUnavailable);
  GetDlgItem(IDC_SELECT_COLUMNS)
      ->EnableWindow(GetDlgItem(IDC_CHECK_COLUMNS)->IsWindowEnabled() && Checked(IDC_CHECK_COLUMNS) &&
                     !m_ShownUnavailable);

  if (m_App.GetProfileInt(u"Settings", u"AutomaticNewVersionCheck", 0) != 0) {
    // The owner carries the window handle, so it can be made only now that the window exists.
    m_CheckOwner = std::make_shared<KivraConfig::VersionCheckOwner>(m_hWnd);
    m_App.StartVersionCheck(m_CheckOwner);
  }
  SetDlgItemText(IDC_STATIC_NOTE, kNote);
  // Comes last, since it compares the boxes with the stored states.
  UpdateButtons();
  return TRUE;
}

void CKivraConfigDlg::SetVisibility()
{
  // The note and the reset button concern a default application chosen by the user; without such a
  // choice they have no subject.
  if (!m_App.Registrar().hasUserChoice()) {
    GetDlgItem(IDC_STATIC_NOTE)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_RESET_DEFAULT)->ShowWindow(SW_HIDE);
  }
  for (const FeatureBox& box : kBoxes)
    GetDlgItem(box.control)->EnableWindow(Supported(box.bit));
  // Preview and properties are offered from Vista on, columns only before it. Each system hides
  // the other's controls, which Layout then closes up.
  const int hide[] = {IDC_CHECK_PROPERTIES, IDC_SELECT_PROPERTIES, IDC_CHECK_PREVIEW};
  const int hideVista[] = {IDC_CHECK_COLUMNS, IDC_SELECT_COLUMNS};
  if (vista()) {
    for (int id : hideVista)
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  } else {
    for (int id : hide)
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  }
}

// Visible top controls one under another, 5 pixels apart; the bottom row
// follows them and the window takes the new height.
void CKivraConfigDlg::Layout()
{
  int y = 5;
  if (m_TopControls.front() != kGap) {
    CRect first;
    GetDlgItem(m_TopControls.front())->GetWindowRect(&first);
    ScreenToClient(&first);
    // The stack starts where the first control stands in the dialog template; the 5 above serves
    // only a list that begins with a gap.
    y = first.top;
  }
  // Each visible control keeps its left edge and size and takes the next free height: at y = 10
  // with a height of 20, the next one goes to 35, or to 40 after a gap.
  for (int id : m_TopControls) {
    if (id == kGap) {
      y += 5;
      continue;
    }
    CWnd* control = GetDlgItem(id);
    // The style bit is tested because the dialog itself is not on screen yet during OnInitDialog,
    // when IsWindowVisible would be false for every control.
    if (!(control->GetStyle() & WS_VISIBLE))
      continue;
    CRect r;
    control->GetWindowRect(&r);
    ScreenToClient(&r);
    control->MoveWindow(r.left, y, r.Width(), r.Height());
    y += r.Height() + 5;
  }
  // Collects the rectangle around all bottom controls; its top edge is what gets aligned.
  CRect bottom;
  bool firstBottom = true;
  for (int id : m_BottomControls) {
    CRect r;
    GetDlgItem(id)->GetWindowRect(&r);
    ScreenToClient(&r);
    if (firstBottom)
      bottom = r;
    else
      bottom.UnionRect(&bottom, &r);
    firstBottom = false;
  }
  // y already includes 5 pixels after the last control, so the row ends up 10 below it. With y =
  // 300 and the row at 340 the shift is 305 - 340 = -35: the row moves up by 35.
  const int shift = y + 5 - bottom.top;
  for (int id : m_BottomControls) {
    CRect r;
    GetDlgItem(id)->GetWindowRect(&r);
    ScreenToClient(&r);
    GetDlgItem(id)->MoveWindow(r.left, r.top + shift, r.Width(), r.Height());
  }
  CRect window;
  GetWindowRect(&window);
  // The height changes by the same shift, which keeps the margin under the bottom row.
  MoveWindow(window.left, window.top, window.Width(), window.Height() + shift);
}

void CKivraConfigDlg::LoadShownSets()
{
  // Assumed unavailable until both sets are read, so that a throw at any point below leaves the
  // flag set.
  m_ShownUnavailable = true;
  try {
    // From Vista on, the sets come from the property schema file; before that, from the
    // registrar's column lists.
    if (vista()) {
      PropdescGenerator schema;
      schema.read(win::ToHostPath(m_App.Registrar().getSchemaPath()));
      m_CurrentShown = schema.getIndices(true);
      m_CurrentHidden = schema.getIndices(false);
    } else {
      m_CurrentShown = m_App.Registrar().readShownColumns();
      m_CurrentHidden = m_App.Registrar().readHiddenColumns();
    }
    // The saved copy is the measure for unsaved changes in HasChanges, Apply and OnCancel.
    m_SavedShown = m_CurrentShown;
    m_ShownUnavailable = false;
  } catch (const Quendor::Windows::RegistryException&) {
    // Passed on to Guarded in OnInitDialog, which ends the rest of that block, ReadStates
    // included. Other runtime errors are reported here and the initialisation goes on without the
    // sets.
    throw;
  } catch (const std::runtime_error& e) {
    ::MessageBoxW(nullptr, wide(e.what()).c_str(), u"Generic error", MB_OK | MB_ICONERROR);
  }
}

void CKivraConfigDlg::ReadStates()
{
  auto& r = m_App.Registrar();
  for (const FeatureBox& box : kBoxes) {
    const bool shownSetBox = box.control == IDC_CHECK_COLUMNS || box.control == IDC_CHECK_PROPERTIES;
    // Skipped boxes keep the look and check state they have.
    if (!Supported(box.bit) || (shownSetBox && m_ShownUnavailable))
      continue;
    bool on = false;
    switch (box.control) {
    case IDC_CHECK_TOOLTIPS:
      on = r.infotipsState();
      break;
    case IDC_CHECK_ICONS:
      on = r.iconsState();
      break;
    case IDC_CHECK_THUMBNAILS:
      on = r.thumbnailsState();
      break;
    case IDC_CHECK_PROPSHEETS:
      on = r.propertySheetsState();
      break;
    case IDC_CHECK_PREVIEW:
      on = r.previewState();
      break;
    case IDC_CHECK_PROPERTIES:
      on = r.propertiesState();
      break;
    default:
      on = r.columnsState();
      break;
    }
    auto* button = static_cast<CButton*>(GetDlgItem(box.control));
    // Now that the state is known, the box may toggle only between checked and unchecked; a click
    // cannot bring back the indeterminate state.
    button->SetButtonStyle(BS_AUTOCHECKBOX);
    button->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  }
}

// Compares the boxes with the registrar's present answers, not with a copy from the start, so
// ticking a box and unticking it again counts as no change. It may throw and is therefore called
// inside Guarded.
bool CKivraConfigDlg::HasChanges()
{
  auto& r = m_App.Registrar();
  const bool setting = m_App.GetProfileInt(u"Settings", u"AutomaticNewVersionCheck", 0) != 0;
  if (Checked(IDC_CHECK_UPDATES) != setting)
    return true;
  struct Plain {
    int control;
    uint32_t bit;
    bool (KivraConfig::ShellExtRegistrar::*state)() const;
  };
  const Plain plain[] = {
      {IDC_CHECK_TOOLTIPS, kFeatureInfotips, &KivraConfig::ShellExtRegistrar::infotipsState},
      {IDC_CHECK_ICONS, kFeatureIcons, &KivraConfig::ShellExtRegistrar::iconsState},
      {IDC_CHECK_THUMBNAILS, kFeatureThumbnails, &KivraConfig::ShellExtRegistrar::thumbnailsState},
      {IDC_CHECK_PROPSHEETS, kFeaturePropertyPages, &KivraConfig::ShellExtRegistrar::propertySheetsState},
      {IDC_CHECK_PREVIEW, kFeaturePreview, &KivraConfig::ShellExtRegistrar::previewState},
  };
  // Unsupported and indeterminate boxes cannot count as changes, since Apply would not write them
  // either.
  for (const Plain& p : plain)
    if (Supported(p.bit) && !Indeterminate(p.control) && Checked(p.control) != (r.*p.state)())
      return true;
  if (Supported(kFeatureColumns) && !Indeterminate(IDC_CHECK_COLUMNS) && !m_ShownUnavailable &&
      Checked(IDC_CHECK_COLUMNS) != r.columnsState())
    return true;
  if (Supported(kFeatureProperties) && !Indeterminate(IDC_CHECK_PROPERTIES)) {
    // Without the sets neither the properties box nor the selection is applied, so nothing is left
    // that could differ.
    if (m_ShownUnavailable)
      return false;
    if (Checked(IDC_CHECK_PROPERTIES) != r.propertiesState())
      return true;
  }
  if (m_ShownUnavailable)
    return false;
  // The shown set alone is compared; a move in the selection dialog takes an index out of one set
  // and puts it into the other, so the hidden set changes with it.
  return m_CurrentShown != m_SavedShown;
}

void CKivraConfigDlg::UpdateButtons()
{
  // Stays false when HasChanges throws, which leaves both buttons disabled.
  bool changes = false;
  Guarded([&] { changes = HasChanges(); });
  GetDlgItem(IDOK)->EnableWindow(changes);
  GetDlgItem(IDC_APPLY)->EnableWindow(changes);
}

// Writes all settings in one guarded run, the shown set last. The first failure skips everything
// after it, and the message box is the only sign of that to the callers.
void CKivraConfigDlg::Apply()
{
  Guarded([&] {
    m_App.WriteProfileInt(u"Settings", u"AutomaticNewVersionCheck", Checked(IDC_CHECK_UPDATES) ? 1 : 0);
    auto& r = m_App.Registrar();
    // Switches the feature to the state of its box even if that state is unchanged; a box whose
    // state is unknown is passed over.
    auto apply = [&](int control, uint32_t bit, void (KivraConfig::ShellExtRegistrar::*sw)(bool)) {
      if (Supported(bit) && !Indeterminate(control))
        (r.*sw)(Checked(control));
    };
    apply(IDC_CHECK_TOOLTIPS, kFeatureInfotips, &KivraConfig::ShellExtRegistrar::switchInfotips);
    apply(IDC_CHECK_ICONS, kFeatureIcons, &KivraConfig::ShellExtRegistrar::switchIcons);
    apply(IDC_CHECK_THUMBNAILS, kFeatureThumbnails, &KivraConfig::ShellExtRegistrar::switchThumbnails);
    apply(IDC_CHECK_PROPSHEETS, kFeaturePropertyPages, &KivraConfig::ShellExtRegistrar::switchPropertySheets);
    apply(IDC_CHECK_PREVIEW, kFeaturePreview, &KivraConfig::ShellExtRegistrar::switchPreview);
    if (!m_ShownUnavailable)
      apply(IDC_CHECK_COLUMNS, kFeatureColumns, &KivraConfig::ShellExtRegistrar::switchColumns);
    // This return leaves the lambda, and with it the properties switch and the shown set are
    // skipped.
    if (m_ShownUnavailable)
      return;
    apply(IDC_CHECK_PROPERTIES, kFeatureProperties, &KivraConfig::ShellExtRegistrar::switchProperties);
    // Rewriting the schema or the columns is spared when the selection is the same as before.
    if (m_CurrentShown == m_SavedShown)
      return;
    SaveShownSet();
  });
}

void CKivraConfigDlg::SaveShownSet()
{
  auto& r = m_App.Registrar();
  if (vista()) {
    // The schemas registered so far are removed before the one with the new selection is
    // registered.
    r.unregisterAllSchemas();
    r.registerSchema(m_CurrentShown, true);
  } else {
    r.writeShownColumns(m_CurrentShown);
  }
  // Reached only when writing succeeded. After a throw the old copy stays, so HasChanges still
  // reports the selection as unsaved.
  m_SavedShown = m_CurrentShown;
}

void CKivraConfigDlg::OnFeatureClicked() { UpdateButtons(); }

void CKivraConfigDlg::OnColumnsClicked()
{
  // The selection button follows its check box: choosing columns makes sense only while the
  // feature is ticked and the sets are loaded.
  GetDlgItem(IDC_SELECT_COLUMNS)
      ->EnableWindow(GetDlgItem(IDC_CHECK_COLUMNS)->IsWindowEnabled() && Checked(IDC_CHECK_COLUMNS) &&
                     !m_ShownUnavailable);
  UpdateButtons();
}

void CKivraConfigDlg::OnPropertiesClicked()
{
  GetDlgItem(IDC_SELECT_PROPERTIES)
      ->EnableWindow(GetDlgItem(IDC_CHECK_PROPERTIES)->IsWindowEnabled() && Checked(IDC_CHECK_PROPERTIES) &&
                     !m_ShownUnavailable);
  UpdateButtons();
}

void CKivraConfigDlg::OnSelectShown()
{
  // The dialog works on copies, so leaving it with Cancel changes nothing here.
  CColumnsDlg dialog(m_CurrentShown, m_CurrentHidden, vista(), this);
  if (dialog.DoModal() == IDOK) {
    // Taken over in memory only; SaveShownSet writes it on Apply, on OK, or when OnCancel's
    // question is answered with yes.
    m_CurrentShown = dialog.Shown();
    m_CurrentHidden = dialog.Hidden();
  }
  UpdateButtons();
}

void CKivraConfigDlg::OnApply()
{
  Apply();
  // Compares again after writing, so the buttons go grey if everything was stored and stay enabled
  // for what was not.
  UpdateButtons();
}

// The dialog closes even when Apply reported an error. The owner is detached before the window
// goes away.
void CKivraConfigDlg::OnOK()
{
  Apply();
  if (m_CheckOwner)
    m_CheckOwner->detach();
  EndDialog(IDOK);
}

void CKivraConfigDlg::OnCancel()
{
  // The question covers the shown set alone; check boxes that were changed but not applied are
  // dropped without asking.
  if (!m_ShownUnavailable && m_CurrentShown != m_SavedShown) {
    const std::u16string word = vista() ? u"properties" : u"columns";
    const std::u16string question = u"You've changed which " + word + u" to show. Do you want to save this setting?";
    const std::u16string caption = u"Shown " + word + u" setting changed";
    // Yes stores only the selection through SaveShownSet, without switching any feature.
    if (::MessageBoxW(m_hWnd, question.c_str(), caption.c_str(), MB_YESNO) == IDYES)
      Guarded([&] { SaveShownSet(); });
  }
  if (m_CheckOwner)
    m_CheckOwner->detach();
  EndDialog(IDCANCEL);
}

void CKivraConfigDlg::OnReportBug()
{
  KivraConfig::openBugReportPage(win::Utf16ToUtf8(m_App.ServiceBase()), win::Utf16ToUtf8(m_App.ProductVersion()));
}

void CKivraConfigDlg::OnResetDefault()
{
  auto& r = m_App.Registrar();
  if (r.hasUserChoice()) {
    try {
      r.resetDefaultApplication();
      // Asked again because the choice may still be there after the call. The controls are
      // disabled, not hidden, so the layout can stay as it is.
      if (!r.hasUserChoice()) {
        GetDlgItem(IDC_STATIC_NOTE)->EnableWindow(FALSE);
        GetDlgItem(IDC_RESET_DEFAULT)->EnableWindow(FALSE);
      }
    } catch (const Quendor::Windows::RegistryException& e) {
      const std::u16string text =
          u"Failed to reset the setting. You need to do it manually. Extended error information: " + wide(e.what());
      ::MessageBoxW(m_hWnd, text.c_str(), u"Failed", MB_OK | MB_ICONERROR);
    }
  }
  // The registrar may give other answers after the reset, so the boxes are read anew. Ticks not
  // yet applied are overwritten by this, even when there was no choice to reset.
  Guarded([&] { ReadStates(); });
  UpdateButtons();
}

void CKivraConfigDlg::OnPaint()
{
  // In its normal size the dialog is painted by the default handler; only the minimised window
  // needs the icon drawn by hand.
  if (!IsIconic()) {
    Default();
    return;
  }
  // Creating the paint context also validates the window; without it Windows would keep sending
  // WM_PAINT.
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int cx = GetSystemMetrics(SM_CXICON);
  const int cy = GetSystemMetrics(SM_CYICON);
  // Centres the icon, rounding up: a client width of 37 and an icon of 32 give (37 - 32 + 1) / 2 =
  // 3.
  dc.DrawIcon((client.Width() - cx + 1) / 2, (client.Height() - cy + 1) / 2, m_Icon);
}

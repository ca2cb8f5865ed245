/*
 * Shows four settings pages in one area of a screen and switches between them with soft keys. All
 * pages are created when the screen opens and stay alive until it is destroyed; ShowPage raises
 * one above the others, gives it the focus and marks its key. OnOK applies every page, shown or
 * not, and stores the index of the current one. The keys, the page specs and the pages share one
 * index order, so a new page has to take the same place in each.
 */
#include "appcore/OtherParametersDialog.h"

#include "appcore/ApplicationMembers.h"
#include "appcore/AutoSaveParametersDialog.h"
#include "appcore/BcRiParametersDialog.h"
#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/OtdrDeviceManager.h"
#include "appcore/OtherParametersResources.h"
#include "appcore/PassFailThresholdsDialog.h"
#include "appcore/PonDialog.h"
#include "devui/CompositedBitmapMenuKey.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "OtherParametersDialog";

// Soft key, its text picture and the page template, in page order.
struct PageSpec {
  UINT command;
  UINT templateId;
};
// The row number is the page index: CreateMenuKeys takes the command from it and CreatePages the
// template. A row out of step with the Page constants would give a page the wrong key or the wrong
// dialog template.
constexpr PageSpec kPageSpecs[COtherParametersDialog::kPagesNum] = {
    {IDB_OP_KEY_BC_RI, IDD_BC_RI_PAGE},
    {IDB_OP_KEY_NAME_TEMPLATE, IDD_AUTOSAVE_PAGE},
    {IDB_OP_KEY_PASS_FAIL, IDD_PASS_FAIL_PAGE},
    {IDB_OP_KEY_PON, IDD_PON_PAGE},
};
}  // namespace

IMPLEMENT_DYNAMIC(COtherParametersDialog, CReflectDialog)

BEGIN_MESSAGE_MAP(COtherParametersDialog, CReflectDialog)
ON_NOTIFY_REFLECT(IDB_OP_KEY_BC_RI, &COtherParametersDialog::OnBcRiKey)
ON_NOTIFY_REFLECT(IDB_OP_KEY_NAME_TEMPLATE, &COtherParametersDialog::OnNameTemplateKey)
ON_NOTIFY_REFLECT(IDB_OP_KEY_PASS_FAIL, &COtherParametersDialog::OnPassFailKey)
ON_NOTIFY_REFLECT(IDB_OP_KEY_PON, &COtherParametersDialog::OnPonKey)
END_MESSAGE_MAP()

COtherParametersDialog::COtherParametersDialog(CWnd* parent, CCEMorvikReflectDoc& document,
                                               CCEMorvikReflectConfig& config, bool tabGiven, size_t initialPage)
    : CReflectDialog(IDD_OTHER_PARAMETERS, parent, document),
      config(config),
      tabGiven(tabGiven),
      initialPage(initialPage)
{}

// The pages go before the screen's own parts.
COtherParametersDialog::~COtherParametersDialog()
{
  // Each window is destroyed while its page object is still complete. Left to the base class
  // destructor, the window would go when the derived part of the page no longer exists.
  for (auto& page : pages) {
    if (page && page->m_hWnd != nullptr)
      page->DestroyWindow();
    page.reset();
  }
}

// A stored index may be out of range for the present pages; with four pages 3 is kept and 4 falls
// back to 0.
size_t COtherParametersDialog::StoredPageIndex(uint32_t stored) { return stored < kPagesNum ? stored : 0; }

MenuKeys COtherParametersDialog::CreateMenuKeys()
{
  // Fills keys, which ShowPage uses without a null check for the current page and the template
  // key, so the keys must exist before a page is shown.
  for (size_t page = 0; page < kPagesNum; ++page)
    keys[page] = AddStandardMenuKey(kPageSpecs[page].command, kPageSpecs[page].command);
  return {keys[0], keys[1], keys[2], keys[3]};
}

BOOL COtherParametersDialog::OnInitDialog()
{
  CReflectDialog::OnInitDialog();
  SetWindowText(u"Other parameters");
  // The order matters: placing needs the page windows, and showing needs both the windows and the
  // soft keys.
  CreatePages();
  PlacePages();
  ShowPage(InitialPage());
  // The pages scale with the screen as its other parts do.
  for (auto& page : pages)
    GetLayouter().AddControl(*page, LayoutOptions());
  GetLayouter().FitToScreen();
  // FALSE tells Windows that the focus is already set; TRUE would move it from the page to the
  // first control of this screen.
  return FALSE;
}

void COtherParametersDialog::CreatePages()
{
  // The device and the length unit are globals set up elsewhere. Two of the pages keep references
  // to the device, so the screen cannot open before it exists.
  OtdrDevice* device = GetAppOtdrDevice();
  FATAL_ASSERT_TEXT(device, "otdrDevice");
  FATAL_ASSERT_TEXT(LenUnit, "LenUnit");
  pages[PageBcRi] = std::make_unique<CBcRiParametersDialog>(this, *device);
  pages[PageAutoSave] = std::make_unique<CAutoSaveParametersDialog>(this, config, Document(), GetAppFileSystem());
  pages[PagePassFail] =
      std::make_unique<CPassFailThresholdsDialog>(this, GetAppPassFailThresholds(), *device, *LenUnit, config);
  pages[PagePon] = std::make_unique<CPonDialog>(this, config);
  for (size_t page = 0; page < kPagesNum; ++page)
    FATAL_ASSERT_TEXT(pages[page]->Create(kPageSpecs[page].templateId, this), "page->Create(templateId, this)");
}

void COtherParametersDialog::PlacePages()
{
  CWnd* area = GetDlgItem(IDC_OP_PAGE_AREA);
  FATAL_ASSERT_TEXT(area, "tabCtrl");
  CRect rect;
  area->GetWindowRect(&rect);
  // GetWindowRect answers in screen coordinates, while MoveWindow on a child expects those of the
  // parent's client area.
  ScreenToClient(&rect);
  for (auto& page : pages)
    page->MoveWindow(&rect, TRUE);
}

// An index given by the caller must be valid and is asserted; one from the configuration is only
// corrected.
size_t COtherParametersDialog::InitialPage() const
{
  if (tabGiven) {
    FATAL_ASSERT_TEXT(initialPage < kPagesNum, "initialTabIndex < tabsNum");
    return initialPage;
  }
  return StoredPageIndex(config.GetOtherParametersDialogActiveTabIndex());
}

COtherParametersDialogTabDialog& COtherParametersDialog::GetPage(size_t page) const
{
  FATAL_ASSERT_TEXT(page < kPagesNum && pages[page], "pages[index]");
  return *pages[page];
}

CBcRiParametersDialog& COtherParametersDialog::GetBcRiPage() const
{
  // The cast holds because CreatePages puts this very type at this index; the other typed getters
  // rest on the same rule.
  return static_cast<CBcRiParametersDialog&>(GetPage(PageBcRi));
}

CAutoSaveParametersDialog& COtherParametersDialog::GetAutoSavePage() const
{
  return static_cast<CAutoSaveParametersDialog&>(GetPage(PageAutoSave));
}

CPassFailThresholdsDialog& COtherParametersDialog::GetPassFailPage() const
{
  return static_cast<CPassFailThresholdsDialog&>(GetPage(PagePassFail));
}

CPonDialog& COtherParametersDialog::GetPonPage() const { return static_cast<CPonDialog&>(GetPage(PagePon)); }

// Leaves exactly one key highlighted, and works for the first page as well as for a switch.
// Nothing is applied here, so edits on the page being left stay in its controls until OnOK.
void COtherParametersDialog::ShowPage(size_t page)
{
  FATAL_ASSERT_TEXT(page < kPagesNum, "index < tabsNum");
  for (CMenuKey* key : keys)
    if (key != nullptr)
      key->SetHighlighted(FALSE);
  keys[page]->SetHighlighted(TRUE);
  CMenuKey* templateKey = keys[PageAutoSave];
  FATAL_ASSERT(templateKey->IsKindOf(RUNTIME_CLASS(CCompositedBitmapMenuKey)));
  // This key has two jobs: from another page it opens the auto-save page, and on that page it
  // makes a folder. Its picture follows the page so that it names what the next press does.
  static_cast<CCompositedBitmapMenuKey*>(templateKey)
      ->SetTextBitmap(page == PageAutoSave ? IDB_OP_KEY_FOLDER_TEMPLATE : IDB_OP_KEY_NAME_TEMPLATE);
  // Pages shown before stay shown: the one on top covers them.
  COtherParametersDialogTabDialog& shown = GetPage(page);
  shown.ShowWindow(SW_SHOW);
  // Changes only the stacking order. With SWP_NOSIZE set, the page's OnWindowPosChanged does not
  // lay it out again.
  shown.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The page passes the focus on to its first control in its own OnSetFocus.
  shown.SetFocus();
  currentPage = page;
}

// Pages are applied before the dialog ends because they read their values from controls that still
// have to exist.
void COtherParametersDialog::OnOK()
{
  for (auto& page : pages)
    if (page)
      page->Apply();
  config.SetOtherParametersDialogActiveTabIndex(static_cast<uint32_t>(currentPage));
  EndDialog(IDOK);
}

// Escape keeps the changes: it takes the same path as OK, and the screen has no way to cancel.
BOOL COtherParametersDialog::OnEscapeKey()
{
  OnOK();
  return TRUE;
}

void COtherParametersDialog::OnBcRiKey(NMHDR*, LRESULT* result)
{
  ShowPage(PageBcRi);
  *result = 0;
}

void COtherParametersDialog::OnNameTemplateKey(NMHDR*, LRESULT* result)
{
  // The test uses currentPage, which ShowPage sets last, so the press that opens the page does not
  // also create a folder.
  if (currentPage != PageAutoSave)
    ShowPage(PageAutoSave);
  else
    GetAutoSavePage().CreateNewFolder();
  *result = 0;
}

void COtherParametersDialog::OnPassFailKey(NMHDR*, LRESULT* result)
{
  ShowPage(PagePassFail);
  *result = 0;
}

void COtherParametersDialog::OnPonKey(NMHDR*, LRESULT* result)
{
  ShowPage(PagePon);
  *result = 0;
}

// Opens at the given page and ignores the stored index, but closing through OnOK still stores the
// page that was current.
INT_PTR RunOtherParametersDialog(CWnd* parent, CCEMorvikReflectDoc& document, size_t page)
{
  COtherParametersDialog dialog(parent, document, GetAppConfiguration(), true, page);
  return dialog.DoModal();
}

/*
 * Adds the property pages to the Properties window and keeps their shared dialog object alive as
 * long as it is needed. AddPages fills one SorPropertyDialog from the readable files, and each
 * page gets a record in its lParam that points to it. The page procedure stores that pointer in
 * DWLP_USER and hands commands and Apply to the dialog. m_PageCount counts the records, plus a
 * temporary hold by AddPages, and whoever brings it to 0 deletes the dialog.
 */
#include "PropSheetImpl.h"

#include <string>

#include "Kivra/ActivationScope.h"
#include "Kivra/KivraMaker.h"
#include "Kivra/KivraModule.h"
#include "Kivra/KivraShellExt.h"
#include "Kivra/SorTraceCache.h"
#include "Kivra/impl/SorPropertyDialog.h"
#include "win/commctrl.h"
#include "win/module.h"
#include "win/process.h"
#include "win/sysinfo.h"

namespace {

// The page record's lParam: the pages' shared dialog and the page's template.
struct PageReference {
  SorPropertyDialog* dialog;
  uint16_t templateId;
};

using CreatePageFunction = HPROPSHEETPAGE(WINAPI*)(LPCPROPSHEETPAGEW);
using DestroyPageFunction = BOOL(WINAPI*)(HPROPSHEETPAGE);

// The common controls' page functions, taken from the system's library
// once for the process.
struct PageFunctions {
  // Either both are set or both are null, so testing create is enough before calling destroy.
  CreatePageFunction create = nullptr;
  DestroyPageFunction destroy = nullptr;
};

const PageFunctions& pageFunctions()
{
  static const PageFunctions functions = [] {
    PageFunctions f;
    WCHAR folder[MAX_PATH];
    const UINT n = GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
      return f;
    const std::u16string path = std::u16string(folder, n) + u"\\Comctl32.dll";
    HMODULE library = LoadLibraryW(path.c_str());  // kept for the process
    if (!library)
      return f;
    f.create = reinterpret_cast<CreatePageFunction>(GetProcAddress(library, "CreatePropertySheetPageW"));
    f.destroy = reinterpret_cast<DestroyPageFunction>(GetProcAddress(library, "DestroyPropertySheetPage"));
    if (!f.create || !f.destroy)
      f = {};
    return f;
  }();
  return functions;
}

HPROPSHEETPAGE addPropertyPage(LPFNSVADDPROPSHEETPAGE addPage, LPARAM lParam, uint16_t templateId,
                               const char16_t* title, SorPropertyDialog* dialog)
{
  auto* reference = new PageReference{dialog, templateId};
  // Counted before the page exists, since a refused page is released through the callback, which
  // counts down.
  ++dialog->m_PageCount;
  PROPSHEETPAGEW psp = {};
  psp.dwSize = sizeof psp;
  psp.dwFlags = PSP_USETITLE | PSP_USEREFPARENT | PSP_USECALLBACK | PSP_USEFUSIONCONTEXT;
  psp.hInstance = kivraModuleHandle();
  psp.pszTemplate = MAKEINTRESOURCEW(templateId);
  psp.pszTitle = title;
  psp.pfnDlgProc = propertyPageProc;
  psp.lParam = reinterpret_cast<LPARAM>(reference);
  psp.pfnCallback = propertyPageCallback;
  // With PSP_USEREFPARENT the system keeps this count raised for as long as the page exists.
  psp.pcRefParent = &_AtlModule.m_PageCount;
  psp.hActCtx = kivraActivationContext();
  const PageFunctions& functions = pageFunctions();
  HPROPSHEETPAGE page = nullptr;
  if (functions.create) {
    ActivationScope activation;
    page = functions.create(&psp);
  }
  if (page && !addPage(page, lParam)) {
    functions.destroy(page);  // releases the record through the callback
    return nullptr;
  }
  // No page means no release callback will come, so the record and its count are undone here.
  if (!page) {
    delete reference;
    --dialog->m_PageCount;
  }
  return page;
}

SorPropertyDialog* dialogOf(HWND page)
{
  return reinterpret_cast<SorPropertyDialog*>(GetWindowLongPtrW(page, DWLP_USER));
}

}  // namespace

void openMakerWebSite() { ShellExecuteW(nullptr, u"open", makerWebAddress().c_str(), nullptr, nullptr, SW_SHOWNORMAL); }

UINT CALLBACK propertyPageCallback(HWND, UINT message, PROPSHEETPAGEW* record)
{
  if (message == PSPCB_RELEASE && record) {
    auto* reference = reinterpret_cast<PageReference*>(record->lParam);
    if (reference) {
      SorPropertyDialog* dialog = reference->dialog;
      delete reference;
      record->lParam = 0;
      // The last page to go takes the dialog with it. The record is already deleted, so its
      // pointer was copied out first.
      if (--dialog->m_PageCount == 0)
        delete dialog;
    }
  }
  // A nonzero answer to PSPCB_CREATE lets the page be created; for a release it is ignored.
  return 1;
}

INT_PTR CALLBACK propertyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
  case WM_INITDIALOG: {
    const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* reference = record ? reinterpret_cast<PageReference*>(record->lParam) : nullptr;
    if (!reference)
      return 0;
    // Until this is stored dialogOf() gives null, which the cases below check for messages that
    // arrive before WM_INITDIALOG.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(reference->dialog));
    reference->dialog->initControls(page);
    return 0;
  }
  case WM_COMMAND:
    // lParam is the control's window; it is 0 for menu and accelerator commands.
    if (lParam && dialogOf(page))
      return dialogOf(page)->onCommand(page, wParam);
    return 0;
  case WM_NOTIFY: {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
      return 0;
    if (header->code == PSN_APPLY && dialogOf(page)) {
      dialogOf(page)->apply(page);
      // Nonzero tells the dialog manager to use the DWLP_MSGRESULT that apply() has set.
      return 1;
    }
    if ((header->code == NM_CLICK || header->code == NM_RETURN) && header->idFrom == 290) {
      openMakerWebSite();
      return 0;
    }
    return 0;
  }
  default:
    return 0;
  }
}

STDMETHODIMP PropSheetImpl::AddPages(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam)
{
  auto* dialog = new SorPropertyDialog();
  CKivraShellExt* object = kivraShellExt(this);
  const std::vector<std::u16string>& files = static_cast<ShellExtInitImpl*>(object)->getFiles();
  dialog->build(files.size() > 1);
  bool readFailed = false;
  {
    SorTraceCache& cache = SorTraceCache::instance();
    // Held over the whole loop because get() returns a reference into the cache.
    auto guard = cache.lock();
    for (const std::u16string& path : files) {
      CachedSorData& entry = cache.get(path);
      if (entry.valid) {
        dialog->m_Files.push_back(path);
        dialog->addValues(entry.data);
      } else {
        readFailed = true;
      }
    }
  }
  // A count of its own while the pages are added: a refused page releases
  // its record at once, which must not end the dialog the next page needs.
  ++dialog->m_PageCount;
  if (!dialog->m_Files.empty() && pfnAddPage) {
    addPropertyPage(pfnAddPage, lParam, 201, u"SOR: General Parameters", dialog);
    addPropertyPage(pfnAddPage, lParam, 200, u"SOR: Supplier Parameters", dialog);
    addPropertyPage(pfnAddPage, lParam, 202, u"SOR: Measurement Parameters", dialog);
    addPropertyPage(pfnAddPage, lParam, 203, u"SOR: Events", dialog);
  }
  // Unreadable files only cause this message; the pages show the others, and with none readable no
  // page is added.
  if (readFailed)
    MessageBoxW(nullptr, u"Could not read some files", u"Kivra Shell Extension: file read error", MB_ICONWARNING);
  // The pages added own the dialog from now on.
  if (--dialog->m_PageCount == 0)
    delete dialog;
  // With four accepted pages the count went from 1 to 5 and back to 4; with none it ended at 0 and
  // the dialog is gone.
  return S_OK;
}

STDMETHODIMP PropSheetImpl::ReplacePage(EXPPS, LPFNSVADDPROPSHEETPAGE, LPARAM) { return E_NOTIMPL; }

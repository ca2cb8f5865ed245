// The property sheet handler of the Properties window: four pages of the
// selected trace files (General, Supplier, Measurement parameters and
// Events) whose editable fields Apply writes back.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/prsht.h"
#include "win/shobjidl.h"

class SorPropertyDialog;

class PropSheetImpl : public IShellPropSheetExt, public virtual ShellExtBase {
public:
  PropSheetImpl() { addFeature(FeaturePropertyPages); }

  STDMETHOD(AddPages)(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) override;
  STDMETHOD(ReplacePage)(EXPPS uPageID, LPFNSVADDPROPSHEETPAGE pfnReplaceWith, LPARAM lParam) override;
};

// The dialog procedure of the four pages and their records' callback.
INT_PTR CALLBACK propertyPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
UINT CALLBACK propertyPageCallback(HWND window, UINT message, PROPSHEETPAGEW* record);
// Opens the maker's web site in the browser.
void openMakerWebSite();

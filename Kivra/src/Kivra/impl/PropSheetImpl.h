// The property sheet handler of the Properties window. Its pages are not
// built yet: AddPages adds none.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/shobjidl.h"

class PropSheetImpl : public IShellPropSheetExt, public virtual ShellExtBase {
public:
  PropSheetImpl() { addFeature(FeaturePropertyPages); }

  STDMETHOD(AddPages)(LPFNSVADDPROPSHEETPAGE pfnAddPage, LPARAM lParam) override;
  STDMETHOD(ReplacePage)(EXPPS uPageID, LPFNSVADDPROPSHEETPAGE pfnReplaceWith, LPARAM lParam) override;
};

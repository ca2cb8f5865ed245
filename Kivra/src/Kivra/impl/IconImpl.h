// The icon handler: the trace icon (index 1) for a readable trace, the
// question-mark icon (index 0) for anything else, both in the module.
#pragma once

#include "Kivra/ShellExtBase.h"
#include "win/shobjidl.h"

class IconImpl : public IExtractIconW, public virtual ShellExtBase {
public:
  IconImpl() { addFeature(FeatureIcons); }

  STDMETHOD(GetIconLocation)(UINT uFlags, LPWSTR pszIconFile, UINT cchMax, int* piIndex, UINT* pwFlags) override;
  STDMETHOD(Extract)(LPCWSTR pszFile, UINT nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIconSize) override;
};

// The infotip over a trace file: nine properties, one a line, or a fixed
// text for a file that is no readable trace.
#pragma once

#include <string>

#include "Kivra/ShellExtBase.h"
#include "win/shobjidl.h"

class TooltipsImpl : public IQueryInfo, public virtual ShellExtBase {
public:
  TooltipsImpl() { addFeature(FeatureInfoTips); }

  STDMETHOD(GetInfoTip)(DWORD dwFlags, LPWSTR* ppwszTip) override;
  STDMETHOD(GetInfoFlags)(DWORD* pdwFlags) override;

  std::u16string buildInfoTip();
};

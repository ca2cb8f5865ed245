// The selection form of the object's initialisation: the trace files among
// the dropped names, in selection order.
#pragma once

#include <string>
#include <vector>

#include "Kivra/ShellExtBase.h"
#include "win/shobjidl.h"

class ShellExtInitImpl : public IShellExtInit, public virtual ShellExtBase {
public:
  STDMETHOD(Initialize)(const struct _ITEMIDLIST* pidlFolder, IDataObject* pdtobj, HKEY hkeyProgID) override;

  const std::vector<std::u16string>& getFiles() const { return m_Files; }

private:
  std::vector<std::u16string> m_Files;
};

// The path form of the object's initialisation (IPersistFile::Load): the
// trace is taken from the process-wide cache.
#pragma once

#include <string>

#include "Kivra/ShellExtBase.h"
#include "Kivra/SorDataProvider.h"
#include "win/objidl.h"

class PersistFileImpl : public IPersistFile, public virtual ShellExtBase, public SorDataProvider {
public:
  STDMETHOD(GetClassID)(CLSID* pClassID) override;
  STDMETHOD(IsDirty)() override;
  // E_FAIL unless the path ends in ".SOR" (any case).
  STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) override;
  STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) override;
  STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) override;
  STDMETHOD(GetCurFile)(LPOLESTR* ppszFileName) override;

  const std::u16string& getPath() const { return m_Path; }

protected:
  bool loadData(Quendor::Sor::ZrvSorData& data) override;

private:
  std::u16string m_Path;
};

// Whether a name ends in ".SOR" compared without regard to case.
bool hasSorExtension(const char16_t* name, size_t length);

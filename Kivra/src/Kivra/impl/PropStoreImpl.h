// The property handler: the 41 schema properties of the trace under the
// one format identifier, computed once from the object's trace; read-only.
#pragma once

#include <cstring>
#include <map>

#include "Kivra/ShellExtBase.h"
#include "common/sor/ZrvSorData.h"
#include "common/win/PropSysLibrary.h"
#include "win/propsys.h"

// {0F4D0058-C333-494D-BF61-001E6CF7177C}
inline constexpr GUID SorPropertyFormatGuid = {
    0x0F4D0058, 0xC333, 0x494D, {0xBF, 0x61, 0x00, 0x1E, 0x6C, 0xF7, 0x17, 0x7C}};

constexpr DWORD kPropertyStoreKeyCount = 41;
extern const DWORD s_PropertyStoreKeys[kPropertyStoreKeyCount];

struct PropertyKeyOrder {
  bool operator()(const PROPERTYKEY& a, const PROPERTYKEY& b) const
  {
    const int c = std::memcmp(&a.fmtid, &b.fmtid, sizeof(GUID));
    return c != 0 ? c < 0 : a.pid < b.pid;
  }
};

class PropStoreImpl : public IPropertyStore, public virtual ShellExtBase {
public:
  PropStoreImpl();
  ~PropStoreImpl() override;

  STDMETHOD(GetCount)(DWORD* cProps) override;
  STDMETHOD(GetAt)(DWORD iProp, PROPERTYKEY* pkey) override;
  STDMETHOD(GetValue)(REFPROPERTYKEY key, PROPVARIANT* pv) override;
  STDMETHOD(SetValue)(REFPROPERTYKEY key, REFPROPVARIANT propvar) override;
  STDMETHOD(Commit)() override;

  // The value of one offered property as the store hands it out.
  static PROPVARIANT propertyToPropVariant(const Quendor::Sor::SorData& trace, DWORD pid);

private:
  void initKeys();
  void fillValues();

  std::map<PROPERTYKEY, PROPVARIANT, PropertyKeyOrder> m_Values;
  bool m_Filled = false;
  Quendor::Windows::PropSysLibrary m_PropSys;
};

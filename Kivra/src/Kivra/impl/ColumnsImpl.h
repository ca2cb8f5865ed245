// The column provider of the details view: up to 41 trace properties as
// "SOR: " columns, chosen by the shown-columns setting.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "Kivra/ShellExtBase.h"
#include "common/sor/ZrvSorData.h"
#include "win/shobjidl.h"

struct ColumnDefinition {
  int32_t prop;
  VARTYPE type;
  DWORD state;
  UINT width;
  void (*value)(const Quendor::Sor::SorData& trace, int32_t prop, VARIANT* out);
};

class ColumnsImpl : public virtual ShellExtBase, public IColumnProvider {
public:
  ColumnsImpl() { addFeature(FeatureColumns); }

  STDMETHOD(Initialize)(LPCSHCOLUMNINIT psci) override;
  STDMETHOD(GetColumnInfo)(DWORD dwIndex, SHCOLUMNINFO* psci) override;
  STDMETHOD(GetItemData)(LPCSHCOLUMNID pscid, LPCSHCOLUMNDATA pscd, VARIANT* pvarData) override;

  // The columns offered now: rebuilt from the setting on every call.
  static std::vector<ColumnDefinition> getShownColumns();
  // The property numbers of "ShownColumns"; throws RegistryException.
  static std::set<int32_t> readShownColumns();
  // Clears the variant and stores the property's text as a VT_BSTR.
  static void columnValueAsBstr(const Quendor::Sor::SorData& trace, int32_t prop, VARIANT* out);
};

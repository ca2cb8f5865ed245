// The controls of the four trace-file property pages, bound to the trace
// properties they show, with the files they came from. Shared by the pages
// of one Properties window and deleted when the last page is released.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kivra/impl/ComboBox.h"
#include "Kivra/impl/EditBox.h"
#include "Kivra/impl/Label.h"
#include "Kivra/impl/PropertyDialog.h"
#include "Kivra/impl/Table.h"
#include "common/sor/ZrvSorData.h"

struct PropertyBinding {
  MultiValueControl* value;
  Label* name;
  Label* unit;  // null without a unit label
  void (*addValue)(const Quendor::Sor::ZrvSorData&, MultiValueControl&, int32_t);
  void (*apply)(Quendor::Sor::ZrvSorData&, MultiValueControl&, int32_t);  // null when read-only
  int32_t property;
};

class SorPropertyDialog : public PropertyDialog {
public:
  // The controls of every page; the events list is enabled for one file only.
  void build(bool severalFiles);
  // One file's values into every control, in file order.
  void addValues(const Quendor::Sor::ZrvSorData& trace);
  // Writes the user's changes into every file; the page's message result
  // keeps the Properties window open when a file could not be written.
  void apply(HWND page);

  std::vector<std::u16string> m_Files;
  std::vector<PropertyBinding> m_Bindings;
  int32_t m_PageCount = 0;

private:
  void bind(uint32_t page, MultiValueControl* value, uint32_t nameId, uint32_t unitId, int32_t property, bool editable,
            bool combo);
  void fillEventsTable(const Quendor::Sor::ZrvSorData& trace);

  Table* m_Events = nullptr;
};

// The key-event list's rows of a trace: number, kind, distance,
// reflectance, splice loss and loss per km.
std::vector<std::vector<std::u16string>> keyEventRows(const Quendor::Sor::ZrvSorData& trace);

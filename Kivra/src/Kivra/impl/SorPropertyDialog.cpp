/*
 * Builds the controls of the property pages from a table, fills them from trace files and writes
 * the user's edits back. build() creates a value control with its labels for each table row and
 * records the functions that read and write its property. addValues() then runs once per file, so
 * a control can gather several values. apply() goes over the same bindings for each file, through
 * the shared cache and under its lock. The events table stands outside the bindings and is filled
 * only when a single file is selected.
 */
#include "SorPropertyDialog.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "Kivra/SorTraceCache.h"
#include "common/sor/SorTextHelpers.h"
#include "common/sor/sorproperties.h"
#include "common/sor/sorpropertiesaccessor.h"
#include "common/util/StringConversion.h"
#include "win/prsht.h"

using Quendor::Sor::ZrvSorData;

namespace {

// ReadOnlyEdit rows get no function to write them back; the other two kinds do.
enum class BindingKind { ReadOnlyEdit, Edit, Combo };

struct BindingRow {
  // The template number of the page, as AddPages passes it.
  uint32_t page;
  uint32_t valueId;
  BindingKind kind;
  int32_t property;
  uint32_t nameId;
  uint32_t unitId;  // 0: none
};

// In creation order; the value control, its name label and its unit label.
const BindingRow kBindings[] = {
    {201, 201, BindingKind::ReadOnlyEdit, 2, 211, 0},
    {201, 202, BindingKind::Edit, 3, 212, 0},
    {201, 204, BindingKind::Edit, 4, 213, 0},
    {201, 203, BindingKind::Combo, 5, 214, 0},
    {201, 205, BindingKind::Edit, 6, 215, 0},
    {201, 206, BindingKind::Edit, 7, 217, 0},
    {201, 209, BindingKind::Combo, 8, 219, 0},
    {201, 210, BindingKind::Combo, 9, 220, 0},
    {201, 229, BindingKind::Edit, 10, 226, 0},
    {201, 207, BindingKind::Edit, 11, 221, 0},
    {201, 208, BindingKind::Edit, 12, 223, 0},
    {200, 227, BindingKind::ReadOnlyEdit, 13, 225, 0},
    {200, 231, BindingKind::ReadOnlyEdit, 14, 230, 0},
    {200, 233, BindingKind::ReadOnlyEdit, 15, 232, 0},
    {200, 236, BindingKind::ReadOnlyEdit, 16, 234, 0},
    {200, 239, BindingKind::ReadOnlyEdit, 17, 238, 0},
    {200, 241, BindingKind::ReadOnlyEdit, 18, 240, 0},
    {200, 243, BindingKind::ReadOnlyEdit, 19, 242, 0},
    {202, 269, BindingKind::ReadOnlyEdit, 20, 266, 272},
    {202, 247, BindingKind::ReadOnlyEdit, 21, 246, 260},
    {202, 249, BindingKind::ReadOnlyEdit, 22, 248, 0},
    {202, 251, BindingKind::ReadOnlyEdit, 23, 250, 261},
    {202, 253, BindingKind::ReadOnlyEdit, 24, 252, 262},
    {202, 255, BindingKind::ReadOnlyEdit, 25, 254, 263},
    {202, 257, BindingKind::ReadOnlyEdit, 26, 256, 264},
    {202, 259, BindingKind::ReadOnlyEdit, 27, 258, 267},
    {202, 291, BindingKind::ReadOnlyEdit, 28, 292, 293},
    {202, 245, BindingKind::ReadOnlyEdit, 29, 244, 294},
    {202, 295, BindingKind::ReadOnlyEdit, 30, 297, 0},
    {203, 274, BindingKind::ReadOnlyEdit, 31, 289, 268},
    {203, 276, BindingKind::ReadOnlyEdit, 32, 275, 265},
    {203, 278, BindingKind::ReadOnlyEdit, 33, 277, 279},
    {203, 281, BindingKind::ReadOnlyEdit, 34, 280, 282},
};

constexpr uint32_t kEventsPage = 203;
constexpr uint32_t kEventsId = 288;

void addEditValue(const ZrvSorData& trace, MultiValueControl& control, int32_t prop)
{
  // The cast holds because bind() pairs this function with an EditBox only; the combo functions
  // rely on the same pairing.
  static_cast<EditBox&>(control).addValue(Quendor::Sor::getPropertyTextW(prop, trace));
}

void addComboValue(const ZrvSorData& trace, MultiValueControl& control, int32_t prop)
{
  static_cast<ComboBox&>(control).addValue(Quendor::Sor::getPropertyTextW(prop, trace));
}

// Leaves the trace alone if the control stands for several values or was not changed, so untouched
// fields keep each file's own value.
void applyEditValue(ZrvSorData& trace, MultiValueControl& control, int32_t prop)
{
  if (control.isMultiple() || !control.isChanged())
    return;
  Quendor::Sor::setPropertyTextW(prop, trace, static_cast<EditBox&>(control).getText());
}

void applyComboValue(ZrvSorData& trace, MultiValueControl& control, int32_t prop)
{
  if (control.isMultiple() || !control.isChanged())
    return;
  Quendor::Sor::setPropertyTextW(prop, trace, static_cast<ComboBox&>(control).getText());
}

std::u16string fixed(double value, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return Quendor::ansiToWide(text);
}

// A property with no fixed choices gives an empty list.
std::vector<std::u16string> comboItems(int32_t prop)
{
  std::vector<std::string> narrow;
  if (prop == Quendor::Sor::GeneralFiberType) {
    for (uint16_t code : {651, 652, 653, 655})
      narrow.push_back(Quendor::Sor::fiberTypeToText(code));
  } else if (prop == Quendor::Sor::GeneralCondition) {
    narrow = Quendor::Sor::getConditionNames();
  } else if (prop == Quendor::Sor::GeneralTraceType) {
    narrow = Quendor::Sor::getTraceTypeNames();
  }
  std::vector<std::u16string> items;
  for (const std::string& text : narrow)
    items.push_back(Quendor::ansiToWide(text));
  return items;
}

}  // namespace

// Each row has six cells in the order of the columns build() sets; a value that does not apply
// becomes an empty cell, so that later cells keep their column.
std::vector<std::vector<std::u16string>> keyEventRows(const ZrvSorData& trace)
{
  std::vector<std::vector<std::u16string>> rows;
  const auto& events = trace.KeyEvents.events;
  for (size_t i = 0; i < events.size(); ++i) {
    const auto& event = events[i];
    // An empty EC reads as '0', the kind shown as S, and a missing second character as a blank
    // that matches neither end test.
    const char kind = event.EC.empty() ? '0' : event.EC[0];
    const char end = event.EC.size() > 1 ? event.EC[1] : ' ';
    std::vector<std::u16string> row;
    row.push_back(fixed(static_cast<double>(i), 0));
    row.push_back(kind == '0' ? u"S" : u"R");
    double distance = trace.timeToDistance(trace.positionToTime(event.EPT));
    // Without a group index there is no distance to show.
    if (!std::isfinite(distance))
      row.push_back(u"");
    else
      row.push_back(fixed(distance < 0 ? 0 : distance, 4));
    // ER is divided by 1000: -45200 becomes -45.200, and kind '2' puts > in front. Kind '0' leaves
    // the cell empty.
    if (kind != '0')
      row.push_back((kind == '2' ? u">" : u"") + fixed(event.ER / 1000.0, 3));
    else
      row.push_back(u"");
    // For the first event the last two columns stay empty.
    if (i == 0) {
      row.push_back(u"");
      row.push_back(u"");
    } else {
      // At an 'E' or 'D' event the loss is given as a bound from FxdParams.ET: 65000 reads as
      // >65.000.
      if (end == 'E' || end == 'D')
        row.push_back(u">" + fixed(trace.FxdParams.ET / 1000.0, 3));
      else
        row.push_back(fixed(event.EL / 1000.0, 3));
      row.push_back(fixed(event.ACI / 1000.0, 3));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Takes over value, which must come from new. The binding keeps plain pointers, so it is valid as
// long as the dialog owns the controls.
void SorPropertyDialog::bind(uint32_t page, MultiValueControl* value, uint32_t nameId, uint32_t unitId,
                             int32_t property, bool editable, bool combo)
{
  auto name = std::make_unique<Label>(page, nameId, Quendor::Sor::getPropertyNameW(property) + u":");
  std::unique_ptr<Label> unit;
  if (unitId)
    unit = std::make_unique<Label>(page, unitId, Quendor::Sor::getPropertyUnitW(property));
  // Filled before the labels are moved into the dialog, after which name and unit hold nothing.
  PropertyBinding binding{value,
                          name.get(),
                          unit.get(),
                          combo ? addComboValue : addEditValue,
                          editable ? (combo ? applyComboValue : applyEditValue) : nullptr,
                          property};
  addControl(std::unique_ptr<Control>(value));
  addControl(std::move(name));
  if (unit)
    addControl(std::move(unit));
  m_Bindings.push_back(binding);
}

// Must run once, before addValues(): a second run would create every control and binding again.
void SorPropertyDialog::build(bool severalFiles)
{
  for (const BindingRow& row : kBindings) {
    const bool readOnly = row.kind == BindingKind::ReadOnlyEdit;
    if (row.kind == BindingKind::Combo) {
      auto* combo = new ComboBox(row.page, row.valueId, false);
      bind(row.page, combo, row.nameId, row.unitId, row.property, true, true);
      for (const std::u16string& item : comboItems(row.property))
        combo->addItem(item);
    } else {
      bind(row.page, new EditBox(row.page, row.valueId, readOnly), row.nameId, row.unitId, row.property, !readOnly,
           false);
    }
  }
  auto events = std::make_unique<Table>(kEventsPage, kEventsId, true);
  m_Events = events.get();
  addControl(std::move(events));
  m_Events->setColumns({u"#", u"", u"Distance, km", u"Reflectance, dB", u"Splice loss, dB", u"OF loss dB/km"});
  const int32_t widths[] = {20, 20, 60, 70, 70, 70};
  m_Events->setColumnWidths(widths, 6);
  // Disabling the table also keeps fillEventsTable() from mixing the events of several files.
  m_Events->setEnabled(!severalFiles);
}

void SorPropertyDialog::addValues(const ZrvSorData& trace)
{
  for (const PropertyBinding& binding : m_Bindings)
    binding.addValue(trace, *binding.value, binding.property);
  fillEventsTable(trace);
}

void SorPropertyDialog::fillEventsTable(const ZrvSorData& trace)
{
  if (!m_Events || !m_Events->isEnabled())
    return;
  for (auto& row : keyEventRows(trace))
    m_Events->addRow(std::move(row));
}

void SorPropertyDialog::apply(HWND page)
{
  // A file that fails is counted and passed over, so the others are still written.
  int failures = 0;
  SorTraceCache& cache = SorTraceCache::instance();
  for (const std::u16string& path : m_Files) {
    // Taken anew for each file and released at the end of each round, so it is not held while the
    // message box below is open.
    auto guard = cache.lock();
    // The cache reads a file changed since the pages were filled anew, so
    // only the user's changes go over its newest contents.
    CachedSorData& entry = cache.get(path);
    if (!entry.valid) {
      ++failures;
      continue;
    }
    for (const PropertyBinding& binding : m_Bindings)
      if (binding.apply)
        binding.apply(entry.data, *binding.value, binding.property);
    if (!cache.write(path, entry.data))
      ++failures;
  }
  if (failures) {
    MessageBoxW(nullptr, u"Could not write some files", u"Write error", MB_ICONWARNING);
    // The sheet takes this as a refusal and stays open; it counts only because propertyPageProc
    // returns 1.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
  } else {
    SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  }
}

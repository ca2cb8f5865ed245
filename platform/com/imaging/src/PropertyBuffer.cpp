/*
 * Packs a list of property items into one flat block and reads such a block back. A caller asks
 * for the size, provides that much memory and has it filled; the pointers written aim into that
 * same memory, so it must stay in place while the items are used. Reading copies the values, so
 * its result outlives the source.
 */
#include "PropertyBuffer.h"

#include <cstring>

namespace imaging {

UINT PropertyBufferSize(const Properties& properties)
{
  size_t total = sizeof(PropertyItem) * properties.size();
  for (const Property& p : properties)
    total += p.value.size();
  return static_cast<UINT>(total);
}

HRESULT FillPropertyBuffer(const Properties& properties, UINT totalSize, UINT count, PropertyItem* items)
{
  if (!items || count != properties.size() || totalSize < PropertyBufferSize(properties))
    return E_INVALIDARG;
  // With two items the first value starts at byte 2 * sizeof(PropertyItem), and the values follow
  // without padding.
  auto* values = reinterpret_cast<uint8_t*>(items + count);
  for (UINT i = 0; i < count; ++i) {
    const Property& p = properties[i];
    items[i].id = p.id;
    items[i].type = p.type;
    items[i].length = static_cast<ULONG>(p.value.size());
    items[i].value = values;
    if (!p.value.empty())
      std::memcpy(values, p.value.data(), p.value.size());
    values += p.value.size();
  }
  return S_OK;
}

Properties ReadPropertyItems(UINT count, const PropertyItem* items)
{
  Properties result;
  // Null items give an empty list, whatever the count.
  for (UINT i = 0; items && i < count; ++i) {
    Property p;
    p.id = items[i].id;
    p.type = items[i].type;
    if (items[i].value && items[i].length > 0) {
      const auto* bytes = static_cast<const uint8_t*>(items[i].value);
      p.value.assign(bytes, bytes + items[i].length);
    }
    result.push_back(std::move(p));
  }
  return result;
}

void SetProperty(Properties& properties, Property property)
{
  for (Property& p : properties)
    if (p.id == property.id) {
      p = std::move(property);
      return;
    }
  properties.push_back(std::move(property));
}

}  // namespace imaging

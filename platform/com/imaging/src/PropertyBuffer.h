// Property items in one block: the array of items first, their values
// after it, each item's value pointing into the block.
#pragma once

#include "Pixels.h"

namespace imaging {

// Bytes the block of the items takes.
UINT PropertyBufferSize(const Properties& properties);
// Writes the block; E_INVALIDARG when the size or count does not match.
HRESULT FillPropertyBuffer(const Properties& properties, UINT totalSize, UINT count, PropertyItem* items);
Properties ReadPropertyItems(UINT count, const PropertyItem* items);
// Replaces the item of the same id, or adds it.
void SetProperty(Properties& properties, Property property);

}  // namespace imaging

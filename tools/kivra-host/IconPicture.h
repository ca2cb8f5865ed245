// The picture of an icon as the file manager would draw it from an icon
// location: the module's icon group at the given index.
#pragma once

#include <string>

// Writes the icon at 192 (magnified), 48, 32 and 16 pixels on a white
// strip into a PNG; false with a reason in `error`.
bool saveIconPicture(const std::u16string& location, int index, const std::string& pngPath, std::string& error);
// The resource number of the index-th icon group of the module, 0 if none.
int iconGroupId(const std::u16string& location, int index);

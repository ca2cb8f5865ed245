// The Properties window of selected trace files: the pages the property
// sheet handlers add, in a property sheet. Edits and Apply can be scripted
// and every page saved as PNG; a scripted window closes when its script is
// done, one without a script stays until the user closes it.
#pragma once

#include <string>
#include <vector>

#include "HostCommon.h"

int propsheet(const Options& options, const std::vector<std::u16string>& files);

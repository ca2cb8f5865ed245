// One threshold set per laser: a section of the thresholds' own file.
#pragma once

class TTH;

// False when the file cannot be loaded (the thresholds stay as they are).
bool ReadThresholdSection(TTH& thresholds, const char* sectionName);

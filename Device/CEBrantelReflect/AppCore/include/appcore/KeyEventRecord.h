// One key event as the events views hand it out and take it in: distances
// in km, levels in dB.
#pragma once

#include <string>

class TSorData;
class TSorBlockKeyEvents1E;

struct KeyEventRecord {
  double position = 0;
  double ML[5] = {};
  double attenuation = 0;  // dB/km
  double loss = 0;         // dB
  double reflectance = 0;  // dB
  std::string code;
  std::string technique;
  std::string comment;
};

KeyEventRecord ReadKeyEventRecord(const TSorData& data, const TSorBlockKeyEvents1E& event);
// Values beyond the fields' ranges stop at their ends instead of wrapping.
void WriteKeyEventRecord(const TSorData& data, const KeyEventRecord& record, TSorBlockKeyEvents1E& event);

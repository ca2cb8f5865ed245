// When, with which instrument and on which fibre and wavelength a trace was
// measured.
#pragma once

#include "tracereport/SimpleTable.h"

class TSorData;
class TLenUnit;

namespace treport {

class IntroInfoTable : public SimpleReportTable {
public:
  IntroInfoTable(const TSorData& trace, TLenUnit& units);
};

// The instrument's serial: the trimmed OTDR field when it reads as a number
// above 0, else the module serial.
std::string InstrumentSerial(const TSorData& trace);

}  // namespace treport

/*
 * Fills three one-cell rows with the date and time, the instrument and the fibre, each converted
 * to UTF-8 as it is added. All three parameter blocks are required, and InstrumentSerial relies on
 * its caller having checked the supplier block.
 */
#include "tracereport/IntroInfoTable.h"

#include <cstdio>

#include "rengine/ReportAssert.h"
#include "sor/TLenUnit.h"
#include "sor/TSorData.h"
#include "tracereport/TraceText.h"

namespace treport {

std::string InstrumentSerial(const TSorData& trace)
{
  std::string otdr = trace.SupplierParameters->OTDR.c_str();
  size_t begin = 0;
  // The cast keeps bytes from 128 up from counting as negative and being trimmed with the blanks.
  while (begin < otdr.size() && static_cast<unsigned char>(otdr[begin]) <= 32) {
    ++begin;
  }
  size_t end = otdr.size();
  while (end > begin && static_cast<unsigned char>(otdr[end - 1]) <= 32) {
    --end;
  }
  const std::string trimmed = otdr.substr(begin, end - begin);
  int number = 0;
  // A leading number is enough: "123A" is returned whole, while "A12", "0" and "-5" fall back to
  // OMSN.
  if (std::sscanf(trimmed.c_str(), "%d", &number) == 1 && number > 0) {
    return trimmed;
  }
  return trace.SupplierParameters->OMSN.c_str();
}

IntroInfoTable::IntroInfoTable(const TSorData& trace, TLenUnit& units)
{
  RENGINE_ASSERT(trace.FixedParameters);
  RENGINE_ASSERT(trace.SupplierParameters);
  RENGINE_ASSERT(trace.GeneralParameters);
  const std::string when = trace.FixedParameters->GetDateTimeText().c_str();
  const std::string instrument =
      std::string(trace.SupplierParameters->MFID.c_str()) + " " + "#" + InstrumentSerial(trace);
  char fibre[64];
  units.FormatFibreType(fibre, sizeof fibre, trace.GeneralParameters->FT, trace.GeneralParameters->NW);
  AddRow({PlainCell(SorTextToUtf8(trace, when.c_str()))});
  AddRow({PlainCell(SorTextToUtf8(trace, instrument.c_str()))});
  AddRow({PlainCell(SorTextToUtf8(trace, fibre))});
}

}  // namespace treport

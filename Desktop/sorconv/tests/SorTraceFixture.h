// Trace files made here for the export tests: a model filled field by field
// and written by the trace writer, so the exports read real file bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sor/TSorData.h"
#include "sor/TSorFile.h"

namespace sorconv_test {

struct EventFields {
  int32_t ept;
  int16_t el;
  int16_t aci;
  const char* code = "0F9999";
  int32_t er = 0;
};

// The trace of the worked example: GI 146800, UO 0, three non-reflective
// events, six points of the first group at 50 time units apart.
inline void FillWorkedExample(TSorData& trace)
{
  trace.FixedParameters->DTS = 1700000000u;
  trace.SupplierParameters->OMID = "SM";
  trace.GeneralParameters->NW = 1550;
  trace.GeneralParameters->UO = 0;
  trace.FixedParameters->SetPulseWidthsCount(1);
  trace.FixedParameters->PWU[0] = 1000;
  trace.FixedParameters->DS[0] = 500000;
  trace.FixedParameters->NPPW[0] = 6;
  trace.FixedParameters->GI = 146800;
  trace.FixedParameters->AR = 245000;
  trace.FixedParameters->AT = 30;
  trace.FixedParameters->BC = 800;
  trace.DataPoints->FirstGroup()->SF = 1000;
  trace.DataPoints->FirstGroup()->Points = {0, 12345, 20000, 1, 65535, 3000};
  trace.KeyEvents->ORL = 32500;
  trace.KeyEvents->EEL = 4321;
}

inline void SetEvents(TSorData& trace, const std::vector<EventFields>& events)
{
  trace.KeyEvents->Events.Clear();
  int16_t number = 1;
  for (const EventFields& fields : events) {
    auto* event = new TSorBlockKeyEvents1E();
    event->EN = number++;
    event->EPT = fields.ept;
    event->EL = fields.el;
    event->ACI = fields.aci;
    event->EC = fields.code;
    event->ER = fields.er;
    trace.KeyEvents->Events.Add(event);
  }
  trace.KeyEvents->TNKE = static_cast<int16_t>(events.size());
}

inline const std::vector<EventFields> WorkedExampleEvents = {
    {0, 120, 0},
    {100000, 350, 200},
    {250000, 500, 210},
};

inline std::vector<char> WriteTrace(TSorData& trace)
{
  TSorFile out("mw");
  trace.Write(out);
  return std::vector<char>(reinterpret_cast<const char*>(out.GetBuffer()),
                           reinterpret_cast<const char*>(out.GetBuffer()) + out.GetBufferSize());
}

inline std::vector<char> WorkedExampleBytes()
{
  TSorData trace;
  FillWorkedExample(trace);
  SetEvents(trace, WorkedExampleEvents);
  return WriteTrace(trace);
}

// Offset of the body of a block (the byte after its identifier), -1 when
// the block is not in the bytes. The first match is the Map's entry.
inline int64_t BlockBodyOffset(const std::vector<char>& bytes, const char* id)
{
  const std::string needle(id, std::strlen(id) + 1);
  const std::string text(bytes.begin(), bytes.end());
  const size_t inMap = text.find(needle);
  if (inMap == std::string::npos)
    return -1;
  const size_t block = text.find(needle, inMap + needle.size());
  return block == std::string::npos ? -1 : static_cast<int64_t>(block + needle.size());
}

}  // namespace sorconv_test

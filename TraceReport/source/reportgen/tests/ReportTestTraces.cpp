/*
 * Makes the traces that the report tests work on. A link description is read from disk and
 * simulated into a TSorData, tests then append key events to it, and the finished trace is written
 * into memory as file bytes. A link that cannot be loaded throws, which fails the test.
 */
#include "ReportTestTraces.h"

#include <cmath>
#include <stdexcept>

#include "SyntheticTrace.h"

namespace reporttest {

std::unique_ptr<TSorData> SyntheticTrace(const std::string& link)
{
  LinkDescription description;
  std::string error;
  if (!LoadLinkDescription(std::string(LINKS_DIR) + "/" + link + ".link", description, error)) {
    throw std::runtime_error("link: " + error);
  }
  auto trace = std::make_unique<TSorData>();
  trace->CreateBlocks();
  FillSorData(AcquireSyntheticTrace(description), 1000000000u, 1000000000, *trace);
  return trace;
}

void AddEvent(TSorData& trace, double km, const char* code, int16_t loss, int32_t reflectance, int16_t attenuation,
              double extentKm)
{
  auto* e = new TSorBlockKeyEvents1E();
  // Positions are rounded to whole time units, so a distance read back is only close to km.
  e->EPT = static_cast<int32_t>(std::lround(trace.DistanceToTime(km)));
  e->ML0 = e->EPT;
  e->ML1 = e->EPT;
  e->ML2 = static_cast<int32_t>(std::lround(trace.DistanceToTime(km + extentKm)));
  e->EC = code;
  e->EL = loss;
  e->ReadLoss = loss;
  e->ER = reflectance;
  e->ACI = attenuation;
  trace.KeyEvents->Events.Add(e);
  // The stored count must follow the list, and the numbers are renewed after each addition.
  trace.KeyEvents->TNKE = static_cast<int16_t>(trace.KeyEvents->Events.Count());
  trace.KeyEvents->Renumber();
}

std::vector<uint8_t> WriteBytes(TSorData& trace)
{
  TSorFile stream("m");
  trace.Write(stream);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferSize());
}

}  // namespace reporttest

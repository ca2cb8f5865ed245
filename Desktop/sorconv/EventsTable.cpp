#include "EventsTable.h"

#include <cstdint>
#include <string>
#include <utility>

#include "CsvFile.h"
#include "CsvFormatters.h"
#include "sor/SorDistance.h"
#include "sor/TSorData.h"

namespace {

// km of an event time, one way: (299792.5 / (GI x 0.00001)) x (EPT - UO) x
// 1e-10, in this order. The difference is taken in double so that no
// stored pair of times can overflow it.
double EventDistance(const TSorData& trace, int32_t ept)
{
  const double gi = trace.FixedParameters->GI;
  const double uo = trace.GeneralParameters->UO;
  return SorDistance::KmOfTime(static_cast<double>(ept) - uo, SorDistance::GroupIndex(gi));
}

bool IsEndEvent(const TSorBlockKeyEvents1E& event)
{
  const TString& code = event.EC;
  if (code.Length() < 2)
    return false;
  const char c = code.c_str()[1];
  return c == 'E' || c == 'D' || c == 'O';
}

bool IsReflective(const TSorBlockKeyEvents1E& event) { return event.EC.c_str()[0] != '0'; }

// Event i of the list; the last one past its end.
const TSorBlockKeyEvents1E* EventAt(const TSorBlockKeyEvents& events, int32_t i)
{
  const int32_t count = events.Events.Count();
  if (count < 1)
    return nullptr;
  return events.Events.At(i < count ? i : count - 1);
}

}  // namespace

void AddLossSummary(CsvFile& table, const TSorData& trace)
{
  const TSorBlockKeyEvents& events = *trace.KeyEvents;
  // The backscatter coefficient is stored in 0.1 dB below 0 dB.
  const int32_t bc = trace.FixedParameters->BC;
  table.AddPair("Backscatter Level", DoubleToText(-bc * 0.1, " dB", 3));
  table.AddEmptyRow();
  table.AddPair("Optical Return Loss", DoubleToText(events.ORL * 0.001, " dB", 3));
  table.AddPair("End to End Loss", DoubleToText(events.EEL * 0.001, " dB", 3));
  table.AddEmptyRow();
  table.AddEmptyRow();
}

void AddEventsTable(CsvFile& table, const TSorData& trace)
{
  table.AddRow({"EventNo", "Distance(km)", "Splice Loss(dB)", "Return Loss(dB)", "Cumul-Loss(dB)", "dB/km",
                "Event Type", "Section IOR"});
  double cumulativeLoss = 0.0;
  const TSorBlockKeyEvents& events = *trace.KeyEvents;
  for (int32_t i = 0; i < events.TNKE; ++i) {
    const TSorBlockKeyEvents1E* event = EventAt(events, i);
    if (event == nullptr)
      break;
    AddEventRow(table, trace, *event, i, cumulativeLoss);
  }
}

void AddEventRow(CsvFile& table, const TSorData& trace, const TSorBlockKeyEvents1E& event, int index,
                 double& cumulativeLoss)
{
  const bool end = IsEndEvent(event);
  const bool reflective = IsReflective(event);
  const double loss = event.ReadLoss * 0.001;
  const double distance = EventDistance(trace, event.EPT);

  std::string cumulative;
  if (index > 0) {
    // The section up to this event, priced by this event's attenuation.
    const TSorBlockKeyEvents1E* previous = EventAt(*trace.KeyEvents, index - 1);
    cumulativeLoss += (distance - EventDistance(trace, previous->EPT)) * (event.ACI * 0.001);
    cumulative = DoubleToText(cumulativeLoss, "", 2);
  }

  CsvFile::Row row;
  row.reserve(8);
  row.push_back(end ? std::string("END") : IntToText(index + 1, ""));
  row.push_back(DoubleToText(distance, "", 5));
  row.push_back(end ? std::string() : DoubleToText(loss, "", 2));
  row.push_back(reflective ? DoubleToText(event.ER * 0.001, "", 2) : std::string());
  row.push_back(cumulative);
  row.push_back(DoubleToText(event.ACI * 0.001, "", 2));
  row.push_back(reflective ? std::string("R") : std::string(loss > 0.0 ? "S+" : "S-"));
  row.push_back(DoubleToText(trace.FixedParameters->GI * 0.00001, "", 5));
  table.AddRow(std::move(row));

  // The next row includes this event's loss; the first event's never.
  if (index > 0)
    cumulativeLoss += loss;
}

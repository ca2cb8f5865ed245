#include "EventEditing.h"

#include <algorithm>

#include "analysis/EventParameters.h"
#include "analysis/EventTable.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorData.h"

void DeleteEvent(TSorData* trace, int index, bool keyEvent)
{
  if (trace == nullptr)
    return;
  if (keyEvent) {
    if (trace->KeyEvents)
      DeleteKeyEvent(*trace, index);
    return;
  }
  TSorBlockZRVEvents* makers = trace->ZRVEvents.get();
  if (makers == nullptr || index < 0 || index >= makers->Events.Count())
    return;
  makers->Events.Delete(index);
  makers->TNE = static_cast<uint16_t>(makers->Events.Count());
}

void TruncateKeyEvents(TSorData* trace, int first)
{
  if (trace == nullptr || !trace->KeyEvents || first < 0)
    return;
  TSorBlockKeyEvents& k = *trace->KeyEvents;
  for (int i = first; i < k.TNKE && k.Events.Count() > first; ++i)
    k.Events.Delete(first);
  if (first < k.TNKE)
    k.TNKE = static_cast<int16_t>(first);
}

void CopyEvents(TSorData* target, TSorData* source)
{
  if (target == nullptr || source == nullptr || target == source || !target->KeyEvents || !source->KeyEvents)
    return;
  ::CopyEvents(*target, *source);
}

double CalcPeakReflectance(TSorData* trace, double time1, double time2)
{
  if (trace == nullptr || !trace->DataPoints)
    return 0;
  return ::CalcPeakReflectance(*trace, time1, time2);
}

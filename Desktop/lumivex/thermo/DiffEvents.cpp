/*
 * Pairs the events of two traces by index and stores embedded minus outer for slope and loss, so
 * slopes of 0.35 and 0.20 give 0.15. All other fields except the zeroed reflectance come from the
 * embedded trace's event.
 */
#include "DiffEvents.h"

#include "ThermoTrace.h"
#include "analysis/EventTable.h"
#include "sor/TSorData.h"

void DiffEvents(TSorData* embedded, TSorData* outer, TSorBlockKeyEvents* out)
{
  if (embedded == nullptr || outer == nullptr || out == nullptr || outer->KeyEvents->Events.Count() == 0)
    return;
  // Pairing needs equal counts. This rewrites the embedded trace's own event table, not just out.
  if (embedded->KeyEvents->Events.Count() != outer->KeyEvents->Events.Count())
    CopyEvents(*embedded, *outer);
  out->Assign(embedded->KeyEvents.get());
  const TSorBlockKeyEvents& ek = *embedded->KeyEvents;
  const TSorBlockKeyEvents& ok = *outer->KeyEvents;
  // CopyEvents may have dropped events that lie outside the embedded trace.
  for (int32_t i = 0; i < ok.Events.Count() && i < ek.Events.Count() && i < out->Events.Count(); ++i) {
    TSorBlockKeyEvents1E& o = *out->Events.At(i);
    const TSorBlockKeyEvents1E& e = *ek.Events.At(i);
    const TSorBlockKeyEvents1E& u = *ok.Events.At(i);
    o.ACI = ToMilli16(e.ACI * 0.001 - u.ACI * 0.001);
    StoreEventLoss(o, EventLossDb(e) - EventLossDb(u));
    o.ER = 0;
  }
}

void DiffEventsWithEmbeddedTrace(TSorData* trace, TSorBlockKeyEvents* out)
{
  if (trace == nullptr)
    return;
  if (TSorData* e = EmbeddedTrace(*trace))
    DiffEvents(e, trace, out);
}

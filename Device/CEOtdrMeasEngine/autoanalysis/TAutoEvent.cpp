/*
 * Extends the lead line to the event; a zero span counts as level.
 */
#include "analysis/TAutoEvent.h"

double TAutoEvent::GetLeadLevelAtEvent() const
{
  const double span = GetLeadSpan();
  const double k = span != 0 ? GetLeadDrop() / span : 0.0;
  return LeadEndLevel - (EventDist - LeadEndDist) * k;
}

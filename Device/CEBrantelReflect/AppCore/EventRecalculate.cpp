/*
 * Recalculates key events in index order, stopping at the smaller of TNKE and the container's
 * count, and returns 0.
 */
#include "appcore/EventRecalculate.h"

#include "analysis/EventParameters.h"
#include "sor/TSorData.h"

namespace {

constexpr int32_t kKeepMarkers = 0;

}  // namespace

int32_t RefEventRecalculate(TSorData* data, TSorBlockKeyEvents* events)
{
  for (int32_t i = 0; i < events->TNKE && i < events->Events.Count(); ++i)
    RecalcEvent(*data, *events->Events.At(i), kKeepMarkers);
  return 0;
}

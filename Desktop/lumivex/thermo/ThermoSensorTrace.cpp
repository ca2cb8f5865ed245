/*
 * Turns a measured trace into a temperature trace in place, by one of two routes. The single-mode
 * route has PrepareThermoTraces bring in the anti-Stokes data and the events before
 * CalcThermoSensorTrace computes the temperatures. The multimode route takes its reference from
 * the template and copies the template's events only once the temperatures are done. Both then cut
 * the tail, a step that searches the trace's events for the fibre end, so the events must be in
 * place by then.
 */
#include "ThermoSensorTrace.h"

#include <cmath>
#include <memory>

#include "BuildEventModelTrace.h"
#include "CalcTemperatureTrace.h"
#include "CalcThermoSensorTrace.h"
#include "DiffEvents.h"
#include "PrepareThermoTraces.h"
#include "ThermoTrace.h"
#include "TruncateAfterFibreEnd.h"
#include "analysis/EventTable.h"
#include "analysis/TSorFilter.h"
#include "sor/TSorData.h"

namespace {
constexpr int16_t MultimodeFibreType = 651;
constexpr double ReferenceStartKm = 0.2;
}  // namespace

bool IsMultimodeTrace(const TSorData& trace) { return trace.GeneralParameters->FT == MultimodeFibreType; }

int GetThermoSensorTrace(TSorData* trace, TSorData* reference, const ThermoSettings& settings)
{
  if (trace == nullptr || reference == nullptr)
    return 0;
  const TSorData* a = EmbeddedTrace(*trace);
  if (a == nullptr || a->ZRVParameters->GetTraceKind() != SorTraceAntiStokes)
    return 0;
  PrepareThermoTraces(trace, reference, settings.as2el);
  CalcThermoSensorTrace(trace, nullptr, ReferenceStartKm, settings.degDb);
  TruncateAfterFibreEnd(trace);
  if (settings.filter != 0) {
    TSorFilter filter(trace);
    filter.Analyse(trace->ZRVParameters->IsFiltered() ? 0 : 6);
  }
  return 1;
}

int GetMultimodeThermoTrace(TSorData* trace, const TSorData* templ, const ThermoSettings& settings)
{
  if (trace == nullptr)
    return 0;
  // The template is const, while the steps below write to the trace they work on, so they get this
  // copy.
  auto s = std::make_unique<TSorData>();
  if (templ != nullptr)
    s->Assign(templ);
  int done = 0;
  if (TSorData* e = EmbeddedTrace(*s)) {
    // The model's unit temperature: the difference between the template
    // and its reference, in 0.01 K.
    const double ts = InstrumentTemperature(*s);
    const double te = InstrumentTemperature(*e);
    // TEMP holds kelvin in steps of 0.01, hence the 273.15: units at 30 and 25 deg C give 278.15
    // K, stored as 27815, which InstrumentTemperature reads back as 5 deg C. It must be set before
    // r is assigned from e.
    e->ZRVParameters->TEMP = static_cast<uint16_t>(std::trunc((ts - te + 273.15) * 100 + 0.5));
    auto r = std::make_unique<TSorData>();
    r->Assign(e);
    DiffEventsWithEmbeddedTrace(s.get(), r->KeyEvents.get());
    BuildEventModelTrace(r.get(), 5000, -5.0, settings.degDb, 0);
    done = CalcTemperatureTraceWithReference(trace, r.get(), settings.degDb, -60.0, 140.0);
  } else {
    done = CalcTemperatureTrace(trace, templ != nullptr ? s.get() : nullptr, -0.2, settings.deltaDbKm, 0.2, 0.0,
                                settings.degDb, 0);
  }
  if (done == 0)
    return 0;
  // The template's events describe the fibre of the temperature trace.
  if (templ != nullptr)
    CopyEvents(*trace, *templ);
  TruncateAfterFibreEnd(trace);
  return done;
}

// The main window's temperature sequence on traces held in memory: the
// single-mode road (anti-Stokes data embedded in a 1625 nm trace, a 1550 nm
// Rayleigh reference) and the multimode road (FT 651).
#pragma once

#include "ThermoSettings.h"

class TSorData;

// True for a trace of multimode fibre.
bool IsMultimodeTrace(const TSorData& trace);

// Single mode, in place: PrepareThermoTraces, CalcThermoSensorTrace,
// TruncateAfterFibreEnd, and the analysis with settings.filter. 0 (trace
// unchanged) without an embedded "AS" trace or without a reference.
int GetThermoSensorTrace(TSorData* trace, TSorData* reference, const ThermoSettings& settings);

// Multimode, in place: against the template's embedded trace and its event
// model when the template embeds one, else against the template or the
// trace's own embedded trace; then the template's events and the cut 3 km
// after the fibre end. 1 done, 0 (trace unchanged) when not computed.
int GetMultimodeThermoTrace(TSorData* trace, const TSorData* templ, const ThermoSettings& settings);

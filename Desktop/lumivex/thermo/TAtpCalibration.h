// The calibration record an anti-Stokes trace carries as its embedded item
// "ATP", and its correction from the desktop program's etc/unit_patch.ini.
#pragma once

#include "otdr_unit/TAtpRecord.h"
#include "sor/TEmbData1E.h"
#include "utility/TString.h"

// The engine's record: the same 28 bytes, the same patch.
using TAtpCalibration = TAtpRecord;

// A record with every field 0: what a trace without "ATP" is computed with
// (first event 1 for AO 0, no slope correction, no drift).
TAtpCalibration NeutralAtpCalibration();

// <program folder>etc/unit_patch.ini as a Windows path.
TString ThermoUnitPatchPath();

// Fills out from the item's first bytes (a short item sets dTdT to 0 and
// leaves the rest beyond it), then applies the patch of moduleSerial, else
// that of "NODEVICE".
void LoadAtpCalibration(TAtpCalibration* out, TEmbData1E* atpItem, const char* moduleSerial);

// The same with the patch file given.
void LoadAtpCalibrationFrom(TAtpCalibration* out, TEmbData1E* atpItem, const char* moduleSerial, const char* patchPath);

// The "ATP" item of a trace loaded with the trace's module serial; false
// (out untouched) without one.
class TSorData;
bool LoadTraceCalibration(const TSorData& trace, TAtpCalibration& out);

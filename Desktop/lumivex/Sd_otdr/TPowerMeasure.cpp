/*
 * Polls the instrument for optical power on a background thread and hands each reading to the
 * window. Execute puts the reading into Value and ModeWord and calls Show through Synchronize,
 * which waits until the user-interface thread has run it, so the fields do not change while Show
 * reads them. Flags links this loop to the rest of the program: Measuring holds the polling back,
 * and Show switches NoExternalSignal as light comes and goes.
 */
#include "TPowerMeasure.h"

#include <windows.h>

#include <cmath>

#include "TInstrumentLinkFlags.h"
#include "TfrmPowerMeas.h"
#include "Vcl_util/TOTDR.h"
#include "utility/TIni.h"

TPowerMeasure::TPowerMeasure(bool CreateSuspended, TfrmPowerMeas* window, TOTDR* instrument,
                             TInstrumentLinkFlags* flags)
    : TThread(CreateSuspended), Instrument(instrument), Window(window), Flags(flags)
{
  const TUnitOTDR* unit = Instrument->Unit.get();
  Key = TString("oPW_") + (unit != nullptr ? unit->OMSN.c_str() : "");
  if (unit != nullptr && unit->TW > 1)
    Window->SetWavelengthCaptions(*unit);
  else
    Window->DualDisplay = false;
  if (TUnitOTDR* moduleUnit = Instrument->ModuleUnit) {
    TIni ini(ThresholdsFile().c_str());
    ini.Load();
    // The present oPW is passed as the default, so a file without this key leaves the value as it
    // was.
    moduleUnit->oPW = static_cast<int32_t>(std::trunc(ini.GetDouble("Power", Key.c_str(), moduleUnit->oPW)));
  }
}

TPowerMeasure::~TPowerMeasure()
{
  // Terminate must come before WaitFor: Execute leaves its loop only when terminated or when a
  // service call returns 0.
  if (Started() && !Finished()) {
    Terminate();
    WaitFor();
  }
}

TString TPowerMeasure::ThresholdsFile() const { return Instrument->ProgramFolder + "etc\\ThresH.ini"; }

void TPowerMeasure::Execute()
{
  const TUnitOTDR* unit = Instrument->Unit.get();
  const int wavelengths = unit != nullptr ? unit->TW : 0;
  while (!Terminated()) {
    // No service call is made while a measurement runs. The flag is looked at again every 500 ms,
    // so Terminate may take that long to be noticed.
    if (Flags->Measuring.load(std::memory_order_acquire)) {
      Sleep(500);
      continue;
    }
    if (Window->ServiceMode.load(std::memory_order_acquire)) {
      ModeWord = -1;
      if (Instrument->CallService(MeasService::OpticalPower, &Value, &ModeWord) == 0)
        return;
      TUnitOTDR* moduleUnit = Instrument->ModuleUnit;
      if (Window->CalibrateRequest.load(std::memory_order_acquire) && moduleUnit != nullptr) {
        // Value is in thousandths, so -12345 is stored as -12: the fraction is cut towards zero.
        moduleUnit->oPW = static_cast<int32_t>(std::trunc(Value * 0.001));
        TIni ini(ThresholdsFile().c_str());
        ini.Load();
        ini.SetDouble("Power", Key.c_str(), moduleUnit->oPW);
        ini.Save();
      }
      Synchronize([this] { Show(); });
      continue;
    }
    int reading = 0;
    ModeWord = 1;
    if (Instrument->CallService(MeasService::OpticalPower, &reading, &ModeWord) == 0)
      return;
    // Without a unit the count falls back to 1, so a reading still reaches Show.
    const int count = wavelengths > 0 ? wavelengths : 1;
    for (int i = 0; i < count && !Terminated(); ++i) {
      Value = reading;
      ModeWord = i;
      Synchronize([this] { Show(); });
    }
  }
}

void TPowerMeasure::Show()
{
  if (Value == 0)
    return;
  const TUnitOTDR* unit = Instrument->Unit.get();
  const double alv = unit != nullptr ? unit->ALV : 0.0;
  const int wavelengths = unit != nullptr ? unit->TW : 0;
  int value = Value;
  bool over = false;
  if (ModeWord != -1) {
    // ALV is scaled to thousandths first: with ALV at -40, a reading of -35000 lies above -40000
    // and counts as light.
    if (value > alv * 1000) {
      Window->Show();
      Window->ShowWarningLabels(false);
      if (Flags->NoExternalSignal.load(std::memory_order_acquire)) {
        Flags->NoExternalSignal.store(false, std::memory_order_release);
        Window->ShowWarningLabels(false);
        Window->SetCloseDelay(0);
      }
    } else if (!Flags->NoExternalSignal.load(std::memory_order_acquire)) {
      Flags->NoExternalSignal.store(true, std::memory_order_release);
      Window->SetCloseDelay(0);
      Window->Hide();
    }
    if (ModeWord >= 0 && ModeWord < wavelengths && ModeWord < TUnitOTDR::PhdWeightCount) {
      const double k = unit->PhdWeights[ModeWord].K;
      value = static_cast<int>(std::trunc(value + k * 1000));
      // With K 0.5 and kPW -20, a reading of -20000 becomes -19500, and over is set because -19.6
      // is less than -19.5.
      over = (unit->kPW + k - 0.1) < value * 0.001;
    }
  }
  Window->ShowValue(value, ModeWord, over);
}

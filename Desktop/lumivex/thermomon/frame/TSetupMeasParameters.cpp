/*
 * Takes wavelength, pulse width and range from a trace, checks them against the instrument and
 * appends them to its parameter files.
 */
#include "TSetupMeasParameters.h"

#include <algorithm>

void TSetupMeasParameters::FillLists()
{
  current = TOTDRParameters();
  if (!otdr->Lasers.empty())
    current.wavelength = otdr->Lasers.front();
}

int TSetupMeasParameters::SetFromTrace(const TSorData* trace)
{
  if (trace == nullptr || !trace->FixedParameters || trace->FixedParameters->PWU.empty())
    return NoMakerParameters;
  const int nw = trace->GeneralParameters->NW;
  if (std::find(otdr->Lasers.begin(), otdr->Lasers.end(), nw) == otdr->Lasers.end())
    return NoSuchLaser;
  const int pw = trace->FixedParameters->PWU[0];
  if (pw <= 0)
    return ValueNotOffered;
  // Reached only after every check has passed, so an error code leaves the former choices whole.
  current.wavelength = nw;
  current.pulseWidth = pw;
  current.rangeTime = trace->FixedParameters->AR;
  return 0;
}

void TSetupMeasParameters::Apply(int mode)
{
  TOTDRParameters written = current;
  // Mode 1 stores 0; with another mode and 1625 nm chosen, 1625 is stored.
  written.storedLaser = mode == 1 ? 0 : current.wavelength;
  otdr->ParameterFiles.push_back(written);
}

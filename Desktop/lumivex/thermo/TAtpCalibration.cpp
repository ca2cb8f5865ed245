/*
 * Fills a calibration record in two layers, the embedded item's bytes first and the patch file
 * second, so that patched keys win over what the trace carries. LoadTraceCalibration finds the
 * item and the module serial and passes them to LoadAtpCalibration. That adds the default patch
 * path and calls LoadAtpCalibrationFrom, where both layers are applied.
 */
#include "TAtpCalibration.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "sor/TSorData.h"
#include "standin/path.h"
#include "win/codepage.h"

TAtpCalibration NeutralAtpCalibration()
{
  TAtpCalibration c;
  uint8_t zero[TAtpCalibration::ByteSize] = {};
  c.FromBytes(zero);
  return c;
}

TString ThermoUnitPatchPath()
{
  const std::u16string path = win::ToWindowsPath(win::ProgramFolder() / "etc" / "unit_patch.ini");
  // Narrow names of the programs are code page 1251.
  const std::string narrow = win::WideToMultiByte(1251, path);
  return TString(narrow.c_str());
}

void LoadAtpCalibrationFrom(TAtpCalibration* out, TEmbData1E* atpItem, const char* moduleSerial, const char* patchPath)
{
  if (out == nullptr)
    return;
  if (atpItem != nullptr) {
    uint8_t bytes[TAtpCalibration::ByteSize];
    // The copy below overlays only the first n bytes of the old record, so LendT0 keeps its former
    // value after a 20-byte item.
    out->ToBytes(bytes);
    const int32_t size = atpItem->GetDataSize();
    const void* data = atpItem->GetData();
    // Null data or a negative size counts as 0 bytes and a size of 40 is held to 28, which keeps
    // the copy inside the buffer.
    const int32_t n = data == nullptr ? 0 : std::clamp(size, 0, TAtpCalibration::ByteSize);
    if (n > 0)
      std::memcpy(bytes, data, static_cast<size_t>(n));
    out->FromBytes(bytes);
    // A short record predates the drift coefficient.
    if (n < TAtpCalibration::ByteSize)
      out->dTdT = 0;
  }
  if (out->LoadPatch(patchPath, moduleSerial != nullptr ? moduleSerial : "") == 0)
    out->LoadPatch(patchPath, "NODEVICE");
}

void LoadAtpCalibration(TAtpCalibration* out, TEmbData1E* atpItem, const char* moduleSerial)
{
  LoadAtpCalibrationFrom(out, atpItem, moduleSerial, ThermoUnitPatchPath().c_str());
}

bool LoadTraceCalibration(const TSorData& trace, TAtpCalibration& out)
{
  TEmbData1E* item = trace.EmbData ? trace.EmbData->FindItem("ATP") : nullptr;
  if (item == nullptr)
    return false;
  LoadAtpCalibration(&out, item, trace.SupplierParameters->OMSN.c_str());
  return true;
}

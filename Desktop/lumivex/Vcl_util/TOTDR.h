// The connected instrument as the module manager sees it: the entry table
// a link library and a measurement module fill, and the unit's lasers. The
// connection and measurement threads come with the instrument link; until
// then nothing is bound and the instrument stays idle.
#pragma once

#include <string>
#include <vector>

class TLogFile;

struct TLaserRecord {
  int NW = 0;       // nominal wavelength, nm
  double P1 = 0.0;  // reference level of the connection check
};

struct TUnitOTDR {
  std::string Key;  // its first letter ('M', 'S') tells the unit kind
  std::vector<TLaserRecord> Lasers;
};

struct TOTDREntries {
  void* Connect = nullptr;
  void* GetDevInfo = nullptr;
  void* InitDevice = nullptr;
  void* InitMeasure = nullptr;
  void* MeasFull = nullptr;
  void* MeasStep = nullptr;
  void* SetCooling = nullptr;
  using ServiceFunction = int (*)(int, void*, void*);
  ServiceFunction Service = nullptr;
};

class TOTDR {
public:
  // The measurement module's service; 0 while none is bound.
  int CallService(int code, void* in, void* out) const
  {
    return Entries.Service != nullptr ? Entries.Service(code, in, out) : 0;
  }

  TOTDREntries Entries;
  TUnitOTDR Unit;
  int Model = 0;
};

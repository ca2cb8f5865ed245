// One measurement's parameter record as the desktop hands it to the
// measurement module (services 8 and 16): its field order is part of the
// module's contract, so static_asserts fix the offsets (with this
// platform's pointers). Filled from a parameter set and the unit, and
// written into section "MEAS" of the module's parameter file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "otdr_unit/TMeasSwitches.h"
#include "utility/CopyingPtr.h"
#include "utility/TIni.h"
#include "utility/TString.h"

class TUnitOTDR;
// The engine's record has the same name as the class below. Inside lumivex the plain name means
// the local class, so the engine's must be written with a leading "::".
class TParametersMF;

namespace lumivex {

class TArrayParameters;

// Takes 24 bytes: 8 for Label, 6 for the three short fields, 2 of padding so that Sum is aligned,
// and 8 for Sum.
struct TResolutionHead {
  double Label = 0.0;
  int16_t Serial = 0;
  int16_t Takt = 0;
  int16_t X = 0;
  double Sum = 0.0;
};

// Also 24 bytes, since 7 bytes of padding follow Extra.
struct TPulseEntry {
  double Label = 0.0;  // ns
  double Value = 0.0;  // ns
  uint8_t Extra = 0;
};

// Adding, removing, reordering or resizing a member shifts those behind it and breaks the layout
// the module reads; the assertions at the end stop such a build. Reusing an object is possible,
// but Assign leaves Name, Zero and Reserved as they are and, depending on the unit, the laser and
// flag fields too.
class TParametersMF {
public:
  void Assign(const TArrayParameters& set, const TUnitOTDR& unit);
  void AssignForLaser(const TArrayParameters& set, const TUnitOTDR& unit, int wavelength);
  void WriteSection(TIni& ini, const char* suffix) const;
  // The ini layer's save result: 0 written.
  int WriteToFile(const char* path) const;

  uint16_t Model = 0;
  TString Unit;
  TString Name;
  double GI = 0.0;
  double BC = 0.0;
  double Lmax = 0.0;    // km
  double LmaxNs = 0.0;  // two-way ns
  double L1 = 0.0;      // two-way ns
  double L2 = 0.0;      // two-way ns
  // Holds 8 bytes of the layout between L2 and ExtraLM; Assign does not fill it.
  uint8_t Zero[8] = {};
  // Followed by 7 bytes of padding, because Resolution starts on an 8-byte boundary.
  uint8_t ExtraLM = 0;
  TResolutionHead Resolution;
  TPulseEntry Pulse;
  int16_t flTime = 0;
  int16_t ScaleAVR = 0;
  int16_t AVR = 0;
  // Whole seconds, the fraction cut off.
  int16_t TimeS = 0;
  int16_t FastMs = 0;
  int16_t ScaleAVRDefault = 0;
  // Fills the bytes from 124 to 129 after GI, which puts NumLaser at 130.
  uint8_t Reserved[6] = {};
  // Index into the unit's laser table; WL is the wavelength of that entry.
  int16_t NumLaser = 0;
  int16_t WL = 0;
  TMeasSwitches Switches;
  // May be null. The record owns the section, and Assign replaces it only when the engine supplies
  // a new one.
  CopyingPtr<TIniSection> FlagSection;

private:
  ::TParametersMF ToEngineRecord() const;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(TResolutionHead) == 24 && sizeof(TPulseEntry) == 24);
static_assert(offsetof(TResolutionHead, Serial) == 8 && offsetof(TResolutionHead, Takt) == 10 &&
              offsetof(TResolutionHead, X) == 12 && offsetof(TResolutionHead, Sum) == 16);
static_assert(offsetof(TParametersMF, Model) == 0);
static_assert(offsetof(TParametersMF, Unit) == 8);
static_assert(offsetof(TParametersMF, Name) == 8 + sizeof(TString));
// Later offsets are counted from GI, so they do not depend on the size of the two strings before
// it.
static_assert(offsetof(TParametersMF, GI) == 8 + 2 * sizeof(TString));
static_assert(offsetof(TParametersMF, BC) == offsetof(TParametersMF, GI) + 8);
static_assert(offsetof(TParametersMF, Lmax) == offsetof(TParametersMF, GI) + 16);
static_assert(offsetof(TParametersMF, LmaxNs) == offsetof(TParametersMF, GI) + 24);
static_assert(offsetof(TParametersMF, L1) == offsetof(TParametersMF, GI) + 32);
static_assert(offsetof(TParametersMF, L2) == offsetof(TParametersMF, GI) + 40);
static_assert(offsetof(TParametersMF, Zero) == offsetof(TParametersMF, GI) + 48);
static_assert(offsetof(TParametersMF, ExtraLM) == offsetof(TParametersMF, GI) + 56);
static_assert(offsetof(TParametersMF, Resolution) == offsetof(TParametersMF, GI) + 64);
// Resolution starts at 64 and takes 24 bytes, which gives 88; the 24 bytes of Pulse then put
// flTime at 112.
static_assert(offsetof(TParametersMF, Pulse) == offsetof(TParametersMF, GI) + 88);
static_assert(offsetof(TParametersMF, flTime) == offsetof(TParametersMF, GI) + 112);
static_assert(offsetof(TParametersMF, ScaleAVR) == offsetof(TParametersMF, GI) + 114);
static_assert(offsetof(TParametersMF, AVR) == offsetof(TParametersMF, GI) + 116);
static_assert(offsetof(TParametersMF, TimeS) == offsetof(TParametersMF, GI) + 118);
static_assert(offsetof(TParametersMF, FastMs) == offsetof(TParametersMF, GI) + 120);
static_assert(offsetof(TParametersMF, ScaleAVRDefault) == offsetof(TParametersMF, GI) + 122);
static_assert(offsetof(TParametersMF, NumLaser) == offsetof(TParametersMF, GI) + 130);
static_assert(offsetof(TParametersMF, WL) == offsetof(TParametersMF, GI) + 132);
// WL ends at 134, and alignment moves the switches on to 136.
static_assert(offsetof(TParametersMF, Switches) == offsetof(TParametersMF, GI) + 136);
static_assert(offsetof(TParametersMF, FlagSection) == offsetof(TParametersMF, Switches) + 120);
// The owning wrapper must be no larger than a bare pointer, so that this slot stays one pointer
// wide.
static_assert(sizeof(CopyingPtr<TIniSection>) == sizeof(void*));
#pragma GCC diagnostic pop

}  // namespace lumivex

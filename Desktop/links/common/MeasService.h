// The measurement module's service codes as the desktop program calls them
// (_ServiceFunction(code, in, out); 0 is the answer of a code the module
// does not serve). The simulated module answers the same codes.
#pragma once

namespace MeasService {

// out: the module's name text (a TString*).
constexpr int ModuleName = 1;
// out: the address of a value the module keeps for the program.
constexpr int ModuleValue = 2;
// out: the module's unit description (a TUnitOTDR*).
constexpr int UnitDescription = 3;
// in: an average count; out: the parameter record, its time field set.
constexpr int TimeOfAverages = 8;
// out: two words; the answer is the transmit fault's number.
constexpr int TransmitFault = 11;
// out: the address of a narrow text the advanced set-up shows.
constexpr int AdvancedSetupText = 14;
// in: the reading in 0.001 dBm; out: the mode word (0 only asks whether
// power can be read).
constexpr int OpticalPower = 15;
// in: seconds; out: the parameter record, its average count set.
constexpr int AveragesInTime = 16;
// in: the protocol's code byte; out: the "[Model]" text for it.
constexpr int ModelText = 18;
// out: the identification record the module is to keep.
constexpr int IdentityRecord = 29;

}  // namespace MeasService

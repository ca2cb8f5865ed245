// The instrument's keyboard driver information and the notification by
// which a settings program tells the input system that its registry
// settings changed.
//
// The simulated keyboard offers initial delays 250 to 750 ms and repeat
// rates 0 to 30 per second, both as ranges; its current values are those of
// HKEY_CURRENT_USER "ControlPanel\Keybd" ("InitialDelay", "RepeatRate"; 500
// and 20 when absent). Notification 1 takes the double-tap settings of
// "ControlPanel\Pen" ("DblTapTime", "DblTapDist") into the double-click
// time and rectangle; notification 2 the keyboard's.
#pragma once

#include "win/types.h"

#define KBDI_AUTOREPEAT_INFO_ID 1
#define KBDI_AUTOREPEAT_SELECTIONS_INFO_ID 2
// A count of selectable values that means "a range": minimum and maximum.
#define KBDI_AUTOREPEAT_SELECTIONS_RANGE (-1)

#define INPUT_SETTINGS_PEN 1
#define INPUT_SETTINGS_KEYBOARD 2

typedef struct _KBDI_AUTOREPEAT_INFO {
  INT32 CurrentInitialDelay;
  INT32 CurrentRepeatRate;
  INT32 cInitialDelaysSelectable;
  INT32 cRepeatRatesSelectable;
} KBDI_AUTOREPEAT_INFO;

extern "C" {
// Id 1 fills a KBDI_AUTOREPEAT_INFO; id 2 an array of the selectable delays
// followed by the selectable rates (two values each for a range).
BOOL WINAPI KeybdGetDeviceInfo(INT iId, void* pvOutput);
BOOL WINAPI NotifyInputSettingsChanged(DWORD code);
// The system's touch-screen calibration: the user taps the targets; the
// result goes to HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\TOUCH",
// "CalibrationData".
BOOL WINAPI TouchCalibrate();
}

namespace win::user {
// What the simulated keyboard offers (tests of other keyboards).
void SetKeyboardAutoRepeatRanges(INT32 minDelay, INT32 maxDelay, INT32 minRate, INT32 maxRate);
// How many notifications of the code were sent, and calibrations run.
int InputSettingsNotifications(DWORD code);
int TouchCalibrations();
}  // namespace win::user

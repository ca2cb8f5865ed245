// The key click: switched in the beeper driver "BPR1:" and recorded for the
// beeper's driver, or, on instruments with the auxiliary controller, through
// "ATM1:".
#pragma once

void SetKeyClick(bool on, bool hasAuxController);

// Effective bandwidth of the receiver of a trace's acquisition.
#pragma once

class TSorData;

// BWU1 x BWU2 / (BWU1 + BWU2) of the first measurement-mode record (BWU1
// alone when BWU2 is 0); 1000 when that is not positive.
double GetReceiverBandwidth(const TSorData& trace);

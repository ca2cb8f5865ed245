// An analysed trace of a simulated link for the panels' host and tests:
// 8 km of fibre with splices, a connector and a reflective end.
#pragma once

#include <memory>

#include "sor/TSorData.h"

std::unique_ptr<TSorData> MakeSampleTrace();

// Variant 0 is the sample trace; 1 to 3 other links (1310 nm, 1625 nm and a
// plain fibre) to show several traces at once.
std::unique_ptr<TSorData> MakeSampleTraceOf(int variant);

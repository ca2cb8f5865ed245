// An analysed trace of a simulated link for the panels' host and tests:
// 8 km of fibre with splices, a connector and a reflective end.
#pragma once

#include <memory>

#include "sor/TSorData.h"

std::unique_ptr<TSorData> MakeSampleTrace();

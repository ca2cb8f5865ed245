// Number of heap allocations made by the program so far.
#pragma once

#include <cstdint>

int64_t allocationCount();

// The exception the block copies and readers throw for a missing source.
#pragma once

#include <stdexcept>

inline std::runtime_error SorNullPointerException() { return std::runtime_error("Null pointer exception"); }

inline std::runtime_error SorBadDataException() { return std::runtime_error("Bad data exception"); }

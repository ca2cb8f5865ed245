// The analyser could not be created or set up.
#pragma once

#include <stdexcept>

class FiberDefectAnalyserException : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

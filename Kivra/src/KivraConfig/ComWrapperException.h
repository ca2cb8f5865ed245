// A failure of the configurator's contact with the shell extension: its text
// and the HRESULT or system error code behind it (0 when none).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class ComWrapperException : public std::runtime_error {
public:
  ComWrapperException(const std::string& text, uint32_t code) : std::runtime_error(text), code_(code) {}
  uint32_t Code() const { return code_; }

private:
  uint32_t code_;
};

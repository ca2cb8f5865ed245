// The exception of the device wrapper.
#pragma once

#include <stdexcept>
#include <string>

// Keeps its own copy of the message, so the text what() returns lives as long as the exception
// object.
class CDeviceException : public virtual std::exception {
public:
  explicit CDeviceException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

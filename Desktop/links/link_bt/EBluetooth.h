// The exception of a failed Bluetooth step: a message and the socket error.
#pragma once

#include <stdexcept>
#include <string>

class EBluetooth : public std::runtime_error {
public:
  EBluetooth(const std::string& message, int error) : std::runtime_error(message), Error(error) {}
  int Error;
};

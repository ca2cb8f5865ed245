// Configuration errors: a required setting missing or unusable.
#pragma once

#include <stdexcept>
#include <string>

class ConfigError : public std::runtime_error {
public:
  explicit ConfigError(const std::string& message) : std::runtime_error(message) {}
};

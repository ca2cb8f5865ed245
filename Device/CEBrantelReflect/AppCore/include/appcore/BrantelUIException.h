// The exception of the application's user-interface code: it carries only
// its message.
#pragma once

#include <exception>
#include <string>

class BrantelUIException : public virtual std::exception {
public:
  explicit BrantelUIException(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

private:
  std::string message_;
};

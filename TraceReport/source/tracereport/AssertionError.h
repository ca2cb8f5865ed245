// Checks of the trace report that travel to the report interface as an
// exception instead of ending the process.
#pragma once

#include <stdexcept>
#include <string>

class AssertionError : public std::logic_error {
public:
  explicit AssertionError(const std::string& message) : std::logic_error(message) {}
  ~AssertionError() override;
};

[[noreturn]] void ThrowAssertionError(const char* condition, const char* file, int line);

#define TREPORT_CHECK(expr) ((expr) ? static_cast<void>(0) : ::ThrowAssertionError(#expr, __FILE__, __LINE__))

// Failures of the trace report that outside data can cause; what() names the
// class, the message is kept apart.
#pragma once

#include <exception>
#include <string>

namespace treport {

class TreportException : public std::exception {
public:
  explicit TreportException(std::string message) : _message(std::move(message)) {}
  ~TreportException() override;

  const char* what() const noexcept override;
  const std::string& GetMessage() const { return _message; }

private:
  std::string _message;
};

}  // namespace treport

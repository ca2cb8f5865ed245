// Failures that outside data can cause (an unreadable PDF, a font the PDF
// library cannot make). what() names the class; the message is kept apart.
#pragma once

#include <exception>
#include <string>

namespace rengine {

class RengineException : public virtual std::exception {
public:
  explicit RengineException(std::string message) : _message(std::move(message)) {}
  ~RengineException() override;

  const char* what() const noexcept override;
  const std::string& GetMessage() const { return _message; }

private:
  std::string _message;
};

}  // namespace rengine

// The one exception type of the trace model: a fixed message text.
#pragma once

#include <exception>

namespace Quendor::Sor {

class SorFileException : public std::exception {
public:
  explicit SorFileException(const char* message) noexcept : m_Message(message) {}
  const char* what() const noexcept override { return m_Message; }

private:
  const char* m_Message;
};

}  // namespace Quendor::Sor

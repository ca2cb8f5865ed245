// Source positions and the error that stops a compilation.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace rcc {

struct SourcePos {
  std::shared_ptr<const std::string> file;
  int line = 0;

  std::string Describe() const { return (file ? *file : std::string("<command line>")) + ":" + std::to_string(line); }
};

// The first error ends the run; main prints "file:line: error: text".
class CompileError : public std::runtime_error {
public:
  CompileError(SourcePos pos, const std::string& message) : std::runtime_error(message), pos_(std::move(pos)) {}
  const SourcePos& pos() const { return pos_; }

private:
  SourcePos pos_;
};

}  // namespace rcc

// An owning, ordered list of printables.
#pragma once

#include <cstddef>
#include <memory>

#include "rengine/Printable.h"

namespace rengine {

class PrintablesContainer {
public:
  PrintablesContainer();
  // Defined where Impl is complete, because unique_ptr cannot delete an incomplete type.
  ~PrintablesContainer();

  PrintablesContainer(const PrintablesContainer&) = delete;
  PrintablesContainer& operator=(const PrintablesContainer&) = delete;

  void Add(PrintablePtr printable);
  size_t GetPrintablesNum() const;
  // The container keeps ownership, so the reference must not outlive it.
  Printable& GetPrintable(size_t num) const;

private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace rengine

/*
 * Keeps printables in the order they were added, behind a private Impl, and hands them out by
 * index.
 */
#include "rengine/PrintablesContainer.h"

#include <vector>

#include "rengine/ReportAssert.h"

namespace rengine {

struct PrintablesContainer::Impl {
  std::vector<PrintablePtr> _printables;
};

PrintablesContainer::PrintablesContainer() : _impl(std::make_unique<Impl>()) {}
PrintablesContainer::~PrintablesContainer() = default;

void PrintablesContainer::Add(PrintablePtr printable)
{
  // Null is caught on entry, since GetPrintable dereferences what it finds.
  RENGINE_ASSERT(printable.get());
  _impl->_printables.push_back(std::move(printable));
}

size_t PrintablesContainer::GetPrintablesNum() const { return _impl->_printables.size(); }

// Valid indexes run from 0 to GetPrintablesNum() - 1, so an empty container has none.
Printable& PrintablesContainer::GetPrintable(size_t num) const
{
  RENGINE_ASSERT(_impl->_printables.size() > num);
  RENGINE_ASSERT(_impl->_printables[num]);
  return *_impl->_printables[num];
}

}  // namespace rengine

// Children side by side from one start position, widths by stretch factor.
#pragma once

#include <vector>

#include "rengine/PrintablesContainer.h"

namespace rengine {

class ColumnLayout : public Printable {
public:
  explicit ColumnLayout(double spacing) : _spacing(spacing) {}

  void Add(PrintablePtr printable, unsigned stretch);
  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  PrintablesContainer _printables;
  std::vector<unsigned> _stretches;
  double _spacing;
};

}  // namespace rengine

// Children one below the other, spacing apart (also after the last one).
#pragma once

#include "rengine/PrintablesContainer.h"

namespace rengine {

class VerticalLayout : public Printable {
public:
  explicit VerticalLayout(double spacing) : _spacing(spacing) {}

  void Add(PrintablePtr printable);
  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  PrintablesContainer _printables;
  double _spacing;
};

}  // namespace rengine

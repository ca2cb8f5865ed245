// Tables: a grid of text cells from a model, columns sized from the texts and
// scaled to the band, whole rows moved to the next page when they do not fit.
#pragma once

#include "rengine/Printable.h"
#include "rengine/TableModel.h"

namespace rengine {

// Draws every cell on its own.
class Table : public Printable {
public:
  explicit Table(TableModelPtr model);

  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  TableModelPtr _model;
};

}  // namespace rengine

// A table whose rows are each drawn as one line of text, cells padded with
// spaces to their column widths, borders around the whole row.
#pragma once

#include "rengine/Printable.h"
#include "rengine/TableModel.h"

namespace rengine {

class FastTable : public Printable {
public:
  explicit FastTable(TableModelPtr model);

  void Print(PrintResult& result, BackendProxy& proxy, const PrintArea& area, const PageContext& context) override;

private:
  TableModelPtr _model;
};

}  // namespace rengine

// A table printable with its own ready-filled model and no header row.
#pragma once

#include <memory>

#include "rengine/SimpleTableModel.h"
#include "rengine/Table.h"
#include "tracereport/AssertionError.h"

namespace treport {

template <class TableBase>
class SimpleTable : public TableBase {
public:
  SimpleTable() : SimpleTable(std::make_unique<rengine::SimpleTableModel>()) {}

  void AddRow(const rengine::TableRow& row)
  {
    TREPORT_CHECK(_model != nullptr);
    _model->AddRow(row);
  }
  const rengine::SimpleTableModel& Model() const { return *_model; }

private:
  explicit SimpleTable(std::unique_ptr<rengine::SimpleTableModel>&& model) : SimpleTable(model.get(), std::move(model))
  {}
  SimpleTable(rengine::SimpleTableModel* raw, std::unique_ptr<rengine::SimpleTableModel>&& model)
      : TableBase(std::move(model)), _model(raw)
  {}

  rengine::SimpleTableModel* _model;
};

using SimpleReportTable = SimpleTable<rengine::Table>;

// A borderless cell with default attributes.
rengine::TableCell PlainCell(std::string text);
// The same, aligned right and top.
rengine::TableCell RightCell(std::string text);

}  // namespace treport

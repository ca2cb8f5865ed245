// The edit box a grid shows over its current cell while editing: every
// change of its text goes to the cell; Enter ends editing, Escape puts the
// former text back, the arrow keys up and down and Tab move to another
// cell.
#pragma once

#include "vcl/TWinControl.h"

namespace vcl {

class TCustomGrid;

class TInplaceEdit : public TWinControl {
public:
  explicit TInplaceEdit(TCustomGrid* Grid);

  TCustomGrid* Grid() const { return grid_; }
  // Text without telling the grid.
  void SetTextQuietly(const UnicodeString& Value);
  void SelectAll();

protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;

private:
  TCustomGrid* grid_;
  bool quiet_ = false;
};

}  // namespace vcl

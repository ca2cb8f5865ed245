#include "vcl/TPaintBox.h"

namespace vcl {

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner)
{
  SetControlStyle(ControlStyle() << csReplicatable);
  // Paints in its parent's colour unless given one.
  SetParentColor(true);
  SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint()
{
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  c->Brush()->SetColor(Color());
  if (OnPaint)
    OnPaint(this);
}

}  // namespace vcl

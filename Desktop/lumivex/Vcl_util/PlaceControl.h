// Forms built in code (the instrument link's, the temperature monitoring's):
// a control made, parented and placed in one step.
#pragma once

#include "vcl/TComponent.h"
#include "vcl/TWinControl.h"

template <typename T>
T* PlaceControl(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top, int width, int height)
{
  auto* control = new T(owner);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

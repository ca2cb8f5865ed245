// Forms built in code (the instrument link's, the temperature monitoring's,
// the report wizard's):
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

// A control with a caption (button, label, check box) placed with it.
template <typename T>
T* PlaceCaptioned(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top, int width, int height,
                  const vcl::UnicodeString& caption)
{
  auto* control = PlaceControl<T>(owner, parent, left, top, width, height);
  control->SetCaption(caption);
  return control;
}

// Controls placed the way the forms of the temperature monitoring lay them
// out in code: owned by the form, on a parent, at a place.
#pragma once

#include "Vcl_util/PlaceControl.h"
#include "vcl/TControl.h"
#include "vcl/TImage.h"
#include "vcl/TLabel.h"
#include "vcl/TWinControl.h"

inline vcl::TLabel* PlaceLabel(vcl::TComponent* owner, vcl::TWinControl* parent, int left, int top,
                               const vcl::UnicodeString& caption)
{
  auto* l = new vcl::TLabel(owner);
  l->SetParent(parent);
  l->SetLeft(left);
  l->SetTop(top);
  l->SetCaption(caption);
  return l;
}

// An icon of the system drawn onto a bitmap of 32 x 32, for an image control.
void DrawSystemIcon(vcl::TImage* image, LPCWSTR iconName);

// The folder selection dialog (new style) starting at `folder`; true and
// the chosen folder in it when confirmed.
bool SelectFolder(const vcl::UnicodeString& caption, vcl::UnicodeString& folder);

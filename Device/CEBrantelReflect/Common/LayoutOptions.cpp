/*
 * Stores integer layout options by index, with a bit for each one that tells a set value of 0 from
 * an option not set.
 */
#include "devui/LayoutOptions.h"

void LayoutOptions::SetDefaults()
{
  precision = 3;
  rect = RECT{0, 0, 0, 0};
  set_.reset();
  values_.fill(0);
}

bool LayoutOptions::IsSet(int index) const
{
  return index >= 0 && index < LayoutOptionCount && set_.test(static_cast<size_t>(index));
}

bool LayoutOptions::Set(int index, int value)
{
  if (index < 0 || index >= LayoutOptionCount)
    return false;
  set_.set(static_cast<size_t>(index));
  values_[static_cast<size_t>(index)] = value;
  return true;
}

// Leaves value untouched when the option is not set, so a caller can load a default beforehand.
bool LayoutOptions::Get(int index, int& value) const
{
  if (!IsSet(index))
    return false;
  value = values_[static_cast<size_t>(index)];
  return true;
}

void FixLayoutSizeToWindow(const CWnd& control, LayoutOptions& options)
{
  CRect rect;
  control.GetWindowRect(&rect);
  // Equal minimum and maximum pin the size against scaling.
  options.Set(MinWidth, rect.Width());
  options.Set(MaxWidth, rect.Width());
  options.Set(MinHeight, rect.Height());
  options.Set(MaxHeight, rect.Height());
}

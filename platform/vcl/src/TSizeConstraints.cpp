/*
 * Keeps minimum and maximum limits for a width and a height, where a maximum of 0 means no limit.
 * The setters turn negatives into 0 and move the opposite limit when the two would cross, so a set
 * maximum does not end up below its minimum. Apply clamps a proposed size in place, and OnChange
 * runs after the limits are updated.
 */
#include "vcl/TSizeConstraints.h"

#include <algorithm>

#include "vcl/Exception.h"

namespace vcl {

void TSizeConstraints::SetMinWidth(int Value)
{
  if (minWidth_ == Value)
    return;
  minWidth_ = std::max(0, Value);
  // The newest limit wins: with a maximum of 100, setting a minimum of 150 makes both 150.
  if (maxWidth_ > 0 && maxWidth_ < minWidth_)
    maxWidth_ = minWidth_;
  Changed();
}

void TSizeConstraints::SetMinHeight(int Value)
{
  if (minHeight_ == Value)
    return;
  minHeight_ = std::max(0, Value);
  if (maxHeight_ > 0 && maxHeight_ < minHeight_)
    maxHeight_ = minHeight_;
  Changed();
}

void TSizeConstraints::SetMaxWidth(int Value)
{
  if (maxWidth_ == Value)
    return;
  maxWidth_ = std::max(0, Value);
  if (maxWidth_ > 0 && minWidth_ > maxWidth_)
    minWidth_ = maxWidth_;
  Changed();
}

void TSizeConstraints::SetMaxHeight(int Value)
{
  if (maxHeight_ == Value)
    return;
  maxHeight_ = std::max(0, Value);
  if (maxHeight_ > 0 && minHeight_ > maxHeight_)
    minHeight_ = maxHeight_;
  Changed();
}

void TSizeConstraints::Apply(int& Width, int& Height) const
{
  if (maxWidth_ > 0 && Width > maxWidth_)
    Width = maxWidth_;
  if (Width < minWidth_)
    Width = minWidth_;
  if (maxHeight_ > 0 && Height > maxHeight_)
    Height = maxHeight_;
  if (Height < minHeight_)
    Height = minHeight_;
}

void TSizeConstraints::Assign(TPersistent* Source)
{
  // All four limits are copied before the single notification.
  if (auto* s = dynamic_cast<TSizeConstraints*>(Source)) {
    minWidth_ = s->minWidth_;
    minHeight_ = s->minHeight_;
    maxWidth_ = s->maxWidth_;
    maxHeight_ = s->maxHeight_;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TSizeConstraints::Changed()
{
  if (OnChange)
    OnChange(this);
}

}  // namespace vcl

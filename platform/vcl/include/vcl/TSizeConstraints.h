// The smallest and largest size a control may take (0: no limit).
#pragma once

#include "vcl/TObject.h"

namespace vcl {

class TSizeConstraints : public TPersistent {
public:
  int MinWidth() const { return minWidth_; }
  int MinHeight() const { return minHeight_; }
  int MaxWidth() const { return maxWidth_; }
  int MaxHeight() const { return maxHeight_; }
  // A maximum below the minimum is raised to it (and the other way round
  // for a new minimum above the maximum).
  void SetMinWidth(int Value);
  void SetMinHeight(int Value);
  void SetMaxWidth(int Value);
  void SetMaxHeight(int Value);

  // The size within the limits.
  void Apply(int& Width, int& Height) const;

  void Assign(TPersistent* Source) override;
  TNotifyEvent OnChange;

private:
  void Changed();
  int minWidth_ = 0;
  int minHeight_ = 0;
  int maxWidth_ = 0;
  int maxHeight_ = 0;
};

}  // namespace vcl

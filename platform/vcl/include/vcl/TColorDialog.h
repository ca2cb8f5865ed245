// The colour dialog: Color in and out; CustomColors holds the sixteen
// custom colours as "ColorA=RRGGBB" … "ColorP=RRGGBB" lines (hex, red
// first), read before and written after the dialog.
#pragma once

#include <memory>

#include "vcl/Set.h"
#include "vcl/TColor.h"
#include "vcl/TCommonDialog.h"
#include "vcl/TStringList.h"

namespace vcl {

enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
using TColorDialogOptions = Set<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;

  using TCommonDialog::Execute;
  bool Execute(HWND ParentWnd) override;

  TColor Color() const { return color_; }
  void SetColor(TColor Value) { color_ = Value; }
  TStrings* CustomColors() const { return customColors_.get(); }
  TColorDialogOptions Options() const { return options_; }
  void SetOptions(TColorDialogOptions Value) { options_ = Value; }

private:
  TColor color_ = clBlack;
  std::unique_ptr<TStringList> customColors_;
  TColorDialogOptions options_;
};

}  // namespace vcl

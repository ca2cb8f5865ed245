// A push button. Clicking it sets its ModalResult on its form (which ends
// the form's ShowModal when not mrNone) and then runs Click. Enter clicks
// the Default button (unless another button has the focus), Escape the
// Cancel button. With Images and an ImageIndex in it the button shows that
// image at the left of its caption.
#pragma once

#include "vcl/TButtonControl.h"
#include "vcl/TCustomForm.h"
#include "win/commctrl.h"

namespace vcl {

class TCustomImageList;

class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* AOwner);
  ~TButton() override;

  bool Default() const { return default_; }
  void SetDefault(bool Value);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool Value) { cancel_ = Value; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult Value) { modalResult_ = Value; }
  // Not owned; the button forgets a list that is freed.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  // -1: no image.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int Value);

  void Click() override;
  void WndProc(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The button that Enter clicks now draws as the default one.
  bool Active() const { return active_; }
  virtual void SetButtonStyle(bool ADefault);

private:
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;
  TModalResult modalResult_ = mrNone;
  // The window's copy of the one image shown.
  void UpdateImage();
  TCustomImageList* images_ = nullptr;
  int imageIndex_ = -1;
  HIMAGELIST shown_ = nullptr;
};

}  // namespace vcl

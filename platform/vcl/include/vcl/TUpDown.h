// The up-down (spin) buttons over the window system's "msctls_updown32".
// Each arrow press asks OnChanging, moves Position by Increment (wrapping
// at the ends with Wrap, else stopping there) and reports the arrow to
// OnClick (btNext: up or right). An Associate control shows the position.
#pragma once

#include <functional>

#include "vcl/TWinControl.h"
#include "win/commctrl.h"

namespace vcl {

enum TUDBtnType { btNext, btPrev };
enum TUDAlignButton { udLeft, udRight };
enum TUDOrientation { udHorizontal, udVertical };

using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
using TUDChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TUpDown : public TWinControl {
public:
  explicit TUpDown(TComponent* AOwner);
  ~TUpDown() override;

  int Min() const { return min_; }
  void SetMin(int Value);
  int Max() const { return max_; }
  void SetMax(int Value);
  int Position();
  void SetPosition(int Value);
  int Increment() const { return increment_; }
  void SetIncrement(int Value);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool Value);
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool Value);
  bool Thousands() const { return thousands_; }
  void SetThousands(bool Value);
  TUDOrientation Orientation() const { return orientation_; }
  void SetOrientation(TUDOrientation Value);
  TUDAlignButton AlignButton() const { return alignButton_; }
  void SetAlignButton(TUDAlignButton Value);
  // The control beside which the buttons sit and whose text shows the
  // position (null for none).
  TWinControl* Associate() const { return associate_; }
  void SetAssociate(TWinControl* Value);

  using TWinControl::Click;

  // Hides TControl's OnClick: the arrow comes with it.
  TUDClickEvent OnClick;
  TUDChangingEvent OnChanging;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  virtual bool CanChange();
  virtual void Click(TUDBtnType Button);

private:
  void SendRange();
  void Recreate();

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int increment_ = 1;
  bool wrap_ = false;
  bool arrowKeys_ = true;
  bool thousands_ = true;
  TUDOrientation orientation_ = udVertical;
  TUDAlignButton alignButton_ = udRight;
  TWinControl* associate_ = nullptr;
  // The arrow of the step being made (from UDN_DELTAPOS).
  int direction_ = 0;
};

}  // namespace vcl

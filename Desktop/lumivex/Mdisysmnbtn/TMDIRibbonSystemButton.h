// The caption buttons of a maximised trace window drawn on the ribbon:
// minimise, restore and close in the ribbon style, and the window-list
// button with its own glyph.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

using TSystemButtonClick = std::function<void(TObject* Sender)>;

class TMDIRibbonSystemButton : public TOffice2007Button {
public:
  enum { kindMinimise = 1, kindRestore = 2, kindClose = 4 };

  TMDIRibbonSystemButton(TComponent* AOwner, int kind);
  ~TMDIRibbonSystemButton() override;

  int Kind() const { return kind_; }
  // 0 normal (ribbon active), 1 ribbon inactive, 2 hot, 3 pressed.
  int DrawState() const;
  // The ribbon-style element drawn in that state.
  int Element() const { return ElementFor(kind_, DrawState()); }
  static int ElementFor(int kind, int state);

  TSystemButtonClick OnSystemClick;
  // Told when the button goes (its parent frees it with itself).
  TSystemButtonClick OnGone;

protected:
  void Paint() override;
  void Click() override;

private:
  int kind_;
};

class TWindowListButton : public TOffice2007Button {
public:
  explicit TWindowListButton(TComponent* AOwner);
  ~TWindowListButton() override;

  TPngImage* Glyph() const { return glyph_.get(); }
  TSystemButtonClick OnSystemClick;
  TSystemButtonClick OnGone;

protected:
  void Paint() override;
  void Click() override;

private:
  std::unique_ptr<TPngImage> glyph_;
};

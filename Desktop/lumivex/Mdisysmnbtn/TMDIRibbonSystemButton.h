// The caption buttons of a maximised trace window drawn on the ribbon:
// minimise, restore and close in the ribbon style, and the window-list
// button with its own glyph.
#pragma once

#include <functional>
#include <memory>

#include <vcl.h>

using TSystemButtonClick = std::function<void(TObject* Sender)>;

// What the caption-row buttons share: the click after the inherited click
// handling, and the word that the button goes.
class TRibbonCaptionButton : public TOffice2007Button {
public:
  explicit TRibbonCaptionButton(TComponent* AOwner) : TOffice2007Button(AOwner) {}
  ~TRibbonCaptionButton() override;

  TSystemButtonClick OnSystemClick;
  // Told when the button goes (its parent frees it with itself).
  TSystemButtonClick OnGone;

protected:
  void Click() override;
};

class TMDIRibbonSystemButton : public TRibbonCaptionButton {
public:
  enum { kindMinimise = 1, kindRestore = 2, kindClose = 4 };

  TMDIRibbonSystemButton(TComponent* AOwner, int kind);

  int Kind() const { return kind_; }
  // 0 normal (ribbon active), 1 ribbon inactive, 2 hot, 3 pressed.
  int DrawState() const;
  // The ribbon-style element drawn in that state.
  int Element() const { return ElementFor(kind_, DrawState()); }
  static int ElementFor(int kind, int state);

protected:
  void Paint() override;

private:
  int kind_;
};

class TWindowListButton : public TRibbonCaptionButton {
public:
  explicit TWindowListButton(TComponent* AOwner);
  ~TWindowListButton() override;

  TPngImage* Glyph() const { return glyph_.get(); }

protected:
  void Paint() override;

private:
  std::unique_ptr<TPngImage> glyph_;
};

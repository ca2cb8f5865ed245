// The status bar over the window system's "msctls_statusbar32": panels of
// given widths (the last one to the right end), or one simple text.
// Owner-drawn panels (psOwnerDraw) are drawn by OnDrawPanel on Canvas.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/TAlignment.h"
#include "vcl/TControlCanvas.h"
#include "vcl/TWinControl.h"
#include "win/commctrl.h"

namespace vcl {

class TStatusBar;

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TPersistent {
public:
  explicit TStatusPanel(TStatusBar* Owner) : owner_(Owner) {}

  UnicodeString Text() const { return text_; }
  void SetText(const UnicodeString& Value);
  int Width() const { return width_; }
  void SetWidth(int Value);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle Value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel Value);
  int Index() const;
  void Assign(TPersistent* Source) override;

private:
  TStatusBar* owner_;
  UnicodeString text_;
  int width_ = 50;
  TStatusPanelStyle style_ = psText;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusPanels : public TPersistent {
public:
  explicit TStatusPanels(TStatusBar* Owner) : owner_(Owner) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // EListError outside 0..Count()-1.
  TStatusPanel* Items(int Index) const;
  TStatusPanel* operator[](int Index) const { return Items(Index); }
  TStatusPanel* Add();
  void Delete(int Index);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

private:
  friend class TStatusPanel;
  void Changed();

  TStatusBar* owner_;
  std::vector<std::unique_ptr<TStatusPanel>> items_;
  int updating_ = 0;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TWinControl {
public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* Panels() { return &panels_; }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool Value);
  UnicodeString SimpleText() const { return simpleText_; }
  void SetSimpleText(const UnicodeString& Value);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool Value);

  // The DC of the panel being drawn while OnDrawPanel runs.
  TCanvas* Canvas() { return &canvas_; }

  // The rectangle of panel Index in the bar (empty without a window).
  TRect PanelRect(int Index);

  TDrawPanelEvent OnDrawPanel;

  // Sends the panels to the window (widths and texts).
  void UpdatePanels();

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void WndProc(TMessage& Message) override;
  virtual void DrawPanel(TStatusPanel* Panel, const TRect& Rect);

private:
  friend class TStatusPanels;
  friend class TStatusPanel;
  void UpdatePanel(int Index);
  void UpdateSimpleText();

  TStatusPanels panels_;
  bool simplePanel_ = false;
  UnicodeString simpleText_;
  bool sizeGrip_ = true;
  TControlCanvas canvas_;
};

}  // namespace vcl

// The buttons of a maximised trace window on the ribbon: window list,
// minimise, restore and close at the right end of the ribbon, shown only
// while the active trace window is maximised. A message hook of the user-
// interface thread places them again whenever an MDI window is sized,
// maximised, restored or destroyed.
#pragma once

#include <array>
#include <functional>

#include <vcl.h>

#include "win/user.h"

class TMDIRibbonSystemButton;
class TWindowListButton;

class TMDIRibbonSystemButtonGroup {
public:
  // The one group, made for the ribbon on the first call.
  static TMDIRibbonSystemButtonGroup* Instance(TCustomRibbon* ribbon);
  // The group when there is one (null otherwise).
  static TMDIRibbonSystemButtonGroup* Current();
  ~TMDIRibbonSystemButtonGroup();
  TMDIRibbonSystemButtonGroup(const TMDIRibbonSystemButtonGroup&) = delete;
  TMDIRibbonSystemButtonGroup& operator=(const TMDIRibbonSystemButtonGroup&) = delete;

  void SetRibbon(TCustomRibbon* ribbon);
  void SetLeft(int x);
  void SetTop(int y);
  int GetWidth() const;
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  void UpdateLayout();
  // Where the window menu opens (right-aligned), in screen coordinates.
  TPoint GetWindowListPoint() const;

  void MinimizeActiveChild();
  void RestoreActiveChild();
  void CloseActiveChild();

  TMDIRibbonSystemButton* CloseButton() const { return close_; }
  TMDIRibbonSystemButton* RestoreButton() const { return restore_; }
  TMDIRibbonSystemButton* MinimizeButton() const { return minimize_; }
  TWindowListButton* WindowListButton() const { return windowList_; }

  std::function<void(void* context)> OnWindowList;
  void* WindowListContext = nullptr;

private:
  explicit TMDIRibbonSystemButtonGroup(TCustomRibbon* ribbon);
  // Window list, minimise, restore, close: the order on the ribbon.
  std::array<TControl*, 4> Buttons() const;
  bool HasButtons() const;
  TForm* Frame() const;
  TForm* ActiveChild() const;
  static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
  static void HideMergedControls();

  TCustomRibbon* ribbon_ = nullptr;
  TWinControl* ribbonParent_ = nullptr;
  int top_ = 0;
  int left_ = 0;
  bool visible_ = false;
  TMDIRibbonSystemButton* close_;
  TMDIRibbonSystemButton* restore_;
  TMDIRibbonSystemButton* minimize_;
  TWindowListButton* windowList_;
};

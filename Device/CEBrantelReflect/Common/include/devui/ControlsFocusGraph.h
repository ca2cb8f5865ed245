// Explicit arrow-key neighbours of a dialog's controls, so that the focus
// moves across a grid of keys the way the eye expects instead of in tab
// order. 0 stands for "no neighbour".
#pragma once

#include <afxwin.h>

#include <array>
#include <map>

class ControlsFocusGraph {
public:
  explicit ControlsFocusGraph(CWnd& parent);
  ControlsFocusGraph(const ControlsFocusGraph&) = delete;
  ControlsFocusGraph& operator=(const ControlsFocusGraph&) = delete;

  // Creates or replaces the source's neighbours; every id must name an
  // existing control of the parent (0 excepted for the neighbours).
  ControlsFocusGraph& AddControl(int sourceCtrlId, int leftCtrlId, int topCtrlId, int rightCtrlId, int bottomCtrlId);

  void MoveFocusLeft();
  void MoveFocusUp();
  void MoveFocusRight();
  void MoveFocusDown();

private:
  enum Direction { kLeft, kTop, kRight, kBottom };
  bool CheckControl(int ctrlId) const;
  void MoveFocus(Direction direction);

  CWnd& parent;
  std::map<int, std::array<int, 4>> neighbours;
};

// The trace window's info lines in a narrow window: the status bar under
// the box and the view texts beside the template and buffer names.
#pragma once

#include <vector>

// Widths of status-bar panels that fit the bar: the designed widths when
// they fit; otherwise each panel as wide as its text needs (textWidths,
// margins included), and when even that is too wide the last panels are
// left out (width 0) so that no text is cut in the middle.
std::vector<int> FitStatusPanels(const std::vector<int>& design, const std::vector<int>& textWidths, int room);

// Width of the names panel at the right of the bottom panel: its designed
// width, less what the view texts at the left need, never below minimum.
int FitNamesPanel(int design, int minimum, int bottomWidth, int captionsWidth, int viewTextWidth);

// Bevels of panels and frames: how an edge is cut (TPanel's BevelInner and
// BevelOuter, a chart's BevelOuter) and the kind of a control's edge.
#pragma once

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
using TPanelBevel = TBevelCut;
enum TBevelKind { bkNone, bkTile, bkSoft, bkFlat };

}  // namespace vcl

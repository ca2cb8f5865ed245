// The direction of a scroll bar and the scroll codes its events report.
#pragma once

namespace vcl {

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };

}  // namespace vcl

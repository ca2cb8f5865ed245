// Shared types of the glyph buttons (TBitBtn, TSpeedButton).
#pragma once

namespace vcl {

// Where the glyph stands against the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// The face a glyph button shows; a glyph bitmap holds up to four images
// side by side in this order (NumGlyphs of them).
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// Stock buttons: caption, glyph and modal result come with the kind.
enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

using TNumGlyphs = int;  // 1..4

}  // namespace vcl

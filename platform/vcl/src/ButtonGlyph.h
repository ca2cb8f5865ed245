// Drawing of a glyph button's face content: the glyph image for a state
// (taken from a strip of NumGlyphs images, the disabled one embossed from
// the first when the strip has none) and the caption beside it.
#pragma once

#include "vcl/ButtonTypes.h"
#include "vcl/TBitmap.h"
#include "vcl/TCanvas.h"
#include "vcl/UnicodeString.h"

namespace vcl::detail {

struct GlyphLayout {
  TPoint glyphPos;  // where the glyph's top-left goes
  TRect textRect;   // where the caption goes
};

// Positions of glyph and caption in client (VCL rules: with Margin -1 the
// pair is centred; Spacing -1 centres the caption in the room left).
GlyphLayout LayoutGlyph(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, int margin, int spacing);

// The width of one image of a strip.
TSize GlyphSize(TBitmap* glyph, int numGlyphs);

// Draws the image for `state` at pos; the strip's transparent colour (its
// bottom-left pixel) is left out.
void DrawGlyph(TCanvas* canvas, TBitmap* glyph, int numGlyphs, TButtonState state, TPoint pos);

// Glyph and caption (with its '&' accelerator) into client; offset moves
// both (a pressed face is drawn one pixel down and right).
void DrawGlyphAndCaption(TCanvas* canvas, const TRect& client, TPoint offset, const UnicodeString& caption,
                         TButtonLayout layout, int margin, int spacing, TBitmap* glyph, int numGlyphs,
                         TButtonState state);

// Draws the glyph of a stock kind into `into` (18 x 18, one image on an
// olive background that is its transparent colour); bkCustom empties it.
void MakeKindGlyph(TBitBtnKind kind, TBitmap* into);

}  // namespace vcl::detail

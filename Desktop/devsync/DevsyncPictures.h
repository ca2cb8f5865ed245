// The pictures of the file manager window, drawn here: the three tree images
// and the button glyphs (each a normal and a disabled picture).
#pragma once

namespace vcl {
class TBitBtn;
class TImageList;
}  // namespace vcl

// Folder, file, trace file.
void AddTreeImages(vcl::TImageList* list);
void SetButtonGlyphs(vcl::TBitBtn* close, vcl::TBitBtn* refresh, vcl::TBitBtn* copy, vcl::TBitBtn* browse);

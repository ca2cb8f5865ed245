// Placement of a picture inside a control.
#pragma once

// 0 left (top), 1 centre, 2 right (bottom).
enum PictureAlignment { AlignLeftTop = 0, AlignCenter = 1, AlignRightBottom = 2 };
// 0 natural size, 1 fit to the control's width, 2 stretch over it.
enum PictureSizing { SizingNatural = 0, SizingFitWidth = 1, SizingStretch = 2 };

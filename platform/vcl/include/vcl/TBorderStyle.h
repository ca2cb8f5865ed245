// Border styles: of forms (TFormBorderStyle) and of the controls that take
// only the first two (TBorderStyle: bsNone or bsSingle).
#pragma once

namespace vcl {

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;

}  // namespace vcl

// Horizontal alignment of a text in its control, and its vertical layout.
#pragma once

namespace vcl {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };

}  // namespace vcl

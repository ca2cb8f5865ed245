// Where printables start and end, and what they are told of the page.
#pragma once

#include "rengine/PageGeometry.h"
#include "rengine/Stylesheet.h"

namespace rengine {

// Positions are ordered down the document: a later page, or a smaller y on
// the same page, is lower.
struct PagePosition {
  unsigned page = 0;
  double y = 0.0;
};

// Whether a lies before b.
bool IsBefore(const PagePosition& a, const PagePosition& b);
// The later of the two; a on a tie.
PagePosition Lower(const PagePosition& a, const PagePosition& b);

struct PrintArea {
  PagePosition start;
  double left = 0.0;
  double right = 0.0;
};

struct PrintResult {
  PagePosition start;
  double left = 0.0;
  PagePosition end;
  double right = 0.0;
};

// Built once per print run and handed to every printable.
struct PageContext {
  double headerHeight = 0.0;
  double footerHeight = 0.0;
  Margins margins;
  treport::Stylesheet stylesheet;

  // Nothing may end below this.
  double BottomLimit() const { return margins.bottom + footerHeight; }
  // Where contents start on a fresh page.
  double TopOfNewPage(double pageHeight) const { return pageHeight - margins.top - headerHeight; }
};

}  // namespace rengine

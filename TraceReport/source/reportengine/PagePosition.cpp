/*
 * Orders positions by page, then by height: y grows upwards, so the smaller y is the later one.
 */
#include "rengine/PagePosition.h"

namespace rengine {

bool IsBefore(const PagePosition& a, const PagePosition& b)
{
  return a.page < b.page || (a.page == b.page && b.y < a.y);
}

PagePosition Lower(const PagePosition& a, const PagePosition& b) { return IsBefore(a, b) ? b : a; }

}  // namespace rengine

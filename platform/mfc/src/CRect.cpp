/*
 * Computes on rectangles whose right and bottom edges lie outside. Results are built in locals
 * first, so an argument may be the target itself, and an empty result is stored as all zeros with
 * FALSE returned.
 */
#include "mfc/CRect.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect()
{
  if (left > right)
    std::swap(left, right);
  if (top > bottom)
    std::swap(top, bottom);
}

BOOL CRect::IntersectRect(LPCRECT a, LPCRECT b)
{
  // Rectangles that merely touch give left == right or top == bottom, which counts as empty.
  CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
          std::min(a->bottom, b->bottom));
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  *this = r;
  return TRUE;
}

BOOL CRect::UnionRect(LPCRECT a, LPCRECT b)
{
  CRect ra(a), rb(b);
  // An empty rectangle adds nothing, whatever its position, so it must not stretch the result.
  if (ra.IsRectEmpty()) {
    if (rb.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = rb;
    return TRUE;
  }
  if (rb.IsRectEmpty()) {
    *this = ra;
    return TRUE;
  }
  SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
          std::max(ra.bottom, rb.bottom));
  return TRUE;
}

BOOL CRect::SubtractRect(LPCRECT a, LPCRECT b)
{
  // Only a cut that leaves a rectangle changes a: b must span a fully in
  // one direction.
  CRect r(a);
  CRect cut;
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  if (!cut.IntersectRect(&r, b)) {
    *this = r;
    return TRUE;
  }
  if (cut.top == r.top && cut.bottom == r.bottom) {
    // Taking (0,0,4,10) from (0,0,10,10) moves left to 4. If b covers everything, left meets right
    // and the empty test below returns FALSE.
    if (cut.left == r.left)
      r.left = cut.right;
    else if (cut.right == r.right)
      r.right = cut.left;
  } else if (cut.left == r.left && cut.right == r.right) {
    if (cut.top == r.top)
      r.top = cut.bottom;
    else if (cut.bottom == r.bottom)
      r.bottom = cut.top;
  }
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return FALSE;
  }
  *this = r;
  return TRUE;
}

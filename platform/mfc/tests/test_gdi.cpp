// The drawing wrappers over memory DCs (no window system): ownership of
// handles, temporary wrappers for selected objects, the drawing helpers
// that the class library adds, rectangles, regions, image lists, menus.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

namespace {

// A memory DC with a 32-bpp bitmap of the given size selected. The DC's
// first bitmap is kept as a handle: its temporary wrapper does not outlive
// AfxDeleteTempGdiMaps.
struct Canvas {
  CDC dc;
  // Declared after the DC, so it is destroyed before it. The destructor's body runs ahead of both
  // and takes the bitmap out of the DC, because GDI does not delete a bitmap that is still
  // selected.
  CBitmap bitmap;
  // Null also means that nothing is left to restore, so the destructor does nothing more after an
  // explicit Deselect.
  HGDIOBJ previous = nullptr;
  Canvas(int width, int height)
  {
    // EXPECT rather than ASSERT: a fatal assertion returns from the function, which a constructor
    // does not allow.
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
    previous = dc.SelectObject(&bitmap)->m_hObject;
    dc.FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
  }
  // Needed before the bitmap is used elsewhere, since GDI lets a bitmap be selected into one DC at
  // a time.
  void Deselect()
  {
    if (previous)
      ::SelectObject(dc.m_hDC, previous);
    previous = nullptr;
  }
  ~Canvas() { Deselect(); }
};

TEST(CGdiObject, OwnsItsHandleUnlessDetached)
{
  // Lives outside the block, so the handle can be probed once the pen's destructor has run.
  HGDIOBJ h;
  {
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    h = pen.m_hObject;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetObjectType(h), static_cast<DWORD>(OBJ_PEN));
    // The pen is registered as the permanent wrapper of its handle, so a lookup by either class
    // gives back this very object, not a temporary.
    EXPECT_EQ(CPen::FromHandle(static_cast<HPEN>(h)), &pen);
    EXPECT_EQ(CGdiObject::FromHandle(h), &pen);
    EXPECT_FALSE(pen.CreatePen(PS_SOLID, 1, 0));  // already holds one
  }
  EXPECT_EQ(GetObjectType(h), 0u);

  CBrush brush(RGB(9, 9, 9));
  // Detach hands ownership to the caller: the brush's destructor no longer frees the handle, hence
  // the DeleteObject below.
  HGDIOBJ b = brush.Detach();
  EXPECT_EQ(brush.m_hObject, nullptr);
  EXPECT_NE(CBrush::FromHandle(static_cast<HBRUSH>(b)), &brush);
  EXPECT_EQ(GetObjectType(b), static_cast<DWORD>(OBJ_BRUSH));
  DeleteObject(b);
  EXPECT_EQ(CGdiObject::FromHandle(nullptr), nullptr);
}

TEST(CGdiObject, TemporaryWrappersNeverDeleteTheHandle)
{
  HPEN raw = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
  CPen* temp = CPen::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hObject, raw);
  EXPECT_EQ(CPen::FromHandle(raw), temp);  // one wrapper per handle
  LOGPEN lp{};
  EXPECT_GT(temp->GetLogPen(&lp), 0);
  EXPECT_EQ(lp.lopnColor, RGB(0, 0, 255));
  // From here on temp dangles, so the checks below use the raw handle.
  AfxDeleteTempGdiMaps();
  EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_PEN));
  DeleteObject(raw);
}

TEST(CDC, SelectObjectReturnsTheOwnerOrATemporary)
{
  Canvas c(8, 8);
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
  // A temporary wrapper for the DC's default pen. It has to last until it is selected back, so the
  // temporary maps must not be emptied in between.
  CPen* original = c.dc.SelectObject(&red);
  ASSERT_NE(original, nullptr);
  EXPECT_NE(original, &red);
  EXPECT_EQ(c.dc.SelectObject(&blue), &red);
  EXPECT_EQ(c.dc.GetCurrentPen(), &blue);
  // Puts the default pen back before red and blue are destroyed, which happens ahead of the
  // canvas.
  EXPECT_EQ(c.dc.SelectObject(original), &blue);
  CGdiObject* stock = c.dc.SelectStockObject(NULL_BRUSH);
  EXPECT_NE(stock, nullptr);
  EXPECT_EQ(c.dc.GetCurrentBitmap(), &c.bitmap);
  // The cast picks the CPen overload; a bare nullptr would be ambiguous.
  EXPECT_EQ(c.dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
}

TEST(CDC, FillSolidRectLeavesTheBackgroundColourSet)
{
  Canvas c(10, 10);
  // Right and bottom are exclusive: pixels 2 to 4 are filled on both axes and 5 stays white.
  c.dc.FillSolidRect(CRect(2, 2, 5, 5), RGB(10, 20, 30));
  EXPECT_EQ(c.dc.GetPixel(2, 2), RGB(10, 20, 30));
  EXPECT_EQ(c.dc.GetPixel(4, 4), RGB(10, 20, 30));
  EXPECT_EQ(c.dc.GetPixel(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(c.dc.GetBkColor(), RGB(10, 20, 30));
  // Negative sizes fill the same area, as the original's rectangle does.
  c.dc.FillSolidRect(9, 9, -2, -2, RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(7, 7), RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(9, 9), RGB(255, 255, 255));
}

TEST(CDC, Draw3dRectDrawsAOnePixelFrame)
{
  Canvas c(10, 10);
  const COLORREF light = RGB(255, 0, 0), dark = RGB(0, 0, 255), white = RGB(255, 255, 255);
  c.dc.Draw3dRect(CRect(1, 1, 7, 6), light, dark);
  // The frame covers x 1 to 6 and y 1 to 5. The dark right and bottom edges take the shared
  // corners (6,1) and (1,5), so the light edges stop at (5,1) and (1,4).
  struct {
    int x, y;
    COLORREF expected;
  } cases[] = {
      {1, 1, light}, {5, 1, light}, {1, 4, light}, {6, 1, dark},  {6, 5, dark},
      {1, 5, dark},  {3, 3, white}, {7, 3, white}, {3, 6, white}, {0, 0, white},
  };
  for (const auto& k : cases)
    EXPECT_EQ(c.dc.GetPixel(k.x, k.y), k.expected) << k.x << "," << k.y;
}

TEST(CDC, TextThroughCStringAndDrawTextKeepsTheString)
{
  Canvas c(200, 40);
  CFont font;
  // The size is in tenths of a point, so 100 is a 10-point font.
  ASSERT_TRUE(font.CreatePointFont(100, u"Arial"));
  LOGFONT lf{};
  EXPECT_GT(font.GetLogFont(&lf), 0);
  CFont* old = c.dc.SelectObject(&font);
  CString text(u"Рефлектограмма with a long tail");
  CSize extent = c.dc.GetTextExtent(text);
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(extent, c.dc.GetTextExtent(text, text.GetLength()));
  CRect r(0, 0, 60, 20);
  // DT_MODIFYSTRING lets DrawText write the shortened text with its ellipsis into the buffer it is
  // given. The text is too long for 60 pixels, so this shows that the caller's CString is not
  // touched.
  c.dc.DrawText(text, r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  EXPECT_EQ(text, CString(u"Рефлектограмма with a long tail"));
  // Starts empty: DT_CALCRECT draws nothing and grows the rectangle to fit the text.
  CRect calc(0, 0, 0, 0);
  c.dc.DrawText(CString(u"x"), calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(calc.Height(), 0);
  CString face;
  EXPECT_GT(c.dc.GetTextFace(face), 0);
  EXPECT_FALSE(face.IsEmpty());
  c.dc.SelectObject(old);
}

TEST(CDC, LinesAndAttachedDcs)
{
  Canvas c(10, 10);
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* old = c.dc.SelectObject(&pen);
  c.dc.MoveTo(0, 5);
  c.dc.LineTo(CPoint(9, 5));
  EXPECT_EQ(c.dc.GetPixel(4, 5), RGB(0, 0, 0));
  EXPECT_EQ(c.dc.GetPixel(9, 5), RGB(255, 255, 255));  // the last pixel is not drawn
  EXPECT_EQ(c.dc.GetCurrentPosition(), CPoint(9, 5));
  c.dc.SelectObject(old);

  HDC raw = CreateCompatibleDC(nullptr);
  CDC* temp = CDC::FromHandle(raw);
  EXPECT_EQ(temp->m_hDC, raw);
  AfxDeleteTempGdiMaps();
  EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC));
  {
    CDC owner;
    // Attaching makes owner the permanent wrapper, and its destructor then deletes the DC.
    owner.Attach(raw);
    EXPECT_EQ(CDC::FromHandle(raw), &owner);
  }
  EXPECT_EQ(GetObjectType(raw), 0u);
}

TEST(CRect, Operations)
{
  CRect r(10, 20, 30, 60);
  EXPECT_EQ(r.Width(), 20);
  EXPECT_EQ(r.Height(), 40);
  EXPECT_EQ(r.CenterPoint(), CPoint(20, 40));
  EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
  EXPECT_FALSE(r.PtInRect(CPoint(30, 20)));
  CRect d(r);
  d.DeflateRect(2, 3);
  EXPECT_EQ(d, CRect(12, 23, 28, 57));
  // Four arguments move each side outwards by its own amount: 12-1, 23-2, 28+3, 57+4.
  d.InflateRect(1, 2, 3, 4);
  EXPECT_EQ(d, CRect(11, 21, 31, 61));
  d.OffsetRect(-11, -21);
  EXPECT_EQ(d.TopLeft(), CPoint(0, 0));
  // Moves the corner and keeps the 20 by 40 size.
  d.MoveToXY(5, 5);
  EXPECT_EQ(d, CRect(5, 5, 25, 45));
  // Overlapping, apart, and one empty. The union is the bounding box, so it also covers the gap
  // between separate rectangles, while an empty rectangle adds nothing to it.
  struct {
    CRect a, b, intersection, unite;
  } cases[] = {
      {CRect(0, 0, 10, 10), CRect(5, 5, 15, 15), CRect(5, 5, 10, 10), CRect(0, 0, 15, 15)},
      {CRect(0, 0, 10, 10), CRect(20, 20, 30, 30), CRect(), CRect(0, 0, 30, 30)},
      {CRect(0, 0, 0, 0), CRect(2, 2, 4, 4), CRect(), CRect(2, 2, 4, 4)},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.a & k.b, k.intersection);
    EXPECT_EQ(k.a | k.b, k.unite);
  }
  CRect inverted(10, 10, 0, 0);
  EXPECT_TRUE(inverted.IsRectEmpty());
  inverted.NormalizeRect();
  EXPECT_EQ(inverted, CRect(0, 0, 10, 10));
  CRect cut;
  CRect whole(0, 0, 10, 10);
  CRect left(0, 0, 4, 10);
  // The left part spans the full height, so what remains is still a rectangle.
  EXPECT_TRUE(cut.SubtractRect(&whole, &left));
  EXPECT_EQ(cut, CRect(4, 0, 10, 10));
  CRect middle(3, 3, 6, 6);
  // Cutting out the middle would leave a hole, which a CRect cannot hold, so the result is the
  // whole rectangle.
  EXPECT_TRUE(cut.SubtractRect(&whole, &middle));
  EXPECT_EQ(cut, whole);
  EXPECT_EQ(CPoint(5, 5) - CPoint(2, 1), CSize(3, 4));
  // The low word is x and the high word y, both read as signed 16-bit values, so -3 survives the
  // packing.
  EXPECT_EQ(CPoint(static_cast<LPARAM>(MAKELONG(static_cast<WORD>(-3), 7))), CPoint(-3, 7));
}

TEST(CRgn, CombinesAndTests)
{
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateRectRgnIndirect(CRect(5, 0, 20, 10));
  // CombineRgn needs a destination that already exists, even if it is empty.
  both.CreateRectRgn(0, 0, 0, 0);
  // Same height and overlapping from 5 to 10, so the union is one rectangle.
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), SIMPLEREGION);
  CRect box;
  both.GetRgnBox(&box);
  EXPECT_EQ(box, CRect(0, 0, 20, 10));
  EXPECT_TRUE(both.PtInRegion(15, 5));
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
  EXPECT_FALSE(both.PtInRegion(2, 2));
  // The intersection spans x 5 to 10; moved by 100 it holds 106.
  both.OffsetRgn(100, 0);
  EXPECT_TRUE(both.PtInRegion(106, 5));
}

TEST(CImageList, AddsMaskedImagesAndDraws)
{
  CImageList list;
  ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2));
  EXPECT_EQ(CImageList::FromHandle(list.m_hImageList), &list);
  Canvas strip(8, 4);
  strip.dc.FillSolidRect(0, 0, 4, 4, RGB(255, 0, 255));  // all mask colour
  strip.dc.FillSolidRect(4, 0, 4, 4, RGB(0, 128, 0));
  // The list has to select the bitmap into a DC of its own to copy it.
  strip.Deselect();
  // The 8-pixel strip is cut into two images of the list's width, 4. Add returns the index of the
  // first.
  EXPECT_EQ(list.Add(&strip.bitmap, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.GetImageCount(), 2);

  Canvas target(8, 4);
  EXPECT_TRUE(list.Draw(&target.dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
  EXPECT_TRUE(list.Draw(&target.dc, 1, CPoint(4, 0), ILD_TRANSPARENT));
  // Image 0 is all mask, so the white target shows through.
  EXPECT_EQ(target.dc.GetPixel(1, 1), RGB(255, 255, 255));
  EXPECT_EQ(target.dc.GetPixel(5, 1), RGB(0, 128, 0));
  HIMAGELIST h = list.Detach();
  EXPECT_EQ(list.GetSafeHandle(), nullptr);
  EXPECT_NE(CImageList::FromHandle(h), &list);
  EXPECT_EQ(ImageList_GetImageCount(h), 2);
  ImageList_Destroy(h);
}

TEST(CMenu, BuildsQueriesAndOwnsMenus)
{
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, 101, u"&Open");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING | MF_GRAYED, 102, u"Сохранить");
  // Without this both popup's destructor and the bar would destroy the same menu.
  HMENU popupHandle = popup.Detach();  // the bar owns it from now on
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popupHandle), u"&File");

  EXPECT_EQ(bar.GetMenuItemCount(), 1);
  CMenu* sub = bar.GetSubMenu(0);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->m_hMenu, popupHandle);
  // The popup was detached, so sub is a temporary wrapper.
  EXPECT_EQ(CMenu::FromHandlePermanent(popupHandle), nullptr);
  EXPECT_EQ(sub->GetMenuItemCount(), 3);
  EXPECT_EQ(sub->GetMenuItemID(0), 101u);
  CString text;
  // By command the search goes down into submenus, so the bar finds an item of the popup. The
  // result is the length in characters.
  EXPECT_EQ(bar.GetMenuString(102, text, MF_BYCOMMAND), 9);
  EXPECT_EQ(text, CString(u"Сохранить"));
  // A failed lookup also clears the text left by the previous call.
  EXPECT_EQ(bar.GetMenuString(999, text, MF_BYCOMMAND), 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(bar.GetMenuState(102, MF_BYCOMMAND) & MF_GRAYED);
  sub->EnableMenuItem(102, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_FALSE(bar.GetMenuState(102, MF_BYCOMMAND) & MF_GRAYED);
  sub->CheckMenuItem(101, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_TRUE(bar.GetMenuState(101, MF_BYCOMMAND) & MF_CHECKED);

  // Gives the handle a permanent wrapper again, so the search for the popup holding a command can
  // return this object.
  popup.Attach(popupHandle);
  EXPECT_EQ(AfxFindPopupMenuFromID(bar.m_hMenu, 102), &popup);
  EXPECT_EQ(AfxFindPopupMenuFromID(bar.m_hMenu, 555), nullptr);
  // Must come before the bar is destroyed: that takes the submenu with it, and popup must not hold
  // a dead handle.
  popup.Detach();
  // Copied because the wrapper gives up its handle in DestroyMenu.
  HMENU barHandle = bar.m_hMenu;
  bar.DestroyMenu();
  EXPECT_FALSE(IsMenu(barHandle));
  EXPECT_FALSE(IsMenu(popupHandle));
}

}  // namespace

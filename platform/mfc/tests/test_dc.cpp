// DCs of windows (CPaintDC in WM_PAINT, CClientDC, CWindowDC) and the
// lookup of owner-drawn pop-up menu items that a window hands to its
// CMenu objects.
#include <gtest/gtest.h>

#include <afxwin.h>

#include "standin/InputInjector.h"
#include "user_fixture.h"

namespace {

using namespace usertest;
using win::user::InputInjector;

class DcTest : public UserTest {};

COLORREF ScreenPixelOfClient(HWND hwnd, int x, int y)
{
  // A fresh DC reads what reached the window, independently of the DC that drew it.
  HDC dc = GetDC(hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return c;
}

TEST_F(DcTest, PaintClientAndWindowDcs)
{
  HWND top = MakeTop(u"dc", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 10, 210, 160});
  bool painted = false;
  SetHandler(top, [&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT& r) {
    if (msg != WM_PAINT)
      return false;
    // The constructor calls BeginPaint and the destructor EndPaint when the handler returns. That
    // validates the window, which the update-rectangle check below relies on.
    CPaintDC dc(CWnd::FromHandle(hwnd));
    EXPECT_NE(dc.GetSafeHdc(), nullptr);
    dc.FillSolidRect(0, 0, 10, 10, RGB(200, 0, 0));
    painted = true;
    r = 0;
    return true;
  });
  InvalidateRect(top, nullptr, TRUE);
  // UpdateWindow sends WM_PAINT directly instead of queuing it, so painted is already set when it
  // returns.
  UpdateWindow(top);
  ASSERT_TRUE(painted);
  EXPECT_EQ(ScreenPixelOfClient(top, 5, 5), RGB(200, 0, 0));
  // EndPaint ran: nothing is left to paint.
  RECT update;
  EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));

  {
    // The inner scope releases the DC before the pixel is read back. Pixel (22, 22) lies inside
    // the square from 20 to 24.
    CClientDC dc(CWnd::FromHandle(top));
    dc.FillSolidRect(20, 20, 5, 5, RGB(0, 0, 200));
  }
  EXPECT_EQ(ScreenPixelOfClient(top, 22, 22), RGB(0, 0, 200));
  {
    CWindowDC dc(CWnd::FromHandle(top));
    // Window DC coordinates start at the window's corner, not the client area's, so this point is
    // in the frame and is read back through the same DC.
    dc.SetPixel(1, 1, RGB(0, 200, 0));
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0, 200, 0));
  }
  AfxDeleteTempGdiMaps();
}

// A pop-up whose items are drawn by the menu object itself.
class COwnerMenu : public CMenu {
public:
  std::vector<UINT> measured, drawn;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override
  {
    measured.push_back(mis->itemID);
    mis->itemWidth = 80;
    mis->itemHeight = 22;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

TEST_F(DcTest, OwnerDrawnItemsReachTheirMenuObject)
{
  HWND owner = MakeTop(u"owner");
  SetFocus(owner);
  Pump();
  COwnerMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  // With MF_OWNERDRAW the last argument is item data, not text, so the small numbers are never
  // read as strings.
  popup.AppendMenu(MF_OWNERDRAW, 41, reinterpret_cast<LPCTSTR>(1));
  popup.AppendMenu(MF_OWNERDRAW, 42, reinterpret_cast<LPCTSTR>(2));
  // The window does what the class library's window does with these.
  SetHandler(owner, [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT& r) {
    if (msg == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      EXPECT_EQ(AfxGetTrackingMenu(), popup.m_hMenu);
      // Measuring finds the menu by item id, as its structure has no menu handle. Drawing below
      // uses the handle in hwndItem.
      if (CMenu* m = AfxFindPopupMenuFromID(AfxGetTrackingMenu(), mis->itemID))
        m->MeasureItem(mis);
      r = TRUE;
      return true;
    }
    if (msg == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (CMenu* m = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(dis->hwndItem)))
        m->DrawItem(dis);
      r = TRUE;
      return true;
    }
    return false;
  });
  // The keys are injected first because TrackPopupMenu runs its own loop and returns only when the
  // menu closes. Two downs move to 41, then 42, and Return picks it.
  InputInjector in;
  in.Key(VK_DOWN);
  in.Key(VK_DOWN);
  in.Key(VK_RETURN);
  // TPM_RETURNCMD makes the result the chosen id instead of a success flag.
  EXPECT_EQ(popup.TrackPopupMenu(TPM_RETURNCMD, 20, 20, CWnd::FromHandle(owner)), 42);
  EXPECT_EQ(popup.measured, (std::vector<UINT>{41, 42}));
  // The number of draws depends on repainting, so only their presence is checked, while measuring
  // must happen once per item in order.
  EXPECT_FALSE(popup.drawn.empty());
  EXPECT_EQ(AfxGetTrackingMenu(), nullptr);
  AfxDeleteTempGdiMaps();
}

}  // namespace

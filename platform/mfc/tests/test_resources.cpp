// Loading through the class library's resource module: strings (also as
// formats and through MAKEINTRESOURCE), bitmaps, image lists and menus,
// and switching the module back.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxwin.h>

namespace {

// Loads strings, a bitmap, an image list and a menu from a separate resource DLL to check that
// lookups go to the module given to AfxSetResourceHandle. SetUp loads the DLL and makes it
// current, and TearDown undoes this in reverse order. These ids must exist in the DLL, while 998
// and 999 must stay absent from it.
constexpr UINT kWait = 100, kCountFormat = 101, kStrip = 200, kMenu = 300;

class ResourcesTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    module = LoadLibraryW(u"mfc_base_res.dll");
    ASSERT_NE(module, nullptr);
    AfxSetResourceHandle(module);
  }
  void TearDown() override
  {
    // The library lets go of the handle before the module is freed, so it is not left with a stale
    // one.
    AfxSetResourceHandle(nullptr);
    FreeLibrary(module);
  }
  HMODULE module = nullptr;
};

TEST_F(ResourcesTest, StringsComeFromTheResourceModule)
{
  CString s;
  ASSERT_TRUE(s.LoadString(kWait));
  EXPECT_EQ(s, CString(u"Подождите пожалуйста"));
  // MAKEINTRESOURCE puts the id into a pointer value, which the constructor must take as an id and
  // not read as text.
  EXPECT_EQ(CString(MAKEINTRESOURCE(kWait)), s);
  CString kept(u"kept");
  EXPECT_FALSE(kept.LoadString(999));
  EXPECT_EQ(kept, CString(u"kept"));
  CString f;
  f.Format(kCountFormat, 3, CString(u"пяти"));
  EXPECT_EQ(f, CString(u"3 из пяти"));
  // Back to the program: it has no such string.
  AfxSetResourceHandle(nullptr);
  EXPECT_FALSE(CString().LoadString(kWait));
  CString other;
  EXPECT_TRUE(other.LoadString(module, kWait));
}

TEST_F(ResourcesTest, BitmapsAndImageListsFromTheModule)
{
  CBitmap strip;
  ASSERT_TRUE(strip.LoadBitmap(kStrip));
  BITMAP info{};
  ASSERT_GT(strip.GetBitmap(&info), 0);
  EXPECT_EQ(info.bmWidth, 8);
  EXPECT_EQ(info.bmHeight, 4);
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap(998));
  EXPECT_EQ(missing.GetSafeHandle(), nullptr);

  CImageList list;
  // The strip is 8 pixels wide and is cut into images 4 wide, which gives two.
  ASSERT_TRUE(list.Create(kStrip, 4, 1, RGB(255, 0, 255)));
  EXPECT_EQ(list.GetImageCount(), 2);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap target;
  target.CreateCompatibleBitmap(&dc, 8, 4);
  CBitmap* old = dc.SelectObject(&target);
  dc.FillSolidRect(0, 0, 8, 4, RGB(255, 255, 255));
  list.Draw(&dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
  list.Draw(&dc, 1, CPoint(4, 0), ILD_TRANSPARENT);
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 255, 255));  // the mask colour stays out
  // Image 1 is drawn at x = 4, so this is its own pixel (2, 2).
  EXPECT_EQ(dc.GetPixel(6, 2), RGB(0, 128, 0));
  // The target is destroyed before the DC, being declared later, so it must not still be selected
  // then.
  dc.SelectObject(old);
  CImageList none;
  EXPECT_FALSE(none.Create(998u, 4, 1, CLR_NONE));
}

TEST_F(ResourcesTest, MenusFromTheModule)
{
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(kMenu));
  CString text;
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_EQ(text, CString(u"&Файл"));
  CMenu* file = menu.GetSubMenu(0);
  ASSERT_NE(file, nullptr);
  // Positions count from zero: this is the second item of the submenu.
  EXPECT_EQ(file->GetMenuItemID(1), 1002u);
  AfxSetResourceHandle(nullptr);
  CMenu none;
  EXPECT_FALSE(none.LoadMenu(kMenu));
}

}  // namespace

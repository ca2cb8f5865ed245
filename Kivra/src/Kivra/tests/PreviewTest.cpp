// The preview handler as the preview host drives it: the pane window in the
// host's window, its layout for panes of several sizes, and the calls'
// answers.
#include "PictureFixture.h"
#include "win/ocidl.h"
#include "win/oleidl.h"
#include "win/propsys.h"
#include "win/shobjidl.h"
#include "win/user.h"
#include "win/user/Screen.h"

namespace {

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A frame that counts the keys handed to it and answers S_OK.
class CountingFrame final : public IPreviewHandlerFrame {
public:
  STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override
  {
    *ppv = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPreviewHandlerFrame) ? this : nullptr;
    if (!*ppv)
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetWindowContext)(PREVIEWHANDLERFRAMEINFO*) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(struct tagMSG*) override
  {
    ++keys;
    return S_OK;
  }
  ULONG refs = 1;
  int keys = 0;
};

class PreviewTest : public PictureTest {
protected:
  void SetUp() override
  {
    PictureTest::SetUp();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = hostProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = u"PreviewTestHost";
    RegisterClassExW(&wc);
    host_ = CreateWindowExW(0, u"PreviewTestHost", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 700, nullptr, nullptr,
                            nullptr, nullptr);
  }
  void TearDown() override
  {
    DestroyWindow(host_);
    PictureTest::TearDown();
  }

  IPreviewHandler* Handler(const std::u16string& file)
  {
    IStream* stream = nullptr;
    EXPECT_EQ(SHCreateStreamOnFileEx(file.c_str(), STGM_READ, 0, FALSE, nullptr, &stream), S_OK);
    IInitializeWithStream* init = server_.create<IInitializeWithStream>(IID_IInitializeWithStream);
    init->Initialize(stream, STGM_READ);
    stream->Release();
    IPreviewHandler* handler = nullptr;
    init->QueryInterface(IID_IPreviewHandler, reinterpret_cast<void**>(&handler));
    init->Release();
    return handler;
  }
  // The pane's own window: the host's only child.
  HWND Pane() const { return GetWindow(host_, GW_CHILD); }
  Pixels Shot(HWND window)
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&msg);
    UpdateWindow(window);
    HBITMAP bitmap = win::user::ComposeWindow(window);
    Pixels p(bitmap);
    DeleteObject(bitmap);
    return p;
  }

  LoadedServer server_;
  HWND host_ = nullptr;
};

bool isBlack(uint32_t c) { return c == 0; }
bool isPicture(uint32_t c) { return red(c) > 200 && blue(c) < 230 && c != 0xFFFFFFu; }

TEST_F(PreviewTest, PaneShowsFramedPictureAboveTwelveRowsAndTheCornerLines)
{
  IPreviewHandler* handler = Handler(InteropTrace("demo_ab.sor"));
  ASSERT_NE(handler, nullptr);
  const RECT rect = {0, 0, 400, 500};
  ASSERT_EQ(handler->SetWindow(host_, &rect), S_OK);
  EXPECT_EQ(Pane(), nullptr);  // only stored before DoPreview
  ASSERT_EQ(handler->DoPreview(), S_OK);
  HWND pane = Pane();
  ASSERT_NE(pane, nullptr);
  const Pixels p = Shot(pane);
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 500);
  // Frame edge left of and above the picture, the shadow's darkest grey
  // right below it, the picture from (15, 15).
  EXPECT_EQ(p.at(14, 100), 0xF0F0F0u);
  EXPECT_EQ(p.at(100, 14), 0xF0F0F0u);
  EXPECT_EQ(p.at(15, 15), kTracePen);
  EXPECT_EQ(p.at(0, 0), 0xFFFFFFu);
  // The rows: black text somewhere below the picture, none in the picture.
  int pictureBottom = 15;
  while (pictureBottom < 500 && p.at(16, pictureBottom) != 0xFFFFFFu && p.at(16, pictureBottom) != 0xF0F0F0u)
    ++pictureBottom;
  EXPECT_GT(pictureBottom, 100);
  EXPECT_EQ(p.at(385 - 1 + 1, pictureBottom), 0xCCCCCCu);  // the shadow's first line
  EXPECT_GT(p.count(0, pictureBottom, 400, 500, isBlack), 500);
  EXPECT_EQ(p.count(15, 15, 385, pictureBottom - 1, isBlack), 0);
  // The slogan and address lines end 3 pixels before the right edge.
  EXPECT_GT(p.count(300, 470, 397, 500, [](uint32_t c) { return c != 0xFFFFFFu; }), 0);
  EXPECT_EQ(p.count(397, 440, 400, 500, [](uint32_t c) { return c != 0xFFFFFFu; }), 0);

  // GetWindow answers the host's window, not the pane's.
  HWND window = nullptr;
  IOleWindow* ole = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ole)), S_OK);
  EXPECT_EQ(ole->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host_);
  EXPECT_EQ(ole->ContextSensitiveHelp(TRUE), E_NOTIMPL);
  ole->Release();
  EXPECT_EQ(handler->Unload(), S_OK);
  EXPECT_FALSE(IsWindow(pane));
  handler->Release();
}

TEST_F(PreviewTest, LayoutPerPane)
{
  const std::u16string good = InteropTrace("demo_ab.sor");
  const std::u16string broken = WriteFile("broken.sor", "this is no trace");
  struct Case {
    const char* name;
    std::u16string file;
    int width, height;
  };
  const Case cases[] = {
      {"normal", good, 400, 500},
      {"too small for the picture", good, 400, 200},
      {"narrow: values cut", good, 160, 500},
      {"unreadable", broken, 400, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPreviewHandler* handler = Handler(c.file);
    const RECT rect = {0, 0, c.width, c.height};
    ASSERT_EQ(handler->SetWindow(host_, &rect), S_OK);
    ASSERT_EQ(handler->DoPreview(), S_OK);
    const Pixels p = Shot(Pane());
    ASSERT_EQ(p.width, c.width);
    // Rows of black text: the parameter block's lines.
    std::vector<int> textRows;
    for (int y = 0; y < c.height; ++y)
      if (p.count(0, y, c.width, y + 1, isBlack) > 0)
        textRows.push_back(y);
    ASSERT_FALSE(textRows.empty());
    const int span = textRows.back() - textRows.front();
    // Nothing is drawn in the last 15 pixels before the right edge.
    EXPECT_EQ(p.count(c.width - 15, 0, c.width, textRows.back() + 1, isBlack), 0);
    if (std::string(c.name) == "too small for the picture") {
      // The rows start at y 30 and no picture or frame is drawn.
      EXPECT_GE(textRows.front(), 30);
      EXPECT_LE(textRows.front(), 34);
      EXPECT_EQ(p.count(0, 0, c.width, 30, isPicture), 0);
      EXPECT_EQ(p.count(0, 0, c.width, 30, [](uint32_t v) { return v == 0xF0F0F0u; }), 0);
    } else if (std::string(c.name) == "unreadable") {
      // One bold line, and the question mark on the picture's background.
      EXPECT_LT(span, 20);
      EXPECT_GT(p.count(0, 0, c.width, textRows.front(), isMarkRed), 20);
    } else {
      EXPECT_GT(span, 11 * 12);
      EXPECT_GT(p.count(15, 15, c.width - 15, 40, isPicture), 0);
    }
    handler->Unload();
    handler->Release();
  }
}

TEST_F(PreviewTest, CallsOnTheWindowAndTheSite)
{
  IPreviewHandler* handler = Handler(InteropTrace("demo_ab.sor"));
  ASSERT_NE(handler, nullptr);
  RECT rect = {10, 20, 310, 420};
  EXPECT_EQ(handler->DoPreview(), E_FAIL);  // no window yet
  EXPECT_EQ(handler->SetWindow(nullptr, &rect), E_INVALIDARG);
  EXPECT_EQ(handler->SetWindow(host_, nullptr), E_INVALIDARG);
  EXPECT_EQ(handler->SetRect(nullptr), E_INVALIDARG);
  EXPECT_EQ(handler->SetFocus(), E_FAIL);
  ASSERT_EQ(handler->SetWindow(host_, &rect), S_OK);
  ASSERT_EQ(handler->DoPreview(), S_OK);
  HWND first = Pane();
  RECT where;
  GetWindowRect(first, &where);
  MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&where), 2);
  EXPECT_EQ(where.left, 10);
  EXPECT_EQ(where.top, 20);
  EXPECT_EQ(where.right, 310);

  // An empty rectangle leaves the pane where it was.
  const RECT empty = {50, 50, 50, 90};
  EXPECT_EQ(handler->SetRect(&empty), S_OK);
  GetWindowRect(first, &where);
  MapWindowPoints(nullptr, host_, reinterpret_cast<POINT*>(&where), 2);
  EXPECT_EQ(where.left, 10);
  const RECT moved = {0, 0, 200, 300};
  EXPECT_EQ(handler->SetRect(&moved), S_OK);
  GetClientRect(first, &where);
  EXPECT_EQ(where.right, 200);
  EXPECT_EQ(where.bottom, 300);

  // A second DoPreview replaces the window; the class stays one.
  WNDCLASSEXW info = {};
  info.cbSize = sizeof info;
  ASSERT_EQ(handler->DoPreview(), S_OK);
  HWND second = Pane();
  EXPECT_FALSE(IsWindow(first));
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
  WCHAR className[64] = {};
  GetClassNameW(second, className, 64);
  EXPECT_EQ(std::u16string(className), u"KIVRE_PREVIEW_PANE");

  // Focus goes to the pane; QueryFocus reports it.
  EXPECT_EQ(handler->SetFocus(), S_OK);
  HWND focus = nullptr;
  EXPECT_EQ(handler->QueryFocus(&focus), S_OK);
  EXPECT_EQ(focus, second);
  EXPECT_EQ(handler->QueryFocus(nullptr), E_INVALIDARG);

  // Keys go to the site's frame when it has one.
  IObjectWithSite* withSite = nullptr;
  ASSERT_EQ(handler->QueryInterface(IID_IObjectWithSite, reinterpret_cast<void**>(&withSite)), S_OK);
  MSG key = {};
  EXPECT_EQ(handler->TranslateAccelerator(&key), S_FALSE);
  CountingFrame frame;
  EXPECT_EQ(withSite->SetSite(&frame), S_OK);
  EXPECT_EQ(frame.refs, 2u);
  EXPECT_EQ(handler->TranslateAccelerator(&key), S_OK);
  EXPECT_EQ(frame.keys, 1);
  IUnknown* site = nullptr;
  EXPECT_EQ(withSite->GetSite(IID_IPreviewHandlerFrame, reinterpret_cast<void**>(&site)), S_OK);
  EXPECT_EQ(site, static_cast<IUnknown*>(&frame));
  site->Release();
  EXPECT_EQ(withSite->SetSite(nullptr), S_OK);
  EXPECT_EQ(frame.refs, 1u);
  EXPECT_EQ(withSite->GetSite(IID_IUnknown, reinterpret_cast<void**>(&site)), E_FAIL);
  EXPECT_EQ(site, nullptr);
  withSite->Release();

  // Moved to another host window after DoPreview: the pane follows.
  HWND other = CreateWindowExW(0, u"PreviewTestHost", u"other", WS_POPUP | WS_VISIBLE, 0, 0, 500, 500, nullptr, nullptr,
                               nullptr, nullptr);
  const RECT inOther = {5, 5, 205, 305};
  EXPECT_EQ(handler->SetWindow(other, &inOther), S_OK);
  EXPECT_EQ(GetParent(second), other);
  EXPECT_EQ(handler->Unload(), S_OK);
  EXPECT_FALSE(IsWindow(second));
  handler->Release();
  DestroyWindow(other);
}

}  // namespace

// The screen: its size and metrics, the composition of the windows onto one
// surface, PNG snapshots and the screen DC.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "standin/SurfacePrepare.h"
#include "standin/path.h"
#include "user_internal.h"
#include "win/user/Screen.h"

namespace win::user::detail {

std::vector<RECT> ShownCarets();
void RegisterScreenDC(HDC dc);

namespace {

struct MetricDefault {
  int index;
  int value;
};

// Frame and control sizes of the classic look, in pixels at 96 dpi.
constexpr MetricDefault kFrameMetrics[] = {
    {SM_CYCAPTION, 19},   {SM_CXBORDER, 1},          {SM_CYBORDER, 1},    {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3},
    {SM_CXFRAME, 4},      {SM_CYFRAME, 4},           {SM_CXEDGE, 2},      {SM_CYEDGE, 2},       {SM_CXVSCROLL, 17},
    {SM_CYHSCROLL, 17},   {SM_CYVSCROLL, 17},        {SM_CXHSCROLL, 17},  {SM_CYVTHUMB, 17},    {SM_CXHTHUMB, 17},
    {SM_CXICON, 32},      {SM_CYICON, 32},           {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},    {SM_CYMENU, 19},
    {SM_CXSMICON, 16},    {SM_CYSMICON, 16},         {SM_CXDOUBLECLK, 4}, {SM_CYDOUBLECLK, 4},  {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},       {SM_CXSIZE, 18},           {SM_CYSIZE, 18},     {SM_CXMIN, 112},      {SM_CYMIN, 27},
    {SM_MOUSEPRESENT, 1}, {SM_MOUSEWHEELPRESENT, 1}, {SM_CMONITORS, 1},   {SM_CXMENUCHECK, 13}, {SM_CYMENUCHECK, 13},
};

// The one screen of the process, read and changed under WindowLock. `surface` stays null until the
// first ScreenDC and becomes null again on a resize.
struct ScreenState {
  bool ready = false;
  int width = 0;
  int height = 0;
  int dpi = 96;
  int depth = 32;
  HBITMAP surface = nullptr;
};

struct MachineScreen {
  int width;
  int height;
  int depth;
};

bool ValidDepth(int bits) { return bits == 16 || bits == 24 || bits == 32; }

// WIN_SCREEN ("320x240", "800x600x16") or the machine's own screen.
MachineScreen ChosenScreen()
{
  MachineScreen s = win::CurrentMachineKind() == win::MachineKind::Instrument ? MachineScreen{320, 240, 16}
                                                                              : MachineScreen{1024, 768, 32};
  if (const char* text = std::getenv("WIN_SCREEN")) {
    int w = 0, h = 0, d = 0;
    // The count of parsed numbers decides what is taken: "320x240" gives 2 and keeps the machine's
    // depth, while "800x600x20" gives 3 but takes only the size, since 20 is no valid depth.
    int n = std::sscanf(text, "%dx%dx%d", &w, &h, &d);
    if (n >= 2 && w > 0 && h > 0) {
      s.width = w;
      s.height = h;
      if (n == 3 && ValidDepth(d))
        s.depth = d;
    }
  }
  return s;
}

ScreenState& State()
{
  // Never deleted, so the state can still be used while static objects are destroyed at exit.
  static auto* s = new ScreenState;
  return *s;
}

void ApplyMetrics(ScreenState& s)
{
  win::SetSystemMetric(SM_CXSCREEN, s.width);
  win::SetSystemMetric(SM_CYSCREEN, s.height);
  win::SetSystemMetric(SM_CXFULLSCREEN, s.width);
  // Reads the caption height back, so the frame metrics must be set first. With a caption of 19, a
  // screen 768 high gives 749.
  win::SetSystemMetric(SM_CYFULLSCREEN, s.height - GetSystemMetrics(SM_CYCAPTION));
  win::SetSystemMetric(SM_CXMAXIMIZED, s.width);
  win::SetSystemMetric(SM_CYMAXIMIZED, s.height);
  win::SetSystemMetric(SM_CXVIRTUALSCREEN, s.width);
  win::SetSystemMetric(SM_CYVIRTUALSCREEN, s.height);
  win::gdi::SetScreenMetrics(s.width, s.height, s.dpi, s.depth);
  if (auto d = Find(Desktop())) {
    // The desktop window follows the screen's size, with a client area that fills it.
    d->rect = RECT{0, 0, s.width, s.height};
    d->client = d->rect;
  }
}

// Draws a window and its children onto the target at `origin` (screen
// point of the window's top-left), clipped to `clip` (screen) and to the
// shapes of the window and its parents (`shapes`, target coordinates, null
// for none).
void DrawTree(HDC target, const Window& w, POINT origin, const RECT& clip, POINT targetOrigin, HRGN shapes)
{
  // Without a backing surface the window is skipped along with all its children.
  if (!w.backing)
    return;
  RECT win{origin.x, origin.y, origin.x + (w.rect.right - w.rect.left), origin.y + (w.rect.bottom - w.rect.top)};
  RECT vis;
  if (!IntersectRect(&vis, &win, &clip))
    return;
  // The region is in target coordinates, while `vis`, `win` and `clip` are in screen coordinates;
  // subtracting `targetOrigin` converts between them.
  HRGN region = CreateRectRgn(vis.left - targetOrigin.x, vis.top - targetOrigin.y, vis.right - targetOrigin.x,
                              vis.bottom - targetOrigin.y);
  HRGN inner = nullptr;  // the shapes this window's children are drawn within
  if (shapes || w.shape) {
    inner = CreateRectRgn(0, 0, 0, 0);
    if (shapes)
      CombineRgn(inner, shapes, nullptr, RGN_COPY);
    if (w.shape) {
      // The window's shape is copied before it is moved, because w.shape is relative to the window
      // and must stay so for the next drawing.
      HRGN own = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(own, w.shape, nullptr, RGN_COPY);
      OffsetRgn(own, origin.x - targetOrigin.x, origin.y - targetOrigin.y);
      if (shapes)
        CombineRgn(inner, inner, own, RGN_AND);
      else
        CombineRgn(inner, own, nullptr, RGN_COPY);
      DeleteObject(own);
    }
    CombineRgn(region, region, inner, RGN_AND);
  }
  win::gdi::SetSurfaceDC(target, POINT{0, 0}, region);
  DeleteObject(region);
  HDC source = win::gdi::CreateSurfaceDC(w.backing, POINT{0, 0}, nullptr);
  BitBlt(target, origin.x - targetOrigin.x, origin.y - targetOrigin.y, w.rect.right - w.rect.left,
         w.rect.bottom - w.rect.top, source, 0, 0, SRCCOPY);
  DeleteDC(source);
  // Children over their parent, clipped to its client area, bottom first.
  RECT client{origin.x + w.client.left, origin.y + w.client.top, origin.x + w.client.right, origin.y + w.client.bottom};
  RECT childClip;
  if (IntersectRect(&childClip, &client, &vis)) {
    // The front of `children` is the top of the z-order, so walking backwards paints the topmost
    // child last.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
      auto c = Find(*it);
      if (!c || !(c->style & WS_VISIBLE))
        continue;
      // A child's rectangle is relative to its parent's client area. Passing `childClip` and
      // `inner` down makes the clipping narrower at each level, so a grandchild cannot show
      // outside its grandparent.
      DrawTree(target, *c, POINT{client.left + c->rect.left, client.top + c->rect.top}, childClip, targetOrigin, inner);
    }
  }
  if (inner)
    DeleteObject(inner);
}

HBITMAP NewSurface(int width, int height)
{
  // Sizes below 1 are raised to 1, so an empty window still gets a bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(dc, std::max(width, 1), std::max(height, 1));
  DeleteDC(dc);
  return b;
}

// What a 5-6-5 display shows: each channel cut to its bits and widened
// again by repeating its top bits.
void ReduceTo16Bits(HBITMAP surface, int width, int height)
{
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  LONG bytes = static_cast<LONG>(pixels.size() * 4);
  // Relies on 4 bytes a pixel; if the bitmap does not yield exactly that many bytes, it is left
  // unreduced.
  if (GetBitmapBits(surface, bytes, pixels.data()) != bytes)
    return;
  for (uint32_t& p : pixels) {
    uint32_t r = (p >> 16) & 0xF8, g = (p >> 8) & 0xFC, b = p & 0xF8;
    // Repeating the top bits keeps full white white: red 0xFF is cut to 0xF8 and becomes 0xFF
    // again. Green 0x85 is cut to 0x84 and becomes 0x86. The top byte passes through unchanged.
    p = (p & 0xFF000000u) | ((r | r >> 5) << 16) | ((g | g >> 6) << 8) | (b | b >> 5);
  }
  SetBitmapBits(surface, static_cast<DWORD>(bytes), pixels.data());
}

// Counts compositions of the whole screen; ComposeWindow does not add to it. Being atomic, it can
// be read without WindowLock.
std::atomic<unsigned long long> g_compositions{0};

// Paints in a fixed order under WindowLock: desktop colour, windows from bottom to top, carets,
// then the cut to 16 bits, which comes last so that it covers everything drawn. The width and
// height must be those of the surface, as the pixel buffer is sized from them.
void ComposeInto(HBITMAP surface, int width, int height)
{
  Guard g(WindowLock());
  ++g_compositions;
  HDC target = win::gdi::CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
  RECT all{0, 0, width, height};
  FillRect(target, &all, GetSysColorBrush(COLOR_DESKTOP));
  auto desktop = Find(Desktop());
  for (auto it = desktop->children.rbegin(); it != desktop->children.rend(); ++it) {
    auto w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE))
      continue;
    DrawTree(target, *w, POINT{w->rect.left, w->rect.top}, all, POINT{0, 0}, nullptr);
  }
  // Lifts the clip region left by the last window drawn; otherwise carets outside it would not be
  // inverted.
  win::gdi::SetSurfaceDC(target, POINT{0, 0}, nullptr);
  for (const RECT& r : ShownCarets())
    InvertRect(target, &r);
  DeleteDC(target);
  if (State().depth == 16)
    ReduceTo16Bits(surface, width, height);
}

// A screen DC's surface, unless the screen was resized since it was made.
void ComposeScreenSurface(void* surface)
{
  Guard g(WindowLock());
  auto& s = State();
  // The pointer is only compared until it matches the current surface, because a resize deletes
  // the bitmap that an older DC was made for.
  if (s.surface && s.surface == static_cast<HBITMAP>(surface))
    ComposeInto(s.surface, s.width, s.height);
}

}  // namespace

// Sets the screen up once; later calls return early. Metrics that already have a value are kept,
// except the two scroll bar sizes named in the condition, which are always overwritten.
void EnsureScreen()
{
  Guard g(WindowLock());
  auto& s = State();
  if (s.ready)
    return;
  s.ready = true;
  for (const auto& m : kFrameMetrics)
    if (GetSystemMetrics(m.index) == 0 || m.index == SM_CXVSCROLL || m.index == SM_CYHSCROLL)
      win::SetSystemMetric(m.index, m.value);
  MachineScreen chosen = ChosenScreen();
  s.width = chosen.width;
  s.height = chosen.height;
  s.depth = chosen.depth;
  ApplyMetrics(s);
}

// All screen DCs made between two resizes share one surface, created here on first use. Returns
// null when no DC can be made.
HDC ScreenDC()
{
  EnsureScreen();
  Guard g(WindowLock());
  auto& s = State();
  if (!s.surface)
    s.surface = NewSurface(s.width, s.height);
  HDC dc = win::gdi::CreateSurfaceDC(s.surface, POINT{0, 0}, nullptr);
  if (!dc)
    return nullptr;
  // Most screen DCs only measure text: the windows are composed onto the
  // surface only when the DC's pixels are first drawn on or read.
  win::gdi::SetSurfaceDCPrepare(dc, ComposeScreenSurface, s.surface);
  RegisterScreenDC(dc);
  return dc;
}

}  // namespace win::user::detail

using namespace win::user::detail;

namespace win::user {

void SetScreenSize(int width, int height, int dpi)
{
  if (width <= 0 || height <= 0 || dpi <= 0)
    return;
  // Must come before the new size is stored: a first EnsureScreen after it would overwrite the
  // size with the default one.
  EnsureScreen();
  Guard g(WindowLock());
  auto& s = State();
  s.width = width;
  s.height = height;
  s.dpi = dpi;
  if (s.surface) {
    DeleteObject(s.surface);
    // The next ScreenDC makes a surface of the new size.
    s.surface = nullptr;
  }
  ApplyMetrics(s);
}

void SetScreenDepth(int bitsPerPixel)
{
  if (!ValidDepth(bitsPerPixel))
    return;
  EnsureScreen();
  Guard g(WindowLock());
  // The surface is kept, since the depth only decides whether a composition is reduced at its end.
  State().depth = bitsPerPixel;
  ApplyMetrics(State());
}

int GetScreenDepth()
{
  EnsureScreen();
  Guard g(WindowLock());
  return State().depth;
}

SIZE GetScreenSize()
{
  EnsureScreen();
  Guard g(WindowLock());
  return SIZE{State().width, State().height};
}

unsigned long long ScreenCompositions() { return g_compositions.load(); }

// Returns a new bitmap that the caller must delete, or null. The size is read once and used for
// both the bitmap and the drawing, so the two agree even if the screen is resized in between.
HBITMAP ComposeScreen()
{
  EnsureScreen();
  SIZE size = GetScreenSize();
  HBITMAP b = NewSurface(size.cx, size.cy);
  if (b)
    ComposeInto(b, size.cx, size.cy);
  return b;
}

// Draws the window and its visible children alone: windows covering it, the desktop colour and
// carets are left out, and the depth is not reduced. The window's own WS_VISIBLE is not checked,
// so a hidden one can be pictured. The caller owns the bitmap.
HBITMAP ComposeWindow(HWND hwnd)
{
  auto w = FindOrFail(hwnd);
  if (!w)
    return nullptr;
  Guard g(WindowLock());
  int width = std::max<LONG>(1, w->rect.right - w->rect.left);
  int height = std::max<LONG>(1, w->rect.bottom - w->rect.top);
  HBITMAP b = NewSurface(width, height);
  if (!b)
    return nullptr;
  HDC target = win::gdi::CreateSurfaceDC(b, POINT{0, 0}, nullptr);
  POINT origin = WindowOrigin(*w);
  RECT all{origin.x, origin.y, origin.x + width, origin.y + height};
  // Using the window's origin as target origin too puts its corner at 0,0: a 200 by 80 window at
  // (100,50) is clipped to (100,50,300,130) and drawn from (0,0).
  DrawTree(target, *w, origin, all, origin, nullptr);
  DeleteDC(target);
  return b;
}

// Tries again and again to compose while nothing paints or runs, and keeps a picture only if that
// was still true afterwards. Null means either that time ran out, with ERROR_TIMEOUT set, or that
// the composition itself failed, which is not retried.
HBITMAP ComposeSettled(HWND hwnd, DWORD timeoutMs)
{
  auto start = std::chrono::steady_clock::now();
  while (true) {
    bool underWay = false;
    std::string runs;
    // Taken before the hold and the composition, so that a paint in either changes the count.
    uint64_t paints = detail::PaintEvents(&underWay);
    if (!underWay) {
      // Every thread with windows waits; held, none starts anything before
      // the picture is taken. A thread without windows may still paint.
      detail::RunHold hold;
      if (ProcessIdle(&runs)) {
        HBITMAP b = hwnd ? ComposeWindow(hwnd) : ComposeScreen();
        if (!b)
          return nullptr;
        // A changed paint count, a paint under way or a different run stamp means the picture may
        // mix old and new content, so it is thrown away.
        if (detail::PaintEvents(&underWay) == paints && !underWay && ProcessRuns() == runs)
          return b;
        DeleteObject(b);
      }
    }
    auto waited = std::chrono::steady_clock::now() - start;
    // Checked after an attempt, so even a timeout of 0 gets one try.
    if (waited >= std::chrono::milliseconds(timeoutMs)) {
      SetLastError(ERROR_TIMEOUT);
      return nullptr;
    }
    // The hold has ended with its block by now, so the held threads can go on with their work
    // between attempts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

BOOL SaveScreenToPng(const char* hostPath)
{
  HBITMAP b = ComposeScreen();
  if (!b)
    return FALSE;
  BOOL ok = win::gdi::SaveBitmapToHost(b, hostPath, win::gdi::ImageFormat::Png);
  DeleteObject(b);
  return ok;
}

BOOL SaveWindowToPng(HWND hwnd, const char* hostPath)
{
  HBITMAP b = ComposeWindow(hwnd);
  if (!b)
    return FALSE;
  BOOL ok = win::gdi::SaveBitmapToHost(b, hostPath, win::gdi::ImageFormat::Png);
  DeleteObject(b);
  return ok;
}

}  // namespace win::user

// Answers only SPI_GETWORKAREA, with the whole screen as work area and no strip kept for a
// taskbar. Other actions, or a null `param`, fail with ERROR_INVALID_PARAMETER.
extern "C" BOOL WINAPI SystemParametersInfoW(UINT action, UINT, PVOID param, UINT)
{
  if (action == SPI_GETWORKAREA && param) {
    SIZE s = win::user::GetScreenSize();
    *static_cast<RECT*>(param) = RECT{0, 0, s.cx, s.cy};
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

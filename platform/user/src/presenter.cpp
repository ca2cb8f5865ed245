// The presenter: with a display and PROJECT_PRESENTER=1, a real window that
// shows the screen (small screens enlarged) and sends its mouse and keyboard
// input in; closing it sends the program WM_CLOSE, files dropped on it reach
// the window under the drop. It lives on the process's main thread and runs
// while that thread waits for messages. Qt stays inside this file.
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QThread>
#include <QUrl>
#include <QWheelEvent>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standin/InputInjector.h"
#include "standin/clock.h"
#include "standin/path.h"
#include "user_internal.h"
#include "win/thread.h"
#include "win/user/FileDrop.h"
#include "win/user/Screen.h"

namespace {

struct KeyMap {
  int qt;
  BYTE vk;
};

// Keys that are not text.
constexpr KeyMap kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Home, VK_HOME},       {Qt::Key_End, VK_END},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},           {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},    {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},      {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_F1, VK_F1},         {Qt::Key_F2, VK_F2},
    {Qt::Key_F3, VK_F3},           {Qt::Key_F4, VK_F4},         {Qt::Key_F5, VK_F5},
    {Qt::Key_F6, VK_F6},           {Qt::Key_F7, VK_F7},         {Qt::Key_F8, VK_F8},
    {Qt::Key_F9, VK_F9},           {Qt::Key_F10, VK_F10},       {Qt::Key_F11, VK_F11},
    {Qt::Key_F12, VK_F12},
};

BYTE VirtualKey(const QKeyEvent* e)
{
  for (const auto& k : kKeys)
    if (k.qt == e->key())
      return k.vk;
  int key = e->key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<BYTE>(key);  // the same codes
  return 0;
}

// Small screens (the instrument's 320x240) are shown enlarged by a whole
// factor, so that each screen pixel is a square of pixels.
int ScaleFor(const QSize& screen)
{
  int factor = 1;
  while (screen.width() * (factor + 1) <= 640 && screen.height() * (factor + 1) <= 480)
    ++factor;
  return factor;
}

// Closing the presenter closes the program as its close box would: WM_CLOSE
// to the lowest shown window that takes input (the main window, or the
// modal dialog over a disabled one).
void CloseProgram()
{
  HWND target = nullptr;
  {
    using namespace win::user::detail;
    Guard g(WindowLock());
    for (HWND h : Find(Desktop())->children)
      if (auto w = Find(h); w && !w->destroying && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED))
        target = h;
  }
  if (target)
    PostMessageW(target, WM_CLOSE, 0, 0);
}

class ScreenWindow : public QRasterWindow {
public:
  void SetImage(const QImage& image)
  {
    image_ = image;
    scale_ = ScaleFor(image.size());
    QSize shown = image.size() * scale_;
    if (size() != shown)
      resize(shown);
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter p(this);
    p.drawImage(QRect(QPoint(0, 0), image_.size() * scale_), image_);
  }
  bool event(QEvent* e) override
  {
    switch (e->type()) {
    case QEvent::Close:
      e->ignore();  // the program decides
      CloseProgram();
      return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(e);
      if (d->mimeData()->hasUrls())
        d->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      std::vector<std::u16string> files;
      for (const QUrl& url : d->mimeData()->urls())
        if (url.isLocalFile())
          files.push_back(win::ToWindowsPath(url.toLocalFile().toStdString()));
      QPointF p = d->position();
      POINT pt{static_cast<LONG>(p.x()) / scale_, static_cast<LONG>(p.y()) / scale_};
      if (win::user::DropFiles(pt, files))
        d->acceptProposedAction();
      return true;
    }
    default:
      return QRasterWindow::event(e);
    }
  }
  void mouseMoveEvent(QMouseEvent* e) override { in_.MouseMove(Point(e)); }
  void mousePressEvent(QMouseEvent* e) override
  {
    in_.MouseMove(Point(e));
    in_.MouseDown(ButtonOf(e));
  }
  void mouseReleaseEvent(QMouseEvent* e) override
  {
    in_.MouseMove(Point(e));
    in_.MouseUp(ButtonOf(e));
  }
  void wheelEvent(QWheelEvent* e) override { in_.Wheel(e->angleDelta().y()); }
  void keyPressEvent(QKeyEvent* e) override
  {
    BYTE vk = VirtualKey(e);
    QString text = e->text();
    bool plainText =
        !text.isEmpty() && text[0].unicode() >= 0x20 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Text outside the US layout comes as characters; keys as keys.
    if (plainText && (!vk || text[0].unicode() > 0x7E)) {
      for (QChar c : text)
        in_.Char(static_cast<char16_t>(c.unicode()));
      return;
    }
    if (vk)
      in_.KeyDown(vk);
  }
  void keyReleaseEvent(QKeyEvent* e) override
  {
    if (e->isAutoRepeat())
      return;
    BYTE vk = VirtualKey(e);
    QString text = e->text();
    bool plainText =
        !text.isEmpty() && text[0].unicode() >= 0x20 && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plainText && (!vk || text[0].unicode() > 0x7E))
      return;
    if (vk)
      in_.KeyUp(vk);
  }

private:
  POINT Point(QMouseEvent* e) const
  {
    QPointF p = e->position();
    return POINT{static_cast<LONG>(p.x()) / scale_, static_cast<LONG>(p.y()) / scale_};
  }
  static win::user::InputInjector::Button ButtonOf(QMouseEvent* e)
  {
    if (e->button() == Qt::RightButton)
      return win::user::InputInjector::Button::Right;
    if (e->button() == Qt::MiddleButton)
      return win::user::InputInjector::Button::Middle;
    return win::user::InputInjector::Button::Left;
  }
  QImage image_;
  int scale_ = 1;
  win::user::InputInjector in_;
};

struct Presenter {
  bool running = false;
  bool tried = false;
  DWORD thread = 0;
  ScreenWindow* window = nullptr;
  uint64_t nextFrame = 0;
  uint64_t lastFrame = 0;
  std::string shown;  // what had run and painted when the last frame was made
};

Presenter& State()
{
  static auto* p = new Presenter;
  return *p;
}

bool HaveDisplay() { return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"); }

QImage ScreenImage()
{
  HBITMAP b = win::user::ComposeScreen();
  if (!b)
    return {};
  BITMAP bm{};
  GetObjectW(b, sizeof(bm), &bm);
  QImage image(bm.bmWidth, bm.bmHeight, QImage::Format_RGB32);
  GetBitmapBits(b, static_cast<LONG>(image.sizeInBytes()), image.bits());
  DeleteObject(b);
  return image;
}

}  // namespace

namespace win::user {

bool StartPresenter()
{
  auto& p = State();
  if (p.running)
    return true;
  if (!HaveDisplay())
    return false;
  if (auto* app = QGuiApplication::instance()) {
    // The drawing stand-in made it: for the display when the presenter was
    // asked for (see its EnsureQt), else offscreen, where nothing is shown.
    const char* wanted = std::getenv("QT_QPA_PLATFORM");
    bool offscreenWanted = wanted && std::strcmp(wanted, "offscreen") == 0;
    if (app->thread() != QThread::currentThread())
      return false;
    if (QGuiApplication::platformName() == QStringLiteral("offscreen") && !offscreenWanted)
      return false;
  } else {
    static int argc = 1;
    static char name[] = "presenter";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives for the whole process
  }
  p.window = new ScreenWindow;
  p.window->setTitle(QStringLiteral("Screen"));
  p.window->SetImage(ScreenImage());
  p.window->show();
  p.thread = GetCurrentThreadId();
  p.running = true;
  return true;
}

bool PresenterRunning() { return State().running; }

}  // namespace win::user

namespace win::user::detail {

// The first window of the main thread starts the presenter when asked for.
void MaybeStartPresenter()
{
  auto& p = State();
  if (p.tried)
    return;
  p.tried = true;
  const char* wanted = std::getenv("PROJECT_PRESENTER");
  if (!wanted || std::strcmp(wanted, "1") != 0)
    return;
  if (static_cast<pid_t>(syscall(SYS_gettid)) != getpid()) {
    p.tried = false;  // another thread: wait for the main one
    return;
  }
  win::user::StartPresenter();
}

void PumpPresenter()
{
  auto& p = State();
  if (!p.running || p.thread != GetCurrentThreadId())
    return;
  QCoreApplication::processEvents();
  win::RealClock real;
  uint64_t now = real.TickMs();
  if (now < p.nextFrame)
    return;
  // Nothing ran and nothing painted: the screen is the one shown (drawing
  // from elsewhere is caught up within a second).
  bool underWay = false;
  std::string stamp = std::to_string(PaintEvents(&underWay)) + " " + ProcessRuns();
  if (stamp == p.shown && now - p.lastFrame < 1000) {
    p.nextFrame = now + 30;
    return;
  }
  p.shown = stamp;
  p.lastFrame = now;
  p.window->SetImage(ScreenImage());
  // Frames at most every 30 ms, and composing never takes more than a fifth
  // of the program's time however slow the machine.
  uint64_t cost = real.TickMs() - now;
  p.nextFrame = now + std::max<uint64_t>(30, 5 * cost);
}

}  // namespace win::user::detail

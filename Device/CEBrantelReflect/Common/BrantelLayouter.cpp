/*
 * Scales and anchors a window's children through a layout helper. Init must come first, as the
 * other methods assert it. FitToScreen and SetRect change the window's size and then lay the
 * children out again.
 */
#include "devui/BrantelLayouter.h"

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "BrantelLayouter";
}

void BrantelLayouter::Init(CWnd* targetWnd)
{
  FATAL_ASSERT(targetWnd);
  CRect client;
  // The current client size becomes the reference, so this has to run while the window still has
  // its designed size.
  targetWnd->GetClientRect(&client);
  Init(targetWnd, CSize(client.Width(), client.Height()));
}

void BrantelLayouter::Init(CWnd* targetWnd, CSize referenceSize)
{
  FATAL_ASSERT(targetWnd);
  targetWnd_ = targetWnd;
  // Clearing first lets Init run again, but options given earlier through AddControl have to be
  // given anew.
  layoutHelper.Clear();
  layoutHelper.owner = targetWnd;
  layoutHelper.LayoutMode = CLayoutHelper::ScaleAndAnchor;
  layoutHelper.referenceWidth = referenceSize.cx;
  layoutHelper.referenceHeight = referenceSize.cy;
  layoutHelper.AddAllChildren();
  inited_ = true;
}

void BrantelLayouter::AddControl(CWnd& control, const LayoutOptions& options)
{
  const bool inited = inited_;
  FATAL_ASSERT(inited);
  // clang-format off
  FATAL_ASSERT(layoutHelper.AddControl( &control, options ));
  // clang-format on
}

void BrantelLayouter::AddAllChildren()
{
  const bool inited = inited_;
  FATAL_ASSERT(inited);
  layoutHelper.AddAllChildren();
}

void BrantelLayouter::FitToScreen()
{
  const bool inited = inited_;
  FATAL_ASSERT(inited);
  // SWP_NOMOVE makes the zero position count for nothing: only the size changes.
  targetWnd_->SetWindowPos(nullptr, 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN),
                           SWP_NOMOVE | SWP_NOZORDER);
  Relayout();
}

void BrantelLayouter::SetRect(const CRect& rect)
{
  const bool inited = inited_;
  FATAL_ASSERT(inited);
  targetWnd_->SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER);
  Relayout();
}

void BrantelLayouter::Relayout()
{
  const bool inited = inited_;
  FATAL_ASSERT(inited);
  CRect window;
  targetWnd_->GetWindowRect(&window);
  layoutHelper.Layout(0, window.Width(), window.Height());
}

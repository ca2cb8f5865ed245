/*
 * Draws a rubber-band rectangle on the owner window: Start fixes one corner, Track moves the
 * other, and Finish stores the result and notifies the owner.
 */
#include "devui/SelectionFrame.h"

#include <algorithm>

void CSelectionFrame::Start(int x, int y)
{
  if (!active)
    return;
  startX = currentX = x;
  startY = currentY = y;
  tracking = true;
}

void CSelectionFrame::DrawFrame(int x1, int y1, int x2, int y2)
{
  if (!clientDc)
    clientDc = std::make_unique<CClientDC>(&owner);
  CRect frame(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  // A thickness of 3 draws rings deflated by 0, 1 and 2.
  const int frames = thickness < 2 ? 1 : thickness;
  for (int i = 0; i < frames; ++i) {
    CRect ring = frame;
    ring.DeflateRect(i, i);
    clientDc->DrawFocusRect(&ring);
  }
}

void CSelectionFrame::ClampToClient(int& x, int& y) const
{
  CRect client;
  owner.GetClientRect(&client);
  x = std::clamp(x, 0, client.Width());
  y = std::clamp(y, 0, client.Height());
}

void CSelectionFrame::Track(int x, int y)
{
  if (!active || !tracking)
    return;
  ClampToClient(x, y);
  // DrawFocusRect works by XOR, so drawing the old frame again removes it before the new one
  // appears.
  DrawFrame(startX, startY, currentX, currentY);
  DrawFrame(startX, startY, x, y);
  currentX = x;
  currentY = y;
}

void CSelectionFrame::Finish(int x, int y)
{
  if (!active || !tracking)
    return;
  tracking = false;
  ClampToClient(x, y);
  // Stored before SendMessage, which returns only after the owner has handled it.
  result = Result{startX, x, startY, y};
  owner.SendMessage(kSelectionDoneMessage, 0, 0);
}

void CSelectionFrame::EraseResult() { DrawFrame(result.x1, result.y1, result.x2, result.y2); }

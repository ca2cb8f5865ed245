/*
 * Copies the picture held in memoryDc into the destination rectangle, unscaled and from its top
 * left corner; until that device context exists, a plain rectangle is drawn around the client
 * area.
 */
#include "OpmPrevDialog.h"

#include "devui/FontCreator.h"

BEGIN_MESSAGE_MAP(COpmPrevDialog, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void COpmPrevDialog::PreSubclassWindow()
{
  CStatic::PreSubclassWindow();
  CreateCommonFont(font, 22, 900);
}

void COpmPrevDialog::OnPaint()
{
  CPaintDC dc(this);
  if (memoryDc.GetSafeHdc() != nullptr) {
    dc.BitBlt(destination.left, destination.top, destination.Width(), destination.Height(), &memoryDc, 0, 0, SRCCOPY);
    return;
  }
  CRect client;
  GetClientRect(&client);
  dc.Rectangle(&client);
}

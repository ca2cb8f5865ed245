/*
 * Paints the document's current picture into a memory bitmap, writes the verdict word over it and
 * copies the finished canvas to the control. WM_PAINT and WM_DRAWITEM both end in Draw, the second
 * at once through a client DC and without waiting for a paint cycle. The control registers itself
 * as the document's view when built and withdraws when destroyed, taking the document's lock both
 * times, so the document has to outlive the control.
 */
#include "StaticBitmapCtrl.h"

#include "BitmapDocument.h"
#include "devui/FontCreator.h"
#include "win/gdi.h"

BEGIN_MESSAGE_MAP(CStaticBitmapCtrl, CStatic)
ON_WM_PAINT()
ON_MESSAGE(WM_DRAWITEM, &CStaticBitmapCtrl::OnDrawNow)
END_MESSAGE_MAP()

CStaticBitmapCtrl::CStaticBitmapCtrl(CBitmapDocument& document) : document_(&document)
{
  CreateTahomaFont(verdictFont_, 18, 900);
  CSingleLock guard(&document.lock, TRUE);
  document.view = this;
}

CStaticBitmapCtrl::~CStaticBitmapCtrl()
{
  CSingleLock guard(&document_->lock, TRUE);
  // Another control may have registered since; only a registration that still points here is
  // cleared.
  if (document_->view == this)
    document_->view = nullptr;
}

CString CStaticBitmapCtrl::VerdictText(uint32_t verdict, COLORREF& colour)
{
  colour = RGB(255, 0, 0);
  switch (verdict) {
  case 1:
    colour = RGB(0, 135, 0);
    return u"PASS";
  case 2:
    return u"FAIL";
  case 3:
    return u"NO CENTER";
  case 4:
    return u"NO FOCUS";
  case 5:
    return u"NO FIBER";
  case 6:
    return u"SHAKE";
  default:
    return CString();
  }
}

CRect CStaticBitmapCtrl::ImageRect(const CRect& client)
{
  CRect rect = client;
  // The height never goes below 240, so a shorter client cuts off the bottom of the picture
  // instead of shrinking it. A 320 x 188 client gives a height of 240, a width of 320 (240 * 1.335
  // = 320.4, cut) and a left edge of 0.
  rect.bottom = std::max<LONG>(rect.bottom, 240);
  const LONG width = static_cast<LONG>(rect.bottom * 1.335);
  rect.left = (client.Width() - width) / 2;
  rect.right = rect.left + width;
  return rect;
}

void CStaticBitmapCtrl::OnPaint()
{
  CPaintDC dc(this);
  Draw(dc);
}

LRESULT CStaticBitmapCtrl::OnDrawNow(WPARAM, LPARAM)
{
  CClientDC dc(this);
  Draw(dc);
  return TRUE;
}

void CStaticBitmapCtrl::Draw(CDC& target)
{
  CRect client;
  GetClientRect(&client);
  CDC memory;
  memory.CreateCompatibleDC(&target);
  CBitmap canvas;
  canvas.CreateCompatibleBitmap(&target, client.Width(), client.Height());
  CBitmap* oldBitmap = memory.SelectObject(&canvas);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  CPen pen(PS_SOLID, 1, face);
  CBrush brush(face);
  CPen* oldPen = memory.SelectObject(&pen);
  CBrush* oldBrush = memory.SelectObject(&brush);
  memory.Rectangle(client);

  IImage* image = nullptr;
  uint32_t verdict = 0;
  {
    // QueryInterface takes a reference of its own, so the picture stays alive after the lock is
    // released and the slow stretching runs without holding up other users of the document. The
    // Release after drawing pairs with it.
    CSingleLock guard(&document_->lock, TRUE);
    if (IBitmapImage* current = document_->CurrentImage())
      current->QueryInterface(IID_IImage, reinterpret_cast<void**>(&image));
    verdict = document_->shownSummary[InspectionSummary::Verdict];
  }
  if (image) {
    const CRect imageRect = ImageRect(client);
    image->Draw(memory.GetSafeHdc(), imageRect, nullptr);
    image->Release();
    if (document_->analysisDisplay) {
      COLORREF colour = 0;
      const CString word = VerdictText(verdict, colour);
      if (!word.IsEmpty()) {
        CFont* oldFont = memory.SelectObject(&verdictFont_);
        memory.SetBkMode(TRANSPARENT);
        memory.SetTextColor(colour);
        memory.TextOut(5, 2, word);
        memory.SelectObject(oldFont);
      }
    }
  }
  target.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
  // The old objects go back in before the pen, brush and canvas are destroyed, because GDI does
  // not delete an object that is still selected into a DC.
  memory.SelectObject(oldPen);
  memory.SelectObject(oldBrush);
  memory.SelectObject(oldBitmap);
}

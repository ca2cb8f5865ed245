// The instrument's coloured controls. Edits, statics and combos answer the
// reflected colour request with their own colours; buttons, tabs and the
// progress bar draw themselves in the one look of the instrument: a raised
// or pushed-in 3D frame, the selected item filled blue with white text,
// text centred, disabled items washed out towards the background.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "devui/AutoButton.h"

// (colour + 2 x background) / 3 per component: the disabled look.
COLORREF WashOutColor(COLORREF color, COLORREF background);

// Draws text centred in the rectangle (measured first, then drawn).
void DrawCentredText(CDC& dc, const CString& text, CRect rect);

// The reflected colour request answered with the control's own brush and
// text colour (edit, static, combo share it).
template <typename Base>
class CReflectedColours : public Base {
public:
  explicit CReflectedColours(COLORREF background) : backgroundColor(background)
  {
    backgroundBrush.CreateSolidBrush(backgroundColor);
  }
  // The old brush goes; repainted without erasing.
  void SetBackgroundColor(COLORREF color)
  {
    backgroundColor = color;
    backgroundBrush.DeleteObject();
    backgroundBrush.CreateSolidBrush(color);
    if (this->m_hWnd != nullptr)
      this->Invalidate(FALSE);
  }
  void SetTextColor(COLORREF color)
  {
    textColor = color;
    if (this->m_hWnd != nullptr)
      this->Invalidate(FALSE);
  }
  COLORREF GetBackgroundColor() const { return backgroundColor; }
  COLORREF GetTextColor() const { return textColor; }
  HBRUSH CtlColor(CDC* pDC, UINT)
  {
    pDC->SetBkColor(backgroundColor);
    pDC->SetTextColor(textColor);
    return static_cast<HBRUSH>(backgroundBrush.GetSafeHandle());
  }

private:
  CBrush backgroundBrush;
  COLORREF backgroundColor;
  COLORREF textColor = RGB(0, 0, 0);
};

class CColorEdit : public CReflectedColours<CEdit> {
  DECLARE_DYNAMIC(CColorEdit)
public:
  CColorEdit();

protected:
  DECLARE_MESSAGE_MAP()
};

class CColorStatic : public CReflectedColours<CStatic> {
  DECLARE_DYNAMIC(CColorStatic)
public:
  CColorStatic();

protected:
  DECLARE_MESSAGE_MAP()
};

// Never opens its list by stylus: a tap focuses it and hands the parent a
// Space key-down, whose handling chooses the value.
class CColorCombo : public CReflectedColours<CComboBox> {
  DECLARE_DYNAMIC(CColorCombo)
public:
  CColorCombo();
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  DECLARE_MESSAGE_MAP()
};

// Three concentric frames in frameColor inside the 3D edge; the text is
// drawn in the font the owner gives the window.
class CColorButton : public CAutoButton {
  DECLARE_DYNAMIC(CColorButton)
public:
  CColorButton();
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  COLORREF frameColor = RGB(0, 0, 0);
  COLORREF textColor = RGB(0, 0, 0);

private:
  CFont font;
};

class CColorSetButton : public CAutoButton {
  DECLARE_DYNAMIC(CColorSetButton)
public:
  CColorSetButton();
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  bool noFocusHighlight = false;
  bool checked = false;
  bool highlighted = false;
  bool framed = false;
  COLORREF buttonColor = RGB(0, 0, 0);
  CFont normalFont;
  CFont checkedFont;
};

// Each item's lParam holds the address of its caption.
class CColorTabCtrl : public CTabCtrl {
  DECLARE_DYNAMIC(CColorTabCtrl)
public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  CFont normalFont;
  CFont selectedFont;
  CBrush brush;
};

class CColorProgressBar : public CStatic {
  DECLARE_DYNAMIC(CColorProgressBar)
public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  COLORREF barColor = RGB(255, 0, 0);
  COLORREF backgroundColor = RGB(255, 255, 255);
  int percent = 0;
};

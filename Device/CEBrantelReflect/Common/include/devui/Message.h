// The instrument's own notice boxes: CMessage, a plain modal notice with one
// "OK (Enter)" button, and CMessageBoxEx, a box sized to its text with a
// caption, an OK button that may be hidden and an optional countdown after
// which it closes itself. Both are plain dialogs: Enter presses OK, Escape
// cancels.
#pragma once

#include <afxwin.h>

#include <memory>

class CMessage : public CDialog {
public:
  CMessage(CWnd* parent, const CString& text);
  ~CMessage() override;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

private:
  CString text;
  // Kept until the box is gone: the static draws with it.
  CFont font;
};

INT_PTR ShowMessageText(const CString& text, CWnd* parent);
INT_PTR ShowMessageById(UINT textCode, CWnd* parent);

class CMessageBoxEx : public CDialog {
public:
  static constexpr UINT_PTR kCountdownTimerId = 777;

  CMessageBoxEx(const CString& text, const CString& caption, unsigned countdownSeconds, CWnd* parent, bool showOk);

protected:
  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR timerId);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnKillFocus(CWnd* newWnd);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

private:
  void UpdateOkText();
  void LayOut();
  void StopTimer();

  CString caption;
  CString text;
  UINT_PTR timerId = 0;
  unsigned countdown;
  // By handle: the window may be gone by the time the box closes.
  HWND previousFocusWnd = nullptr;
  bool showOk;
  CFont font;
};

INT_PTR ShowMessageBoxEx(const CString& text, const CString& caption, unsigned countdownSeconds, CWnd* parent,
                         bool showOk);

// The size a box gives its text: words wrapped to two thirds of the screen
// (a single longer word widens it), measured with the font in a context of
// the window; plus 10 in width. With countLineBreaks the explicit breaks of
// a wrapped text add lines (the question box).
CSize CalcBoxTextSize(CWnd& window, CFont& font, const CString& text, bool countLineBreaks);

// Moves the rectangle so that its centre lies on the area's centre.
void CentreRectOn(CRect& rect, const CRect& area);

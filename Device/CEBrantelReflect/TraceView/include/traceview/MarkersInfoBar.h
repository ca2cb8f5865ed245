// The strip under the trace plot with three caption/value pairs: the
// distance B - A and two values that follow the plot's marker mode. The
// plot computes the values; the bar shows what it is given.
#pragma once

#include <afxext.h>
#include <afxwin.h>

#include "devui/BrantelLayouter.h"

class TLenUnit;

class CMarkersInfoBar : public CDialogBar {
  DECLARE_DYNAMIC(CMarkersInfoBar)
public:
  explicit CMarkersInfoBar(TLenUnit* lenUnit);

  // Captions of a marker mode; modes 0 and 11 keep captions 2 and 3.
  void SetCaptions(int regime);
  // The two-point loss captions and no values.
  void Reset();
  BOOL Init();
  void InitLayout();

  CString caption1, value1, caption2, value2, caption3, value3;
  CStatic lineA, lineB;

protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPaint();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  DECLARE_MESSAGE_MAP()

private:
  CString UnitText() const;

  CBitmap separator;
  CFont captionFont;
  CFont valueFont;
  TLenUnit* lenUnit;
  BrantelLayouter layouter;
};

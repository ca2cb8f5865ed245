// The result table: the shown summary's counts per zone against the zone
// limits of the fibre mode, a count over its limit in a red box.
#pragma once

#include <afxwin.h>

#include "InspectionSummary.h"

class CBitmapDocument;

class CStaticResultCtrl : public CStatic {
public:
  explicit CStaticResultCtrl(CBitmapDocument& document);

  // One text of the table: where it goes, what it says and the number put
  // in a red box when a limit is exceeded.
  struct Row {
    int x;
    int y;
    CString text;
    bool boxed;
    uint32_t number;
  };
  // The rows of the counts for a summary.
  static std::vector<Row> Rows(const InspectionSummary& summary);

protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

private:
  void DrawTable(CDC& dc, const InspectionSummary& summary);
  void DrawNoResults(CDC& dc, const CRect& client);

  CFont messageFont_;
  CBitmapDocument* document_;
};

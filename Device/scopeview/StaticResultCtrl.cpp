/*
 * Draws the inspection result as a fixed grid of zones against scratches and defects, or a centred
 * message when there is no picture or no valid summary. OnPaint copies the summary under the
 * document's lock and draws from the copy, so a new result cannot change the table halfway
 * through. Rows turns the counts into positioned texts without touching a DC, and DrawTable paints
 * the grid and captions before those rows. All coordinates are fixed pixels, so the positions in
 * Rows have to match the lines in DrawTable.
 */
#include "StaticResultCtrl.h"

#include "BitmapDocument.h"
#include "ScopeviewResources.h"
#include "devui/FatalAssertion.h"
#include "devui/FontCreator.h"
#include "devui/StringUtils.h"
#include "win/gdi.h"

namespace {

constexpr const char* kAssertSource = "StaticResultCtrl";

// The format has to hold exactly one %d, since a single int is passed.
CString Counted(const char16_t* format, uint32_t value)
{
  CString text;
  text.Format(format, static_cast<int>(value));
  return text;
}

void MakeFont(CFont& font, int height, int width, int weight)
{
  LOGFONTW log{};
  log.lfHeight = height;
  // A width of 0 lets GDI pick the character width that suits the height; the captions and rows
  // pass a width to keep their text narrow enough for the columns.
  log.lfWidth = width;
  log.lfWeight = weight;
  log.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"Times New Roman";
  // The copied range includes the terminating null, which lfFaceName needs.
  std::copy(std::begin(face), std::end(face), log.lfFaceName);
  font.CreateFontIndirect(&log);
}

}  // namespace

BEGIN_MESSAGE_MAP(CStaticResultCtrl, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CStaticResultCtrl::CStaticResultCtrl(CBitmapDocument& document) : document_(&document)
{
  CreateCommonFont(messageFont_, 22, 900);
}

std::vector<CStaticResultCtrl::Row> CStaticResultCtrl::Rows(const InspectionSummary& w)
{
  const bool multimode = w[InspectionSummary::Multimode] != 0;
  std::vector<Row> rows;
  // For limits of zero: a count within the limit can only be 0, so 0 is printed in the text
  // itself. Otherwise the text ends before the number and the count goes to the red box. The head
  // becomes part of a format string and must not contain a percent sign.
  const auto limited = [&rows](int x, int y, const char16_t* head, bool within, uint32_t count) {
    if (within)
      rows.push_back({x, y, Counted((CString(head) + u"%d").GetString(), 0), false, 0});
    else
      rows.push_back({x, y, CString(head), true, count});
  };
  rows.push_back(
      {83, 45, Counted(multimode ? u"   [3;∞)        0       %d" : u"   [0;∞)        0       %d", w[7]), false, 0});
  rows.push_back(
      {83, 80, Counted(multimode ? u"   [5;∞)        0       %d" : u"   [3;∞)        0       %d", w[13]), false, 0});
  rows.push_back({83, 122, u"                 -", false, 0});
  rows.push_back({83, 157, u"                 -", false, 0});
  if (multimode) {
    // The limit printed in the text is 4, so 4 is still plain text and 5 is boxed.
    if (w[9] < 5)
      rows.push_back({198, 45, Counted(u"   [0;5)         4       %d", w[9]), false, 0});
    else
      rows.push_back({198, 45, u"   [0;5)         4       ", true, w[9]});
    limited(198, 57, u"   [5;∞)        0       ", w[10] == 0, w[10]);
  } else {
    limited(198, 45, u"   [0;∞)        0       ", w[10] == 0, w[10]);
  }
  // Here the printed limit is 5: a count of 5 stays plain and 6 is boxed. This row and the next
  // are the same in both fibre modes.
  if (w[15] < 6)
    rows.push_back({198, 80, Counted(u"   [2;5)         5       %d", w[15]), false, 0});
  else
    rows.push_back({198, 80, u"   [2;5)         5       ", true, w[15]});
  limited(198, 92, u"   [5;∞)        0       ", w[16] == 0, w[16]);
  rows.push_back({198, 122, u"                 -", false, 0});
  limited(198, 150, u"   [10;∞)       0       ", w[22] == 0, w[22]);
  return rows;
}

void CStaticResultCtrl::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The whole area: a static erases nothing itself, so a lower part left
  // unfilled showed whatever lay under it (black here) over the last zone.
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  dc.FillRect(client, &face);
  InspectionSummary summary;
  bool haveImage = false;
  {
    // The lock covers only the test for a picture and the copy of the summary, not the drawing.
    CSingleLock guard(&document_->lock, TRUE);
    haveImage = document_->CurrentImage() != nullptr;
    summary = document_->shownSummary;
  }
  if (!haveImage || summary[InspectionSummary::Valid] == 0)
    DrawNoResults(dc, client);
  else
    DrawTable(dc, summary);
}

void CStaticResultCtrl::DrawNoResults(CDC& dc, const CRect& client)
{
  FATAL_ASSERT(dc.GetSafeHdc());
  CFont* old = dc.SelectObject(&messageFont_);
  const CString text = u"Not Results";
  CRect measured(0, 0, 0, 0);
  // DT_CALCRECT draws nothing; it only grows the empty rectangle to the size of the text, which
  // the centring below uses. A text of 100 x 22 in a 320 x 188 client is moved to (110, 83).
  FATAL_ASSERT(dc.DrawText(text, measured, DT_CALCRECT));
  CRect target(0, 0, measured.Width(), measured.Height());
  target.OffsetRect((client.Width() - measured.Width()) / 2, (client.Height() - measured.Height()) / 2);
  dc.FillSolidRect(client, RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  FATAL_ASSERT(dc.DrawText(text, target, 0));
  dc.SelectObject(old);
}

void CStaticResultCtrl::DrawTable(CDC& dc, const InspectionSummary& summary)
{
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&black);
  const auto line = [&dc](int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
  };
  line(10, 5, 310, 5);
  line(310, 5, 310, 180);
  line(310, 180, 10, 180);
  line(10, 180, 10, 5);
  // The zone rows are 35 pixels high, from 40 down to the frame's bottom at 180. Zone names (43 +
  // 35 * i) and ranges (60 + 35 * i) use the same step, so a change of height has to be made in
  // all of them.
  for (int y : {40, 75, 110, 145})
    line(10, y, 310, y);
  for (int x : {80, 195})
    line(x, 5, x, 180);

  CFont heads, captions, rows;
  MakeFont(heads, 12, 0, FW_BOLD);
  MakeFont(captions, 9, 4, FW_NORMAL);
  MakeFont(rows, 10, 5, FW_NORMAL);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  CFont* oldFont = dc.SelectObject(&heads);
  dc.TextOut(30, 8, LoadResourceString(IDS_SCOPE_ZONES));
  dc.TextOut(110, 8, LoadResourceString(IDS_SCOPE_SCRATCHES));
  dc.TextOut(230, 8, LoadResourceString(IDS_SCOPE_DEFECTS));
  dc.TextOut(13, 43, LoadResourceString(IDS_SCOPE_ZONE_A));
  dc.TextOut(13, 78, LoadResourceString(IDS_SCOPE_ZONE_B));
  dc.TextOut(13, 113, LoadResourceString(IDS_SCOPE_ZONE_C));
  dc.TextOut(13, 148, LoadResourceString(IDS_SCOPE_ZONE_D));
  dc.SelectObject(&captions);
  dc.TextOut(83, 25, LoadResourceString(IDS_SCOPE_THRESHOLD));
  dc.TextOut(198, 25, LoadResourceString(IDS_SCOPE_THRESHOLD));
  const bool multimode = summary[InspectionSummary::Multimode] != 0;
  // The first index is the fibre mode, the second the zone. Only the border between the first two
  // zones differs: 25 µm in single mode, 65 µm in multimode.
  const char16_t* const ranges[2][4] = {{u" 0-25 µm", u" 25-120 µm", u" 120-130 µm", u" 130-250 µm"},
                                        {u" 0-65 µm", u" 65-120 µm", u" 120-130 µm", u" 130-250 µm"}};
  for (int i = 0; i < 4; ++i)
    dc.TextOut(13, 60 + 35 * i, ranges[multimode ? 1 : 0][i]);

  dc.SelectObject(&rows);
  CBrush red(RGB(255, 0, 0));
  for (const Row& row : Rows(summary)) {
    dc.TextOut(row.x, row.y, row.text);
    if (!row.boxed)
      continue;
    // Boxed rows all belong to the right column, so the box has a fixed place between the column
    // line at 195 and the frame at 310. Its 10 pixels match the height of the row font, and a
    // number too wide for it is clipped.
    const CRect box(280, row.y, 305, row.y + 10);
    dc.FillRect(box, &red);
    CString number;
    number.Format(u"%d", static_cast<int>(row.number));
    dc.ExtTextOut(285, row.y, ETO_CLIPPED, box, number, nullptr);
  }
  // oldFont was saved at the first selection, so one call undoes all three font changes. It must
  // run before the local fonts and the pen are destroyed.
  dc.SelectObject(oldFont);
  dc.SelectObject(oldPen);
}

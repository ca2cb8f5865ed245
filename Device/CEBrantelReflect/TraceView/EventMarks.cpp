/*
 * Draws event icons along the bottom of the owner window and tracks which event is active. Item
 * positions are scaled from the visible range to client pixels, for drawing and hit testing alike.
 * The active item and the item linked to it carry an XOR frame, so a change of the active event
 * first redraws the old marks to erase their frames and then frames the new ones. The owner window
 * hears of a choice by message, unless one report was switched off.
 */
#include "traceview/EventMarks.h"

#include "appcore/CEMorvikReflectConfig.h"
#include "appcore/EventsView.h"
#include "appcore/TraceViewResources.h"
#include "win/gdi.h"
#include "win/user.h"

namespace {
constexpr COLORREF kFrameColour = 0xFF7D00;  // red 0, green 125, blue 255
constexpr int kFrameWidth = 3;
}  // namespace

// A null or empty code counts as not reflective. For an event that is not terminal, a code
// starting with '1' gives 0, while one starting with '0' gives 1 for a loss of -0.2 and 2 for a
// loss of 0.2.
int32_t EventMarkKind(const char* code, double loss)
{
  const bool reflective = code != nullptr && code[0] != '\0' && code[0] != '0';
  if (IsTerminalEventCode(code))
    return code[1] == 'O' ? 7 : (reflective ? 6 : 5);
  if (reflective)
    return 0;
  return loss < 0.0 ? 1 : 2;
}

CEventMarks::CEventMarks(CWnd* owner, const CCEMorvikReflectConfig& config) : owner(owner), config(config) {}

CEventMarks::~CEventMarks() { Clear(); }

void CEventMarks::AddItem(std::unique_ptr<EventMarkItem> item) { items.push_back(std::move(item)); }

void CEventMarks::Clear()
{
  items.clear();
  // The index refers to the items, so it must not outlive them.
  activeIndex = -1;
}

// Returns null for an index outside the list, so activeIndex may be passed even when it is -1. The
// list keeps ownership.
EventMarkItem* CEventMarks::GetItem(int i) const
{
  if (items.empty() || i < 0 || i >= GetCount())
    return nullptr;
  return items[static_cast<size_t>(i)].get();
}

CRect CEventMarks::OwnerClient() const
{
  CRect client(0, 0, 0, 0);
  if (owner != nullptr && owner->m_hWnd != nullptr)
    owner->GetClientRect(&client);
  return client;
}

int CEventMarks::PositionToClientX(int32_t position) const
{
  // An empty range would divide by zero below.
  if (rangeEnd == rangeBegin)
    return 1;
  const double clientWidth = OwnerClient().Width();
  // Rounds to the nearest pixel: with a client 800 wide and a range of 0 to 1000, position 333
  // falls at 266.4 and gives 266.
  return static_cast<int>(clientWidth * (position - rangeBegin) / (rangeEnd - rangeBegin) + 0.5);
}

void CEventMarks::DrawMark(int i, bool withFrame)
{
  const EventMarkItem* item = GetItem(i);
  if (!shown || item == nullptr || item->position < rangeBegin || item->position > rangeEnd)
    return;
  const CRect client = OwnerClient();
  int x = PositionToClientX(item->position);
  const int y = client.bottom - iconSize - client.top;
  // Alignment 1 puts the icon left of its position and 2 centres it there; otherwise the icon
  // starts at the position.
  if (markAlign == 1)
    x -= iconSize;
  else if (markAlign == 2)
    x -= iconSize / 2;
  // A single redraw outside the paint pass gets its own context.
  std::unique_ptr<CClientDC> ownDc;
  CDC* target = dc;
  if (target == nullptr) {
    ownDc = std::make_unique<CClientDC>(owner);
    target = ownDc.get();
  }
  CPen framePen(PS_SOLID, kFrameWidth, kFrameColour);
  CPen* oldPen = target->SelectObject(&framePen);
  CGdiObject* oldBrush = target->SelectStockObject(HOLLOW_BRUSH);
  const int oldRop = target->SetROP2(R2_XORPEN);
  const bool inverted = config.GetInvertBackground();
  // The kind is an offset into a run of icon ids, with a separate run for the inverted background.
  const UINT iconId = static_cast<UINT>(item->kind + (inverted ? IDI_EVENT_FIRST_INVERTED : IDI_EVENT_FIRST));
  if (HICON icon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId)))
    ::DrawIconEx(target->GetSafeHdc(), x - 1, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
  // XOR: the same frame drawn again removes it.
  if (i == activeIndex || withFrame)
    target->Rectangle(x + 1, y - 1, x + iconSize, y + iconSize - 1);
  // The old objects go back before framePen is destroyed, since GDI does not delete a pen that is
  // still selected.
  target->SetROP2(oldRop);
  target->SelectObject(oldBrush);
  target->SelectObject(oldPen);
}

void CEventMarks::DrawAll(CDC* paintDc)
{
  if (!shown)
    return;
  // DrawMark uses this context while it is set; clearing it afterwards makes later single redraws
  // open their own.
  dc = paintDc;
  for (int i = 0; i < GetCount(); ++i) {
    // Kinds 3 and 4 are skipped in this pass; one linked to the active item is drawn below, with a
    // frame.
    const int32_t kind = items[static_cast<size_t>(i)]->kind;
    if (kind != 3 && kind != 4)
      DrawMark(i, false);
  }
  if (const EventMarkItem* active = GetItem(activeIndex); active != nullptr && active->linkedItem > 0)
    DrawMark(active->linkedItem, true);
  dc = nullptr;
}

void CEventMarks::Notify(int i, bool changed)
{
  if (notifyOwner) {
    if (owner != nullptr && owner->m_hWnd != nullptr)
      owner->SendMessage(kActiveEventMessage, static_cast<WPARAM>(i), changed ? 1 : 0);
  } else {
    // One silent change, then the owner hears again.
    notifyOwner = true;
  }
}

// Choosing the active event again only notifies the owner, and an index past the end is ignored.
void CEventMarks::SetActiveEvent(int i)
{
  if (i == activeIndex) {
    Notify(i, false);
    return;
  }
  if (i >= GetCount())
    return;
  // An index of -2 drops the active event without erasing its frame.
  if (activeIndex >= 0 && i != -2) {
    const int previous = activeIndex;
    const EventMarkItem* item = GetItem(previous);
    // Redrawn while still active: its frame is XOR-ed away.
    DrawMark(previous, false);
    if (item != nullptr && item->linkedItem > 0)
      DrawMark(item->linkedItem, true);
  }
  activeIndex = i;
  // SendMessage returns after the owner has handled it, so the handler runs with the new index set
  // but the new frame not yet drawn.
  Notify(i, true);
  if (i >= 0) {
    DrawMark(i, false);
    if (const EventMarkItem* item = GetItem(i); item != nullptr && item->linkedItem > 0)
      DrawMark(item->linkedItem, true);
  }
}

bool CEventMarks::HitTest(int x, int y)
{
  const CRect client = OwnerClient();
  if (!shown || y < client.bottom - iconSize - client.top)
    return false;
  // Shifts the point right instead of the icons left, mirroring DrawMark.
  if (markAlign == 1)
    x += iconSize;
  else if (markAlign == 2)
    x += iconSize / 2;
  // Where icons overlap, the first in the list wins.
  for (int i = 0; i < GetCount(); ++i) {
    const int left = PositionToClientX(items[static_cast<size_t>(i)]->position);
    if (left <= x && x <= left + iconSize) {
      SetActiveEvent(i);
      return true;
    }
  }
  return false;
}

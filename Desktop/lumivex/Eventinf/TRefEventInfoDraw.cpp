/*
 * Turns a trace's key events and sections into a list of items and draws them with their texts.
 * Init takes the canvas and makes the fonts, Build fills the list in trace units, and Draw turns
 * each anchor into pixels, decides whether its label has room and paints it. Earlier items win the
 * room, so list order is priority: events, the spans between them, section boundaries, section
 * attenuations. Init has to come before Draw, since measuring and painting both use its canvas and
 * fonts. Numbers and labels are formatted in the shared buffers number_ and label_, so a returned
 * pointer is good only until the next formatting.
 */
#include "TRefEventInfoDraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Opentraces/TEventFilter.h"
#include "Opentraces/TRef.h"
#include "Vcl_util/LumivexGlobals.h"
#include "Vcl_util/TStringResource.h"
#include "sor/SorDistance.h"
#include "sor/TLenUnit.h"
#include "sor/TSorBlockFixedParameters.h"
#include "sor/TSorBlockGeneralParameters.h"
#include "sor/TSorBlockKeyEvents.h"
#include "sor/TSorBlockZRVEvents.h"
#include "sor/TSorBlockZRVParameters.h"
#include "sor/TSorData.h"

int EventInfoHalfWidth(int kind)
{
  switch (kind) {
  case eikEvent:
    return 30;
  case eikEventSpan:
    return 40;
  case eikSectionBoundary:
    return 8;
  default:
    return 40;
  }
}

namespace {

constexpr int HalfHeight = 10;
// Of the upright distance fonts.
constexpr int VerticalFontHeight = 12;
constexpr int TraceKindTC = 2;

TRect LabelBox(const TEventInfoItem& item)
{
  const int w = EventInfoHalfWidth(item.Kind);
  return Rect(item.X - w, item.Y - HalfHeight, item.X + w, item.Y + HalfHeight);
}

bool Intersect(const TRect& a, const TRect& b)
{
  // The comparisons are strict, so boxes that merely share an edge do not meet and labels may
  // stand side by side.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

UnicodeString Caption(int id, const char* fallback)
{
  // The fallback serves both when there is no string table and when its entry is empty.
  if (StringResource) {
    UnicodeString s = StringResource->GetString(id);
    if (!s.IsEmpty())
      return s;
  }
  return UnicodeString(std::string(fallback));
}

// A label cut to the 64-character buffer.
void Put(char (&buffer)[64], const std::string& text)
{
  const size_t n = std::min(text.size(), sizeof(buffer) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

}  // namespace

TRefEventInfoDraw::TRefEventInfoDraw() = default;

void TRefEventInfoDraw::Init(TCanvas* canvas, TColor eventsInfoColor, TColor sectionsInfoColor)
{
  canvas_ = canvas;
  EventsInfoColor = eventsInfoColor;
  SectionsInfoColor = sectionsInfoColor;
  if (!canvas_)
    return;
  // The canvas font is used as a workspace for the upright fonts below, so it is saved here and
  // put back at the end.
  TFont saved;
  saved.Assign(canvas_->Font());
  eventsFont_.Assign(canvas_->Font());
  eventsFont_.SetColor(eventsInfoColor);
  sectionsFont_.Assign(canvas_->Font());
  sectionsFont_.SetColor(sectionsInfoColor);

  LOGFONTW lf{};
  GetObjectW(canvas_->Font()->Handle(), sizeof(lf), &lf);
  // A positive height is that of the whole character cell. TextBoxes reserves the same number of
  // pixels across for the upright text, so both use the one constant.
  lf.lfHeight = VerticalFontHeight;
  lf.lfWidth = 5;
  lf.lfEscapement = 900;  // reads upward
  lf.lfOrientation = 0;
  lf.lfWeight = 400;
  lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0;
  lf.lfCharSet = lf.lfOutPrecision = lf.lfClipPrecision = lf.lfQuality = lf.lfPitchAndFamily = 0;
  std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
  const char16_t face[] = u"Arial";
  std::memcpy(lf.lfFaceName, face, sizeof(face));
  canvas_->Font()->SetHandle(CreateFontIndirectW(&lf));
  // Each vertical font owns its own handle: a copy makes a new one.
  eventsVerticalFont_.Assign(canvas_->Font());
  eventsVerticalFont_.SetColor(eventsInfoColor);
  sectionsVerticalFont_.Assign(canvas_->Font());
  sectionsVerticalFont_.SetColor(sectionsInfoColor);
  canvas_->Font()->Assign(&saved);
}

void TRefEventInfoDraw::Build(TRef* trace, double yScale)
{
  // Emptied before the checks, so an unusable trace does not leave the previous trace's items on
  // show.
  Clear();
  if (!trace || !trace->Data || !trace->EventFilter)
    return;
  const TSorData& data = *trace->Data;
  // The factor k is derived from GI and also divided by further down, so a GI of zero or less ends
  // here.
  if (!data.KeyEvents || data.KeyEvents->Events.Count() == 0 || !data.FixedParameters || !data.GeneralParameters ||
      data.FixedParameters->GI <= 0)
    return;
  const double uo = data.GeneralParameters->UO;
  const double k = SorDistance::KmPerTime(SorDistance::GroupIndex(data.FixedParameters->GI));
  // Distances count from UO, so a time equal to UO lies at 0 km. Position is this distance x
  // 100000: 12.5 km becomes 1250000.
  auto km = [&](double t) { return (t - uo) * k; };
  auto valueAt = [&](double t) { return static_cast<int>(data.LevelAtTime(t, true) * yScale); };
  const bool tc = data.ZRVParameters && data.ZRVParameters->GetTraceKind() == TraceKindTC;

  // Items start at filter index 1; the first recorded event only lends its time as the start of
  // the first span.
  double prev = data.KeyEvents->Events.At(0)->EPT;
  // Spans are held back and appended after the loop, so that every event comes before them when
  // Draw hands out room.
  std::vector<std::unique_ptr<TEventInfoItem>> spans;
  TEventFilter* filter = trace->EventFilter.get();
  for (int i = 1; i < filter->GetCount(); ++i) {
    const TSorBlockKeyEvents1E* e = filter->GetEvent(i);
    // A skipped entry leaves prev alone, so the next span reaches back over it.
    if (!e)
      continue;
    const std::string code = e->EC.c_str();
    // Missing characters read as blanks, so a short or empty code sets no end or saturation flag.
    const char c0 = code.size() > 0 ? code[0] : ' ';
    const char c1 = code.size() > 1 ? code[1] : ' ';
    auto item = std::make_unique<TEventInfoItem>();
    item->Kind = eikEvent;
    item->Position = static_cast<long>(km(e->EPT) * 100000);
    item->Value = valueAt(e->EPT);
    item->IsEnd = c1 == 'E' || c1 == 'D';
    item->IsSaturated = c0 == '2';
    item->Attenuation = e->ReadLoss * 0.001;
    // Zero also means "no reflectance text" to DrawEvent and DrawnBoxes.
    item->Reflectance = (c0 == '0' || tc) ? 0 : e->ER * 0.001;
    item->DistanceKm = km(e->EPT);
    items_.push_back(std::move(item));
    if (!tc) {
      auto span = std::make_unique<TEventInfoItem>();
      span->Kind = eikEventSpan;
      span->Position = static_cast<long>((km(e->EPT) + km(prev)) * 100000 * 0.5);
      // Undoes the conversion to read the level at the span's middle: x 0.00001 gives km, and / k
      // + uo gives the time. Events at 2 and 4 km give Position 300000, so the level is taken at 3
      // km.
      span->Value = valueAt(span->Position * 0.00001 / k + uo);
      span->Attenuation = e->ACI * 0.001;
      spans.push_back(std::move(span));
    }
    prev = e->EPT;
  }
  for (auto& s : spans)
    items_.push_back(std::move(s));

  // Sections are optional; without them the list keeps the events and spans built so far.
  if (!data.ZRVEvents)
    return;
  std::vector<std::unique_ptr<TEventInfoItem>> sections;
  for (int j = 0; j < data.ZRVEvents->Events.Count(); ++j) {
    const TSorBlockZRVEvents1E* s = data.ZRVEvents->Events.At(j);
    if (!s)
      continue;
    // The two ends go straight into the list, while the attenuations wait in their own vector and
    // so rank behind the boundaries of all sections.
    for (int end = 0; end < 2; ++end) {
      const double ml = end == 0 ? s->ML0 : s->ML1;
      auto b = std::make_unique<TEventInfoItem>();
      b->Kind = eikSectionBoundary;
      b->IsStart = end == 0;
      b->Position = static_cast<long>(km(ml) * 100000);
      b->Value = valueAt(ml);
      b->DistanceKm = km(ml);
      items_.push_back(std::move(b));
    }
    auto a = std::make_unique<TEventInfoItem>();
    a->Kind = eikSectionAttenuation;
    a->Position = static_cast<long>((km(s->ML1) + km(s->ML0)) * 100000 * 0.5);
    a->Value = valueAt(a->Position * 0.00001 / k + uo);
    const double length = km(s->ML1) - km(s->ML0);
    // The loss is spread over the length: an EL of 400 across 2 km gives 0.4 / 2 = 0.2. A section
    // with equal ends has no length to divide by and keeps the plain loss.
    a->Attenuation = s->ML0 == s->ML1 ? s->EL * 0.001 : s->EL * 0.001 / length;
    sections.push_back(std::move(a));
  }
  for (auto& s : sections)
    items_.push_back(std::move(s));
}

void TRefEventInfoDraw::Draw(const TRect& clientRect, const TRect& valueRect, const TRect& borderRect, int yTop,
                             const std::vector<TRect>& reserved)
{
  if (!canvas_)
    return;
  // An empty visible range has no scale: nothing to place.
  if (borderRect.Right == borderRect.Left || borderRect.Bottom == borderRect.Top)
    return;
  TPen pen;
  TFont font;
  TBrush brush;
  pen.Assign(canvas_->Pen());
  font.Assign(canvas_->Font());
  brush.Assign(canvas_->Brush());
  // Text alignment belongs to the device context, not to the pen, font or brush, so it is saved
  // and restored separately.
  const UINT align = GetTextAlign(canvas_->Handle());
  canvas_->Brush()->SetStyle(bsClear);
  canvas_->Pen()->SetMode(pmCopy);
  canvas_->Pen()->SetStyle(psSolid);
  canvas_->Pen()->SetWidth(0);

  // Pixels per trace unit: 1000 pixels for a border 500000 wide is 0.002, which puts a Position
  // 250000 past the left border at X = 500.
  const double scaleX = static_cast<double>(clientRect.Right - clientRect.Left) / (borderRect.Right - borderRect.Left);
  const double scaleY = static_cast<double>(clientRect.Bottom - clientRect.Top) / (borderRect.Bottom - borderRect.Top);
  const double shift = static_cast<double>(borderRect.Top) - valueRect.Top;
  for (int i = 0; i < Count(); ++i) {
    TEventInfoItem& item = *items_[i];
    item.X = static_cast<int>((item.Position - borderRect.Left) * scaleX);
    // Subtracting Value turns the axis over, so higher levels lie further up. With yTop 1000,
    // Value 400, shift 100 and scale 0.5, Y is 250.
    item.Y = static_cast<int>((yTop - item.Value - shift) * scaleY + 0.5);
    const int w = EventInfoHalfWidth(item.Kind);
    const bool anchorInside = clientRect.Left <= item.X && item.X <= clientRect.Right && clientRect.Top <= item.Y &&
                              item.Y <= clientRect.Bottom;
    // Sideways the whole label box must lie inside, but up and down the anchor alone is enough.
    const bool fits = item.X - w >= clientRect.Left && item.X + w <= clientRect.Right && anchorInside;
    // IsPlaceFree reads Shown of earlier items only, and those are already settled in this pass,
    // so values from the previous drawing do no harm.
    item.Shown = fits ? IsPlaceFree(i, reserved) : 0;
    // An item whose label found no room is still passed on: events and boundaries then keep their
    // lines and lose only the text.
    if (fits || anchorInside)
      DrawItem(item);
  }

  SetTextAlign(canvas_->Handle(), align);
  canvas_->Pen()->Assign(&pen);
  canvas_->Font()->Assign(&font);
  canvas_->Brush()->Assign(&brush);
}

int TRefEventInfoDraw::TextWidth(TFont* font, const char* text)
{
  // The font stays selected on the canvas afterwards; Draw puts the caller's font back at its end.
  canvas_->Font()->Assign(font);
  return canvas_->TextWidth(UnicodeString(std::string(text)));
}

std::vector<TRect> TRefEventInfoDraw::DrawnBoxes(const TEventInfoItem& item)
{
  // The fixed box holds the mark; each text, measured, has a box of its own
  // (a reflectance above the loss, a span's attenuation above the trace).
  std::vector<TRect> boxes{LabelBox(item)};
  canvas_->Font()->Assign(&eventsFont_);
  const int h = canvas_->TextHeight(u"0");
  const auto rightOf = [&](TFont* font, const std::string& text, int right, int bottom) {
    boxes.push_back(Rect(right - TextWidth(font, text.c_str()), bottom - h, right, bottom));
  };
  const auto centredOn = [&](TFont* font, const std::string& text, int x, int top) {
    const int width = TextWidth(font, text.c_str());
    // The extra pixel makes up for the halving of odd widths: 31 pixels centred on 100 run from 85
    // to 116.
    boxes.push_back(Rect(x - width / 2, top, x + width / 2 + 1, top + h));
  };
  // These offsets mirror the ones in DrawEvent, DrawEventSpan and DrawSectionAttenuation. Move a
  // text there and its box must move here, or the room check measures the wrong place.
  switch (item.Kind) {
  case eikEvent:
    if (!item.IsEnd)
      rightOf(&eventsFont_, Level(item.Attenuation), item.X - 3, item.Y - 13);
    if (item.Reflectance != 0)
      rightOf(&eventsFont_, std::string(item.IsSaturated ? ">" : "") + Level(item.Reflectance), item.X - 3,
              item.Y - 13 - h);
    break;
  case eikEventSpan:
    centredOn(&eventsFont_, AttenuationText(item.Attenuation), item.X, item.Y - 10 - h);
    break;
  case eikSectionAttenuation:
    centredOn(&sectionsFont_, AttenuationText(item.Attenuation), item.X, item.Y + 10);
    break;
  default:
    break;
  }
  return boxes;
}

std::vector<TRect> TRefEventInfoDraw::TextBoxes(const TEventInfoItem& item)
{
  std::vector<TRect> boxes = DrawnBoxes(item);
  // DrawnBoxes puts the fixed box first; dropping it leaves the measured texts alone.
  boxes.erase(boxes.begin());
  if (item.Kind == eikEvent || item.Kind == eikSectionBoundary) {
    // The distance reads upward with its end at (X - 5, Y + 16): it hangs
    // below that point, left of it.
    TFont* font = item.Kind == eikEvent ? &eventsVerticalFont_ : &sectionsVerticalFont_;
    const int length = TextWidth(font, Distance(item.DistanceKm));
    boxes.push_back(Rect(item.X - 5 - VerticalFontHeight, item.Y + 16, item.X - 5, item.Y + 16 + length));
  }
  return boxes;
}

bool TRefEventInfoDraw::IsPlaceFree(int index, const std::vector<TRect>& reserved)
{
  const TEventInfoItem& item = *items_[index];
  const std::vector<TRect> boxes = DrawnBoxes(item);
  const auto meets = [](const std::vector<TRect>& mine, const std::vector<TRect>& others) {
    for (const TRect& a : mine)
      for (const TRect& b : others)
        if (Intersect(a, b))
          return true;
    return false;
  };
  // The mark may cross the grid's numbers; the texts make way for them.
  if (!reserved.empty() && meets(TextBoxes(item), reserved))
    return false;
  // An earlier item without a label on show does not block this one, even if its lines are drawn.
  for (int j = 0; j < index; ++j) {
    const TEventInfoItem& other = *items_[j];
    if (!other.Shown)
      continue;
    // A span writes above the trace and a section below it, so the two may share an anchor. Their
    // fixed boxes, both from Y - 10 to Y + 10, would otherwise shut one of them out.
    const bool spanAndSection = (item.Kind == eikEventSpan && other.Kind == eikSectionAttenuation) ||
                                (item.Kind == eikSectionAttenuation && other.Kind == eikEventSpan);
    if (!spanAndSection && meets(boxes, DrawnBoxes(other)))
      return false;
  }
  return true;
}

void TRefEventInfoDraw::DrawItem(const TEventInfoItem& item)
{
  switch (item.Kind) {
  case eikEvent:
    DrawEvent(item);
    break;
  case eikEventSpan:
    DrawEventSpan(item);
    break;
  case eikSectionBoundary:
    DrawSectionBoundary(item);
    break;
  case eikSectionAttenuation:
    DrawSectionAttenuation(item);
    break;
  default:
    break;
  }
}

void TRefEventInfoDraw::DrawEvent(const TEventInfoItem& item)
{
  const int x = item.X, y = item.Y;
  canvas_->Pen()->SetColor(EventsInfoColor);
  canvas_->MoveTo(x, y - 10);
  canvas_->LineTo(x, y + 10);
  // LineTo leaves out its end pixel, so the foot covers x - 4 to x + 4, even on both sides.
  canvas_->MoveTo(x - 4, y + 10);
  canvas_->LineTo(x + 5, y + 10);
  if (!item.Shown)
    return;
  if (!item.IsEnd)
    Text(&eventsFont_, TA_BOTTOM | TA_RIGHT, x - 3, y - 13, Level(item.Attenuation));
  if (item.Reflectance != 0) {
    Put(label_, std::string(item.IsSaturated ? ">" : "") + Level(item.Reflectance));
    canvas_->Font()->Assign(&eventsFont_);
    // The reflectance sits one text height above the line of the loss, and stays there when an end
    // event has no loss text.
    const int h = canvas_->TextHeight(UnicodeString(std::string(label_)));
    Text(&eventsFont_, TA_BOTTOM | TA_RIGHT, x - 3, y - 13 - h, label_);
  }
  Text(&eventsVerticalFont_, TA_BASELINE | TA_RIGHT, x - 5, y + 16, Distance(item.DistanceKm));
}

void TRefEventInfoDraw::DrawEventSpan(const TEventInfoItem& item)
{
  if (item.Shown)
    Text(&eventsFont_, TA_BOTTOM | TA_CENTER, item.X, item.Y - 10, AttenuationText(item.Attenuation));
}

void TRefEventInfoDraw::DrawSectionBoundary(const TEventInfoItem& item)
{
  const int x = item.X, y = item.Y;
  canvas_->Pen()->SetColor(SectionsInfoColor);
  canvas_->MoveTo(x, y - 10);
  canvas_->LineTo(x, y + 10);
  // The foot points into the section: to the right at its start, to the left at its end.
  canvas_->LineTo(item.IsStart ? x + 5 : x - 5, y + 10);
  if (item.Shown)
    Text(&sectionsVerticalFont_, TA_BASELINE | TA_RIGHT, x - 5, y + 16, Distance(item.DistanceKm));
}

void TRefEventInfoDraw::DrawSectionAttenuation(const TEventInfoItem& item)
{
  if (item.Shown)
    Text(&sectionsFont_, TA_TOP | TA_CENTER, item.X, item.Y + 10, AttenuationText(item.Attenuation));
}

void TRefEventInfoDraw::Text(TFont* font, UINT align, int x, int y, const char* text)
{
  canvas_->Font()->Assign(font);
  // Each text needs its own alignment and the context keeps the last one set, so it is set on
  // every call.
  SetTextAlign(canvas_->Handle(), align);
  canvas_->TextOut(x, y, UnicodeString(std::string(text)));
}

const char* TRefEventInfoDraw::Level(double value)
{
  std::snprintf(number_, sizeof(number_), "%.3f", value);
  return number_;
}

const char* TRefEventInfoDraw::Distance(double km)
{
  // Without a length unit the distance is written as plain kilometres with five decimals.
  if (LenUnit)
    LenUnit->FormatLength(number_, sizeof(number_), km, false);
  else
    std::snprintf(number_, sizeof(number_), "%.5f", km);
  return number_;
}

const char* TRefEventInfoDraw::AttenuationText(double dbPerKm)
{
  const std::string level = Caption(2000, "dB").ToUtf8();
  const std::string unit = Caption(2001, "km").ToUtf8();
  // Level writes to number_ and the joined text is then copied to label_, so this call overwrites
  // both buffers. With the fallback captions, 0.2 reads "0.200 dB/km".
  Put(label_, std::string(Level(dbPerKm)) + " " + level + "/" + unit);
  return label_;
}

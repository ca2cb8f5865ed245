/*
 * Decides which key events are shown and keeps two lists for translating between them. shown_
 * holds the shown events in order; map_ has one entry per trace event, its shown position or -1.
 * Both are rebuilt whole by Update, which must run again whenever the events change; Enable and
 * Disable run it themselves.
 */
#include "TEventFilter.h"

#include "sor/TSorData.h"

namespace {

bool IsEndCode(const TSorBlockKeyEvents1E* e)
{
  // A code shorter than two characters is no end code.
  const char kind = e->EC.Length() > 1 ? e->EC.c_str()[1] : '\0';
  return kind == 'E' || kind == 'D' || kind == 'O';
}

}  // namespace

void TEventFilter::Update()
{
  shown_.clear();
  map_.clear();
  if (data_ == nullptr || !data_->KeyEvents)
    return;
  const auto& events = data_->KeyEvents->Events;
  for (int n = 0; n < events.Count(); ++n) {
    TSorBlockKeyEvents1E* e = events.At(n);
    // The first event and end codes stay whatever their values; the end code test is needed
    // because IsBelowThresholds is true for them. If only event 1 of four is hidden, shown_ holds
    // 0, 2, 3 and map_ 0, -1, 1, 2.
    const bool hidden = enabled_ && n != 0 && !IsEndCode(e) && IsBelowThresholds(e);
    if (hidden) {
      map_.push_back(-1);
    } else {
      shown_.push_back(TEventEntry{n, e});
      map_.push_back(static_cast<int>(shown_.size()) - 1);
    }
  }
}

void TEventFilter::Enable()
{
  enabled_ = true;
  Update();
}

void TEventFilter::Disable()
{
  enabled_ = false;
  Update();
}

int TEventFilter::GetEventIndex(int position) const
{
  if (position < 0 || shown_.empty() || position >= GetCount())
    return -1;
  return shown_[static_cast<size_t>(position)].Event;
}

TSorBlockKeyEvents1E* TEventFilter::GetEvent(int position) const
{
  if (position < 0 || position >= GetCount())
    return nullptr;
  // The trace's events may have been replaced since the last Update: a
  // record no longer in its list is not handed out.
  const TEventEntry& entry = shown_[static_cast<size_t>(position)];
  if (data_ == nullptr || !data_->KeyEvents)
    return nullptr;
  const auto& events = data_->KeyEvents->Events;
  if (entry.Event >= events.Count() || events.At(entry.Event) != entry.Record)
    return nullptr;
  return entry.Record;
}

int TEventFilter::GetShownIndex(int event) const
{
  if (event < 0 || event >= static_cast<int>(map_.size()))
    return -1;
  return map_[static_cast<size_t>(event)];
}

bool TEventFilter::IsBelowThresholds(const TSorBlockKeyEvents1E* e) const
{
  if (IsEndCode(e))
    return true;
  const auto& fixed = *data_->FixedParameters;
  // Thresholds and event values in 0.001 dB; RT is the magnitude of a
  // negative reflectance.
  const bool weaklyReflective = e->EC.c_str()[0] == '0' || e->ER * 0.001 <= -(fixed.RT * 0.001);
  // Both limits are inclusive: a loss equal to LT is still small.
  const bool smallLoss = e->ReadLoss * 0.001 <= fixed.LT * 0.001;
  return weaklyReflective && smallLoss;
}

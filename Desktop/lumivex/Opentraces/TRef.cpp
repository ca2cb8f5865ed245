/*
 * Owns a trace and the filter that points into it, and replaces both together. Clear leaves the
 * filter's lists empty until its first Update.
 */
#include "TRef.h"

#include "Opentraces/TEventFilter.h"
#include "sor/TSorData.h"

TRef::TRef() { Clear(); }

TRef::TRef(const vcl::UnicodeString& fileName) : FileName(fileName) { Clear(); }

TRef::~TRef() = default;

void TRef::Clear()
{
  // The filter points into the trace: it goes first.
  EventFilter.reset();
  Data = std::make_unique<TSorData>();
  EventFilter = std::make_unique<TEventFilter>(Data.get());
  Color = 0;
  VerticalShift = 0;
  Hidden = IsCopy = Empty = Modified = NotFromFile = 0;
  Description = vcl::UnicodeString();
}

void TRef::Assign(const TRef* source)
{
  Color = source->Color;
  Data->Assign(source->Data.get());
  FileName = source->FileName;
  IsCopy = source->IsCopy;
  Description = source->Description;
  Empty = 0;
  // Data was refilled in place, so the filter's pointer holds, but its lists still describe the
  // former events.
  EventFilter->Update();
}

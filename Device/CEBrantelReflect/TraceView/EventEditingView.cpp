/*
 * Keeps one program-wide pointer to the event editing view, null until set.
 */
#include "traceview/EventEditingView.h"

namespace {
CEventEditingView* appEventEditingView = nullptr;
}

void SetApplicationEventEditingView(CEventEditingView* view) { appEventEditingView = view; }

CEventEditingView* FindAppEventEditingView() { return appEventEditingView; }

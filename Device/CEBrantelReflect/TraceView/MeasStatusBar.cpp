/*
 * Binds the progress control to its member and starts the layouter from the current client size,
 * so the bar's window must already exist.
 */
#include "traceview/MeasStatusBar.h"

#include "appcore/TraceViewResources.h"
#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "MeasStatusBar";
}

IMPLEMENT_DYNAMIC(CMeasStatusBar, CDialogBar)

BOOL CMeasStatusBar::Init()
{
  FATAL_ASSERT_TEXT(progress.SubclassDlgItem(IDC_MEAS_PROGRESS, this), "pgsMeas");
  CRect client;
  GetClientRect(&client);
  layouter.Init(this, CSize(client.Width(), client.Height()));
  return TRUE;
}

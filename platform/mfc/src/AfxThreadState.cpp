/*
 * Gives each thread its own state, built on first use.
 */
#include "AfxThreadState.h"

#include "mfc/CWnd.h"

AfxThreadState& AfxGetThreadState()
{
  thread_local AfxThreadState state;
  return state;
}

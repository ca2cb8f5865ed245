/*
 * Keeps the input panel's shown state and a count of its showings in process-wide atomics, which
 * SipShowIM changes and two getters read.
 */
#include <atomic>

#include "win/error.h"
#include "win/sipapi.h"

namespace {

std::atomic<bool> shown{false};
std::atomic<int> shows{0};

}  // namespace

extern "C" BOOL WINAPI SipShowIM(DWORD dwFlag)
{
  if (dwFlag != SIPF_ON && dwFlag != SIPF_OFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // exchange returns the old state, so repeated SIPF_ON calls count one showing.
  if (dwFlag == SIPF_ON && !shown.exchange(true))
    ++shows;
  if (dwFlag == SIPF_OFF)
    shown = false;
  return TRUE;
}

namespace win::user {

bool InputPanelShown() { return shown; }
int InputPanelShowCount() { return shows; }

}  // namespace win::user

/*
 * Signals the button's named event if a program has already created it, and reports failure
 * otherwise.
 */
#include "ScopeButton.h"

#include <cstdio>

#include "win/handle.h"
#include "win/sync.h"

int PressScopeButton()
{
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, u"SCOPE_BUTTON_PRESSED");
  if (!event) {
    std::fprintf(stderr, "devsim: no program waits for the scope button\n");
    return 1;
  }
  SetEvent(event);
  CloseHandle(event);
  return 0;
}

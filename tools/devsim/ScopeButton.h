// The inspection scope's own button: a press signals the named event
// "SCOPE_BUTTON_PRESSED" of the machine.
#pragma once

// 0 when the event was signalled, 1 when no program has made it.
int PressScopeButton();

// The entry point of a windowed program. A program defines one of these and
// links the library platform_win_main, whose main() calls it (wWinMain
// first) with the program's module, no previous instance, the command line
// after the program's name (GetCommandLineW less its first token and the
// blanks behind it) and SW_SHOWDEFAULT; its answer is the exit code.
#pragma once

#include "win/types.h"

extern "C" {
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);
}

// The hand-over of a second start's command line to the running instance
// (WM_COPYDATA): the record it sends and the checks the receiver makes.
#pragma once

#include <windows.h>
#include "win/user.h"

#include <string>

// dwData of the hand-over record.
constexpr ULONG_PTR CommandLineCopyData = 1;
// The longest command line of the system, 32767 characters and the NUL.
constexpr DWORD MaxForwardedBytes = 32768 * 2;

// The forwarded text of a well-formed record: dwData 1, an even byte count
// within the bound, and a NUL inside it. False for anything else.
bool ReadForwardedCommandLine(const COPYDATASTRUCT* record, std::u16string& text);

// Sends the process's command line to the first window of class
// "TfrmMain" that accepts it; true when one did.
bool ForwardCommandLine();

// True when the process command line names nothing after the program.
bool CommandLineIsEmpty();

// The installer's calling frame: every export gets the installer's window,
// the byte size of every stack text, its variables block and the address of
// its stack top, and takes its arguments from that stack and leaves its
// results there. The frame of the current call is kept module-wide.
#pragma once

#include <string>

#include "win/types.h"

// One entry of the installer's stack: the next entry, then the text (string
// size bytes), in one zero-filled global memory block.
// (NSIS calls it stack_t; that name is taken by the C library here.)
struct NsisStackEntry {
  NsisStackEntry* next;
  char text[1];
};

// The installer's extra parameters (not used by these plug-ins).
struct extra_parameters;

#define NSIS_EXPORT(name)                                                                       \
  extern "C" __declspec(dllexport) void name(HWND hwndParent, int string_size, char* variables, \
                                             NsisStackEntry** stacktop, extra_parameters* extra)

namespace nsis {

// Every export stores its call's frame first.
void StoreFrame(HWND parent, int stringSize, char* variables, NsisStackEntry** stackTop);
HWND ParentWindow();
int StringSize();

// 0 when a text was taken into the buffer (string size bytes), 1 when the
// stack was empty.
int PopText(char* buffer);
// At most string size - 1 characters are pushed.
void PushText(const char* text);
void PushNumber(int value);
// The empty text for an empty stack.
std::string PopString();
// A decimal integer read from the text's start as stream extraction reads
// it; 0 for a text that does not begin with one and for an empty stack.
int PopNumber();
// The number at the start of a text, by the same rule.
int ReadNumber(const std::string& text);

}  // namespace nsis

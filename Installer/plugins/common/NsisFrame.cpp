/*
 * Keeps the frame of the current call module-wide and moves texts and numbers across the
 * installer's stack through it. StoreFrame must run first: until then the stack top is null and
 * the string size 0, so pops report an empty stack and pushes do nothing. Numbers and strings all
 * travel as text through PopText and PushText, which unlink, free and allocate the entries.
 */
#include "NsisFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "win/heap.h"

namespace nsis {

namespace {

struct Frame {
  HWND parent = nullptr;
  int stringSize = 0;
  char* variables = nullptr;
  NsisStackEntry** stackTop = nullptr;
};

Frame frame;

}  // namespace

void StoreFrame(HWND parent, int stringSize, char* variables, NsisStackEntry** stackTop)
{
  frame = Frame{parent, stringSize, variables, stackTop};
}

HWND ParentWindow() { return frame.parent; }
int StringSize() { return frame.stringSize; }

int PopText(char* buffer)
{
  if (!frame.stackTop || !*frame.stackTop)
    return 1;
  NsisStackEntry* top = *frame.stackTop;
  if (buffer && frame.stringSize > 0) {
    // The whole field is copied whatever the text's length, so the buffer must hold string size
    // bytes.
    std::memcpy(buffer, top->text, static_cast<size_t>(frame.stringSize));
    buffer[frame.stringSize - 1] = '\0';
  }
  *frame.stackTop = top->next;
  GlobalFree(top);
  return 0;
}

void PushText(const char* text)
{
  if (!frame.stackTop || frame.stringSize <= 0)
    return;
  auto* entry =
      static_cast<NsisStackEntry*>(GlobalAlloc(GPTR, sizeof(NsisStackEntry*) + static_cast<size_t>(frame.stringSize)));
  if (!entry)
    return;
  // With a string size of 8, a text of 10 characters keeps its first 7.
  const size_t length = std::min(std::strlen(text ? text : ""), static_cast<size_t>(frame.stringSize - 1));
  if (length > 0)
    std::memcpy(entry->text, text, length);
  entry->text[length] = '\0';
  entry->next = *frame.stackTop;
  *frame.stackTop = entry;
}

void PushNumber(int value)
{
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  PushText(buffer);
}

std::string PopString()
{
  std::vector<char> buffer(static_cast<size_t>(frame.stringSize > 0 ? frame.stringSize : 1), '\0');
  PopText(buffer.data());
  return std::string(buffer.data());
}

int ReadNumber(const std::string& text)
{
  std::istringstream in(text);
  int value = 0;
  in >> value;  // no number leaves 0; too large a one the limit
  return value;
}

int PopNumber() { return ReadNumber(PopString()); }

}  // namespace nsis

// The installer's side of the plug-in calling frame: its string stack of
// zero-filled global memory entries (the next entry, then string size bytes
// of text) and its variables block, as the plug-ins expect them.
#pragma once

#include <string>
#include <vector>

#include "NsisFrame.h"
#include "win/types.h"

class NsisStack {
public:
  // The installer's 25 variables ($0..$9, $R0..$R9, $INSTDIR ...) of
  // string size bytes each.
  static constexpr int kVariables = 25;

  explicit NsisStack(int stringSize = 1024);
  ~NsisStack();
  NsisStack(const NsisStack&) = delete;
  NsisStack& operator=(const NsisStack&) = delete;

  void Push(const std::string& text);
  // False on an empty stack.
  bool Pop(std::string& text);
  // Top first.
  std::vector<std::string> Texts() const;
  size_t Size() const { return Texts().size(); }
  void Clear();

  // Calls an export of the calling form with this stack.
  using Export = void (*)(HWND, int, char*, NsisStackEntry**, extra_parameters*);
  void Call(Export function, HWND parent);

  int StringSize() const { return stringSize_; }
  NsisStackEntry** Top() { return &top_; }
  char* Variables() { return variables_.data(); }

private:
  int stringSize_;
  NsisStackEntry* top_ = nullptr;
  std::vector<char> variables_;
};

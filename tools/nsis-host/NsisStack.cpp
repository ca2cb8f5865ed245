/*
 * Keeps a linked stack of fixed-size texts in global memory and lends it to plug-in exports, which
 * may change it through the pointer to its top. Whatever is left is freed on destruction.
 */
#include "NsisStack.h"

#include <algorithm>
#include <cstring>

#include "win/heap.h"

NsisStack::NsisStack(int stringSize)
    : stringSize_(stringSize), variables_(static_cast<size_t>(kVariables * stringSize), '\0')
{}

NsisStack::~NsisStack() { Clear(); }

void NsisStack::Push(const std::string& text)
{
  auto* entry =
      static_cast<NsisStackEntry*>(GlobalAlloc(GPTR, sizeof(NsisStackEntry*) + static_cast<size_t>(stringSize_)));
  // One byte stays zero as the terminator: with a string size of 4, "abcdef" is stored as "abc".
  const size_t length = std::min(text.size(), static_cast<size_t>(stringSize_ - 1));
  std::memcpy(entry->text, text.data(), length);
  entry->next = top_;
  top_ = entry;
}

bool NsisStack::Pop(std::string& text)
{
  if (!top_)
    return false;
  NsisStackEntry* entry = top_;
  // The length is bounded because a plug-in may have filled the entry without a terminator.
  text.assign(entry->text, strnlen(entry->text, static_cast<size_t>(stringSize_)));
  top_ = entry->next;
  GlobalFree(entry);
  return true;
}

std::vector<std::string> NsisStack::Texts() const
{
  std::vector<std::string> texts;
  for (const NsisStackEntry* e = top_; e; e = e->next)
    texts.emplace_back(e->text, strnlen(e->text, static_cast<size_t>(stringSize_)));
  return texts;
}

void NsisStack::Clear()
{
  std::string ignored;
  while (Pop(ignored)) {}
}

void NsisStack::Call(Export function, HWND parent) { function(parent, stringSize_, variables_.data(), &top_, nullptr); }

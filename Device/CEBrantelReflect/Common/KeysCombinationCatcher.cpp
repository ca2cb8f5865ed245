/*
 * Collects pressed keys that belong to a combination, Home and Return by default, and drops them
 * when another key arrives.
 */
#include "devui/KeysCombinationCatcher.h"

#include "win/user.h"

#include <algorithm>

#include "devui/FatalAssertion.h"

namespace {
constexpr const char* kAssertSource = "KeysCombinationCatcher";
}

KeysCombinationCatcher::KeysCombinationCatcher() : combination{VK_HOME, VK_RETURN}
{
  FATAL_ASSERT(combination.size() > 0);
}

void KeysCombinationCatcher::SetCombination(const std::vector<UINT>& keys)
{
  FATAL_ASSERT_TEXT(keys.size() > 0, "combination.size() > 0");
  combination = keys;
}

bool KeysCombinationCatcher::OnKeyDown(UINT key)
{
  // Clears only when longer than the combination: with two keys, the fourth matching press starts
  // afresh.
  if (pressed.size() > combination.size())
    pressed.clear();
  if (std::find(combination.begin(), combination.end(), key) != combination.end()) {
    pressed.push_back(key);
    return true;
  }
  pressed.clear();
  return false;
}

/*
 * Lays the page's check boxes out as one centred column and carries their ticks to and from the
 * language settings. A box and a language belong together by index alone, so boxes must be added
 * in the order of the settings' languages; the loops stop at the shorter of the two lists.
 */
#include "LanguagePage.h"

#include <windows.h>
#include "win/user.h"

#include <algorithm>
#include <string>

#include "LanguageSettings.h"

void LanguagePage::Arrange() const
{
  if (boxes_.empty())
    return;
  HWND container = GetParent(boxes_.front());
  RECT outer{};
  GetWindowRect(container, &outer);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  int widest = 0;
  int heights = 0;
  std::vector<RECT> rects;
  for (HWND box : boxes_) {
    RECT r{};
    GetWindowRect(box, &r);
    rects.push_back(r);
    widest = std::max(widest, static_cast<int>(r.right - r.left));
    heights += r.bottom - r.top;
  }
  const int gaps = static_cast<int>(boxes_.size()) - 1;
  int spacing = spacing_;
  // Ten boxes 20 high need 200 + 9 * 10 = 290; in a height of 245 the spacing shrinks to 45 / 9 =
  // 5.
  if (gaps > 0 && heights + gaps * spacing > height)
    spacing = (height - heights) / gaps;
  // One x for all, taken from the widest box, so the left edges line up.
  const int x = (width - widest) / 2;
  int y = (height - (heights + gaps * spacing)) / 2;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    SetWindowPos(boxes_[i], nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    y += (rects[i].bottom - rects[i].top) + spacing;
  }
}

void LanguagePage::Refresh(LanguageSettings& settings) const
{
  const auto& languages = settings.Languages();
  for (size_t i = 0; i < boxes_.size() && i < languages.size(); ++i)
    SendMessageW(boxes_[i], BM_SETCHECK, settings.Chosen(languages[i]) ? BST_CHECKED : BST_UNCHECKED, 0);
}

void LanguagePage::Store(LanguageSettings& settings) const
{
  const auto& languages = settings.Languages();
  for (size_t i = 0; i < boxes_.size() && i < languages.size(); ++i)
    settings.SetChosen(languages[i], SendMessageW(boxes_[i], BM_GETCHECK, 0, 0) == BST_CHECKED);
}

void LanguagePage::SetDefault(LanguageSettings& settings, const char* symbol) const
{
  const auto& languages = settings.Languages();
  for (size_t i = 0; i < boxes_.size() && i < languages.size(); ++i) {
    if (EqualNoCase(languages[i], symbol)) {
      SendMessageW(boxes_[i], BM_SETCHECK, BST_CHECKED, 0);
      // The user cannot untick a disabled box, so Store later records the default language as
      // chosen.
      EnableWindow(boxes_[i], FALSE);
      return;
    }
  }
}

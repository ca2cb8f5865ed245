/*
 * Spares the backend redundant page and font changes by comparing with its current state first,
 * and advances to the following page, appending one when the active page is the last.
 */
#include "rengine/BackendProxy.h"

namespace rengine {

void BackendProxy::SetActivePage(int page)
{
  if (page != _backend.GetActivePage())
    _backend.SetActivePage(page);
}

void BackendProxy::SetFontIfChanged(const treport::FontDesc& font)
{
  const treport::FontDesc current = _backend.GetCurrentFont();
  if (current.name != font.name || current.size != font.size)
    _backend.SetFontByDesc(font);
}

int BackendProxy::NextPage()
{
  const int next = _backend.GetActivePage() + 1;
  if (next < _backend.GetPagesCount()) {
    _backend.SetActivePage(next);
    return next;
  }
  return _backend.AddPage();
}

}  // namespace rengine

/*
 * Builds the kinds of menu key and returns each as an owning pointer to the base class.
 */
#include "devui/MenuKeyFactory.h"

#include "devui/CompositedBitmapMenuKey.h"
#include "devui/TextMenuKey.h"
#include "devui/ToolkitResources.h"

std::unique_ptr<CMenuKey> CreateTextMenuKey(UINT commandId, const CString& text)
{
  return std::make_unique<CTextMenuKey>(commandId, text);
}

std::unique_ptr<CMenuKey> CreateStandardMenuKey(UINT commandId, UINT textBitmapId)
{
  return std::make_unique<CCompositedBitmapMenuKey>(commandId, textBitmapId, IDB_MENU_KEY, IDB_MENU_KEY_FOCUSED,
                                                    IDB_MENU_KEY_DISABLED);
}

std::unique_ptr<CMenuKey> CreateMainMenuKey(UINT commandId, UINT textBitmapId)
{
  // The zeros stand where the standard key passes its focused and disabled bitmaps.
  return std::make_unique<CCompositedBitmapMenuKey>(commandId, textBitmapId, IDB_MAIN_MENU_KEY, 0, 0);
}

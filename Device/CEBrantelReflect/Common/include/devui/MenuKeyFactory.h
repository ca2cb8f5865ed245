// The standard soft keys. Each returns a new key for CMenuCtrl::AddKey.
#pragma once

#include <memory>

#include "devui/MenuKey.h"

std::unique_ptr<CMenuKey> CreateTextMenuKey(UINT commandId, const CString& text);
std::unique_ptr<CMenuKey> CreateStandardMenuKey(UINT commandId, UINT textBitmapId);
std::unique_ptr<CMenuKey> CreateMainMenuKey(UINT commandId, UINT textBitmapId);

// Menus: items, main and pop-up menus, short cuts.
#pragma once

#include "vcl/ShortCuts.h"
#include "vcl/TMainMenu.h"
#include "vcl/TMenu.h"
#include "vcl/TMenuItem.h"
#include "vcl/TPopupMenu.h"

// The ribbon: tabs, pages, groups, application menu and quick access
// toolbar over an action manager.
#pragma once

#include "vcl/TOffice2007Button.h"
#include "vcl/TRibbon.h"
#include "vcl/TRibbonApplicationMenuBar.h"
#include "vcl/TRibbonGroup.h"
#include "vcl/TRibbonPage.h"
#include "vcl/TRibbonQuickAccessToolbar.h"
#include "vcl/TRibbonRecentItems.h"
#include "vcl/TRibbonTabItem.h"
#include "vcl/TRibbonTabs.h"

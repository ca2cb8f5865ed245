// The action manager, its action bars and their items.
#pragma once

#include "vcl/TActionBarItem.h"
#include "vcl/TActionBars.h"
#include "vcl/TActionClientItem.h"
#include "vcl/TActionClients.h"
#include "vcl/TActionListCollection.h"
#include "vcl/TActionListItem.h"
#include "vcl/TActionManager.h"

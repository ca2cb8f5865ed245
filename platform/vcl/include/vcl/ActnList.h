// Actions and action lists.
#pragma once

#include "vcl/TAction.h"
#include "vcl/TActionLink.h"
#include "vcl/TActionList.h"
#include "vcl/TBasicAction.h"
#include "vcl/TBasicActionLink.h"
#include "vcl/TContainedAction.h"
#include "vcl/TControlActionLink.h"
#include "vcl/TCustomAction.h"
#include "vcl/TCustomActionList.h"
#include "vcl/TMenuActionLink.h"

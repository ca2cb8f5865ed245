// Everything of the component object model and automation.
#pragma once

#include "win/objbase.h"
#include "win/ocidl.h"
#include "win/oleauto.h"
#include "win/propidl.h"

// The check list box.
#pragma once

#include "vcl/TCheckListBox.h"

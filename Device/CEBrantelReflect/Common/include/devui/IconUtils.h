// The size of an icon (its colour bitmap).
#pragma once

#include <afxwin.h>

CSize GetIconSize(HICON icon);

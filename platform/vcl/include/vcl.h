// The class library as product code includes it: everything, with the
// library's names visible without qualification.
#pragma once

#include <windows.h>
#include "win/gdi.h"
#include "win/user.h"

#include "vcl/ActnList.h"
#include "vcl/ActnMan.h"
#include "vcl/Buttons.h"
#include "vcl/Chart.h"
#include "vcl/CheckLst.h"
#include "vcl/Classes.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/Grids.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/Ribbon.h"
#include "vcl/RxCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/TApplication.h"
#include "vcl/TComponent.h"
#include "vcl/TCursor.h"
#include "vcl/TScreen.h"
#include "vcl/TThread.h"
#include "vcl/TTimer.h"

using namespace vcl;

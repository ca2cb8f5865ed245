// Ids of the menu tests' resources.
#pragma once
#define IDM_MAIN 300
#define IDM_CLASSIC 301
#define IDM_OPEN 1001
#define IDM_SAVE 1002
#define IDM_EXIT 1003
#define IDM_ZOOM_IN 1011
#define IDM_ZOOM_OUT 1012
#define IDM_GRID 1013

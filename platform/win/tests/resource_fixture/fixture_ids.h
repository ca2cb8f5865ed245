// Ids of the resource fixture, shared by the script and the tests.
#pragma once

// Names with one prefix have distinct values, but a number may repeat under another prefix: 1 is
// both IDS_HELLO and IDI_APP.
#define IDS_HELLO 1
#define IDS_CYRILLIC 2
#define IDS_ESCAPES 3
#define IDS_EMPTY 4
#define IDS_MISSING 5
#define IDS_WIDE 6
#define IDS_FEATURE 7
#define IDS_NEVER 8
#define IDS_UNDEFINED 9
// Strings are stored in blocks of sixteen, block id / 16 + 1, so 17 falls in block 2.
#define IDS_SECOND_BUNDLE 17
#define IDS_LANGUAGE 100
#define IDS_QUOTES 101
#define IDS_BY_LANGUAGE 200
#define IDS_MARKER 32887

#define IDD_MAIN 101
#define IDD_SMALL 102
#define IDR_MENU 201
#define IDR_MENUEX 202
#define IDR_DATA 301
#define IDR_FILE 302
#define IDR_BY_LANGUAGE 303
#define IDB_LOGO 566
#define IDI_APP 1

#define IDC_EDIT 1001
#define IDC_PIC 1002
#define IDC_SLIDER 1003
#define IDC_ICON 1004
#define IDC_CHECK 1005

#define ID_OPEN 40001
#define ID_EXIT 40002
#define ID_HELP 40003
#define ID_ZOOM 40004

// Ids of the demonstration program's own resources.
#pragma once

#define IDD_TOOLKIT_DEMO 100
#define IDD_VALUE_DIALOG 101
#define IDC_VALUE_EDIT 1001
#define IDC_MINUS 1002
#define IDC_PLUS 1003
#define IDC_COUNT 1004
#define IDC_VALUE_LABEL 1005
#define IDC_COUNT_LABEL 1006
#define IDC_VALUE_TEXT 1010
#define IDC_VALUE_HELP 1011

#define IDS_KEY_MINUS 200
#define IDS_KEY_PLUS 201
#define IDS_KEY_LOCK 202
#define IDS_KEY_UNLOCK 203
#define IDS_KEY_EXIT 204
#define IDS_FILE_NAME 205
#define IDS_HINT_LOCKED 206

// Command ids of the soft keys.
#define ID_KEY_MINUS 9001
#define ID_KEY_PLUS 9002
#define ID_KEY_LOCK 9003
#define ID_KEY_EXIT 9004

// Resource ids of the toolkit in the language libraries.
#pragma once

// Battery bar template and its controls.
#define IDD_BATTARY_BAR 381
#define IDC_STATIC_BATTERY_BITMAP 1021
#define IDC_STATIC_TIME 1062
#define IDC_STATIC_FILENAME 1063
#define IDC_STATIC_CHARGING 1066
#define IDC_HINT_IMAGE 1087
#define IDC_HINT_TEXT 1088
#define IDC_PERCENTAGE_TEXT 1090
#define IDC_CLOSE_DLG 1124

// Placeholders of the full-screen templates.
#define IDC_MENU_CTRL_PLACEHOLDER 1077
#define IDC_BATTERY_BAR_PLACEHOLDER 1078

// Soft-key pictures: backgrounds and slot overlays.
#define IDB_MENU_KEY_FOCUSED 476
#define IDB_MENU_KEY_DISABLED 477
#define IDB_MENU_KEY 478
#define IDB_MAIN_MENU_KEY 479
#define IDB_SLOT_OVERLAY_F1 572
#define IDB_SLOT_OVERLAY_F2 573
#define IDB_SLOT_OVERLAY_F3 574
#define IDB_SLOT_OVERLAY_F4 575

// Battery bar pictures.
#define IDB_EMPTY_HINT 550
#define IDB_CHARGING 553
#define IDB_CLOSE_CROSS 586

// Font settings and the library's language.
#define IDS_UI_FONT_FACE 61336
#define IDS_UI_FONT_CHARSET 61337
#define IDS_UI_FONT_HEIGHT 61338
#define IDS_LANGUAGE_NAME 61339

// Boxes: message, extended message, question, sub-menu column.
#define IDD_MESSAGE_BOX_EX 258
#define IDD_QUESTION 341
#define IDD_MESSAGE 348
#define IDD_SUBMENU 372
#define IDC_MESSAGE_TEXT 1192
#define IDC_QUESTION_OK_HINT 1300
#define IDC_QUESTION_CANCEL_HINT 1015
#define IDS_QUESTION_CANCEL 35000
#define IDS_QUESTION_OK 35024
#define IDD_PROCESSING 236
#define IDC_PROCESSING_TEXT 1094
#define IDS_PLEASE_WAIT 35102

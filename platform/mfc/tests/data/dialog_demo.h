// Ids of the demonstration dialog of the class library's tests.
#ifndef MFC_DIALOG_DEMO_H
#define MFC_DIALOG_DEMO_H

#define IDD_DEMO 100
#define IDC_CAPTION 101
#define IDC_TREE 102
#define IDC_LIST 103
#define IDC_COUNT 104
#define IDC_SPIN 105
#define IDC_PROGRESS 106
#define IDC_MEASURE 107
#define IDS_MEASURING 200
#define IDS_TITLE 201
#define IDD_BAR 300
#define IDC_BAR_ZOOM 301
#define IDC_BAR_KEY 302
#define IDB_KEY_UP 310
#define IDB_KEY_DOWN 311
#define IDB_KEY_FOCUS 312

#endif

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

// The resource compiler knows the window and standard control styles; the
// common controls' ones are spelled out here.
#ifdef RC_INVOKED
#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_SHOWSELALWAYS 0x0020
#define LVS_REPORT 0x0001
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ARROWKEYS 0x0020
#define PBS_SMOOTH 0x01
#endif

#endif

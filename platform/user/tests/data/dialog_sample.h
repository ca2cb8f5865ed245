// Ids of the sample dialog of the dialog tests.
#ifndef DIALOG_SAMPLE_H
#define DIALOG_SAMPLE_H

#define IDD_SAMPLE 100
#define IDC_NAME 101
#define IDC_ENABLED 102
#define IDC_MODE_A 103
#define IDC_MODE_B 104
#define IDC_UNIT 105
#define IDC_ITEMS 106
#define IDC_LEVEL 107
#define IDC_LOGO 108
#define IDC_NOTES 109
#define IDC_APPLY 110
#define IDB_LOGO 200

#endif

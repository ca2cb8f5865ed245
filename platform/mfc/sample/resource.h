// Identifiers of the sample program's resources.
#pragma once

#define IDD_NOTES 100
#define IDS_ABOUT 101
#define IDS_SAVE_QUESTION 102
#define IDS_FILTER 103
#define IDC_NOTE 1001
#define IDC_STATUS 1002
#define IDC_OPEN 1003
#define IDC_SAVE 1004
#define IDC_ABOUT 1005

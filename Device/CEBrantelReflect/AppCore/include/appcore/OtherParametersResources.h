// Resource ids of the other-parameters screen and its four pages in the
// language libraries (other_parameters_resources.rc).
#pragma once

// The screen: the battery bar, the pages' area and the soft keys.
#define IDD_OTHER_PARAMETERS 385
#define IDC_OP_PAGE_AREA 1035
// Soft keys: command and text picture share the number; 475 is the
// name-template key's picture while that page is shown.
#define IDB_OP_KEY_BC_RI 466
#define IDB_OP_KEY_NAME_TEMPLATE 474
#define IDB_OP_KEY_FOLDER_TEMPLATE 475
#define IDB_OP_KEY_PASS_FAIL 522
#define IDB_OP_KEY_PON 580

// Page 0: backscatter coefficient and refractive index per unit.
#define IDD_BC_RI_PAGE 387
#define IDC_BCRI_UNIT 1052
#define IDC_BCRI_UNIT_LABEL 1040
#define IDC_BCRI_GROUP 1108
#define IDC_BCRI_BC 1088
#define IDC_BCRI_BC_LABEL 1039
#define IDC_BCRI_RI 1046
#define IDC_BCRI_RI_LABEL 1042
#define IDS_BCRI_WAVELENGTH 35005
#define IDS_BCRI_BC 61307
#define IDS_BCRI_RI 61308

// Page 1: automatic saving and the file-name template.
#define IDD_AUTOSAVE_PAGE 389
#define IDC_AS_TEMPLATE 1416
#define IDC_AS_DELIMITER 1418
#define IDC_AS_EDIT_TEMPLATE 1415
#define IDC_AS_AUTOSAVE 1053
#define IDC_AS_QUERY 1054
#define IDC_AS_TREE 1205
#define IDS_AS_AUTOSAVE 61315
#define IDS_AS_QUERY 61317
#define IDS_AS_TEMPLATE 61350
#define IDS_AS_EDIT_TEMPLATE 61351
#define IDS_AS_BAD_PATH 34971
// The missing autosave folder: create it or switch autosaving off.
#define IDS_AS_FOLDER_QUESTION 10
#define IDS_AS_FOLDER_CREATE 11
#define IDS_AS_FOLDER_SWITCH_OFF 27
#define IDS_AS_FOLDER_FAILED 28

// Page 2: pass/fail thresholds.
#define IDD_PASS_FAIL_PAGE 464
#define IDC_PF_SET 1098
#define IDC_PF_SET_LABEL 1097
#define IDC_PF_LT 1094
#define IDC_PF_LT_LABEL 1182
#define IDC_PF_RT 1095
#define IDC_PF_RT_LABEL 1183
#define IDC_PF_CT0 1096
#define IDC_PF_CT1 1100
#define IDC_PF_CT2 1103
#define IDC_PF_CT3 1104
#define IDC_PF_CT0_LABEL 1185
#define IDC_PF_CT1_LABEL 1186
#define IDC_PF_CT2_LABEL 1187
#define IDC_PF_CT3_LABEL 1188
#define IDC_PF_CT0_UNIT 1085
#define IDC_PF_CT1_UNIT 1086
#define IDC_PF_CT2_UNIT 1084
#define IDC_PF_CT3_UNIT 1090
#define IDC_PF_SPAN 1048
#define IDC_PF_SPAN_LABEL 1105
#define IDS_PF_SET 41
#define IDS_PF_ATTENUATION 42
#define IDS_PF_LT 61309
#define IDS_PF_RT 61310
#define IDS_PF_SPAN 61362
#define IDS_PF_WRITE_FAILED 61420

// Page 3: PON testing and the splitter.
#define IDD_PON_PAGE 581
#define IDC_PON_ON 1115
#define IDC_PON_SPLITTER 1116
#define IDC_PON_SPLITTER_LABEL 1117
#define IDS_PON_MEASUREMENT 55
#define IDS_PON_SPLITTER 56

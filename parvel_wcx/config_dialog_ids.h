// Resource ids of the Parvel configuration dialog, shared by its template
// (Parvel.rc) and its code.
#pragma once
#include "common/host_name_dialog_ids.h"

#define IDD_PARVEL_CONFIG 101
#define IDC_ABOUT_TEXT 1001
#define IDC_SETTINGS_PATH 1002
#define IDC_MESSAGE_LINE 1003
#define IDC_VIEW_PLAIN 1011
#define IDC_VIEW_TREE 1012
#define IDC_AUTO_ENTER_DIR0 1013
#define IDC_SHOW_DELETED 1022

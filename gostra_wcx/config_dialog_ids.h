// Resource ids of the Gostra configuration and about dialogs, shared by their
// templates (Gostra.rc) and their code.
#pragma once
#include "common/host_name_dialog_ids.h"

#define IDD_GOSTRA_CONFIG 101
#define IDD_GOSTRA_ABOUT 103
#define IDC_ABOUT_TEXT 1001
#define IDC_SETTINGS_PATH 1002
#define IDC_MESSAGE_LINE 1003
#define IDC_ABOUT 1004
#define IDC_NUMBERING_NONE 1211
#define IDC_NUMBERING_HEX 1212
#define IDC_NUMBERING_DEC 1213
#define IDC_SEPARATOR 1216
#define IDC_PARVEL_COMPATIBLE 1217
#define IDC_SMART_LENGTH 1221
#define IDC_DETECT_HOBETA 1224
#define IDC_EXTRACT_HOBETA 1225

// Resource ids of the Lumeck plug-in's dialogs, shared by their templates
// (Lumeck.rc) and their code.
#pragma once

#define IDD_LUMECK_CONFIG 101
#define IDD_LUMECK_NEW_IMAGE 102

// The configuration dialog.
#define IDC_CONFIG_ABOUT 1001
#define IDC_CONFIG_SETTINGS_PATH 1002
// Both dialogs: the message line.
#define IDC_MESSAGE_LINE 1003

// The new-image dialog.
#define IDC_NEW_TEMPLATE_PATH 1004
#define IDC_NEW_DISK_COUNT 1005
#define IDC_NEW_IMAGE_SIZE 1006
#define IDC_NEW_FILL_FROM_TEMPLATE 1007

// Control ids of the host-name options that the Parvel and Gostra configuration
// dialogs share (parameters in decimal, the two patterns, the gap), for their
// resource scripts and their code.
#pragma once

#define IDC_PARAMS_DECIMAL 1021
#define IDC_PATTERN1_TEXT 1023
#define IDC_PATTERN2_TEXT 1024
#define IDC_PATTERN1 1025
#define IDC_PATTERN2 1026
#define IDC_GAP_ALIGNED 1031
#define IDC_GAP_VARIABLE_FONT 1032
#define IDC_GAP_FIXED_FONT 1033

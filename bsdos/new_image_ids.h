// Resource ids of the new-image dialog, shared by its template
// (new_image_dialog.rc) and its code.
#pragma once

#define IDD_NEW_IMAGE 102
#define IDC_NEW_IMAGE_TEMPLATES 1111
#define IDC_NEW_IMAGE_FORMATS 1112
#define IDC_NEW_IMAGE_CREATE_AND_PACK 1101
#define IDC_NEW_IMAGE_CREATE_ONLY 1102

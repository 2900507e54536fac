// The Parvel plug-in's dialogs as Double Commander draws them: the
// configuration (101) and the new-image dialog (102, from bsdos/).
#include "bsdos/new_image_form.h"
#include "common/dialog_form_parts.h"
#include "common/dialog_forms.h"
#include "parvel_wcx/config_dialog_ids.h"

namespace {

// The view's two radio buttons are one radio group beside the directory-0 box;
// the active pattern is chosen in a radio group above the two pattern edits.
const char kConfigForm[] =
    FORM_BEGIN("Parvel config", 780, 688)
    FORM_ABOUT_FRAME(764, 744, 620)
    "  object g1011_1012: TRadioGroup\n"
    "    Left = 8\n    Top = 142\n    Width = 300\n    Height = 56\n"
    "    Caption = 'Directory structure view'\n    Columns = 2\n"
    "    Items.Strings = (\n      '&Plain'\n      '&Tree'\n    )\n"
    "    OnClick = ButtonClick\n  end\n"
    "  object x1013: TCheckBox\n"
    "    Left = 324\n    Top = 166\n    Caption = 'Automatically enter dir &0'\n"
    "    OnChange = CheckBoxChange\n  end\n"
    FORM_NAMING("NamingFrame", "File naming", 204)
    "  object MiscFrame: TGroupBox\n"
    "    Left = 8\n    Top = 528\n    Width = 764\n    Height = 56\n    Caption = 'Misc'\n"
    "    object x1022: TCheckBox\n"
    "      Left = 10\n      Top = 4\n      Caption = 'Show deleted files (experimental)'\n"
    "      OnChange = CheckBoxChange\n    end\n  end\n"
    FORM_MESSAGE_LINE(8, 590, 764, 52)
    FORM_BUTTON("b1", "OK", 290, 650, 96, FORM_DEFAULT)
    FORM_BUTTON("b2", "Cancel", 394, 650, 96, FORM_CANCEL)
    FORM_END;

}  // namespace

const char* PluginDialogForm(int templateId) {
  switch (templateId) {
    case IDD_PARVEL_CONFIG:
      return kConfigForm;
    case IDD_NEW_IMAGE:
      return bsdos::kNewImageForm;
    default:
      return nullptr;
  }
}

// The Gostra plug-in's dialogs as Double Commander draws them: the
// configuration (101) and its about box (103).
#include "common/dialog_form_parts.h"
#include "common/dialog_forms.h"
#include "gostra_wcx/config_dialog_ids.h"

namespace {

// The numbering's three radio buttons are one radio group.
const char kConfigForm[] =
    FORM_BEGIN("Gostra config", 780, 618)
    "  object ModeFrame: TGroupBox\n"
    "    Left = 8\n    Top = 4\n    Width = 764\n    Height = 56\n    Caption = 'Mode'\n"
    "    object x1217: TCheckBox\n"
    "      Left = 10\n      Top = 4\n      Caption = 'Parvel compatible'\n"
    "      OnChange = CheckBoxChange\n    end\n  end\n"
    "  object TrdosFrame: TGroupBox\n"
    "    Left = 8\n    Top = 66\n    Width = 764\n    Height = 124\n    Caption = 'TR-DOS options'\n"
    "    object g1211_1213: TRadioGroup\n"
    "      Left = 10\n      Top = 0\n      Width = 330\n      Height = 56\n"
    "      Caption = 'Numbering'\n      Columns = 3\n"
    "      Items.Strings = (\n        'None'\n        'Hex'\n        'Dec'\n      )\n"
    "      OnClick = ButtonClick\n    end\n"
    "    object SeparatorLabel: TLabel\n"
    "      Left = 356\n      Top = 26\n      Caption = 'Separator:'\n    end\n"
    "    object e1216: TEdit\n"
    "      Left = 444\n      Top = 20\n      Width = 100\n      Height = 28\n"
    "      OnChange = EditChange\n    end\n"
    "    object x1225: TCheckBox\n"
    "      Left = 10\n      Top = 66\n      Caption = 'Extract hobeta'\n"
    "      OnChange = CheckBoxChange\n    end\n"
    "    object x1224: TCheckBox\n"
    "      Left = 170\n      Top = 66\n      Caption = 'Detect hobeta'\n"
    "      OnChange = CheckBoxChange\n    end\n"
    "    object x1221: TCheckBox\n"
    "      Left = 330\n      Top = 66\n      Caption = 'Smart file length detection'\n"
    "      OnChange = CheckBoxChange\n    end\n  end\n"
    FORM_NAMING("BsdosFrame", "BS-DOS options", 196)
    FORM_MESSAGE_LINE(8, 520, 764, 52)
    FORM_BUTTON("b1004", "About...", 238, 580, 96, "")
    FORM_BUTTON("b1", "OK", 342, 580, 96, FORM_DEFAULT)
    FORM_BUTTON("b2", "Cancel", 446, 580, 96, FORM_CANCEL)
    FORM_END;

// The about box has one button, marked both as default and as cancel, so the same OK serves for
// either way of closing. Its name carries the control id after a letter, as in the form above:
// b1004 is IDC_ABOUT and x1217 is IDC_PARVEL_COMPATIBLE. An id changed in the header must be
// changed in these names too.
const char kAboutForm[] =
    FORM_BEGIN("About Gostra", 520, 182)
    FORM_ABOUT_FRAME(504, 484, 362)
    FORM_BUTTON("b1", "OK", 212, 144, 96, FORM_DEFAULT FORM_CANCEL)
    FORM_END;

}  // namespace

// Picks the form by the same template ids that the dialog code passes to ShowDialog and Nested. An
// unknown id gives a null pointer. The texts are static, so the caller must not free them. In the
// configuration form the radio group g1211_1213 lists None, Hex and Dec in the order of the ids
// 1211 to 1213, and the dialog code turns those ids into numbering values by subtraction, so the
// items must keep that order.
const char* PluginDialogForm(int templateId) {
  switch (templateId) {
    case IDD_GOSTRA_CONFIG:
      return kConfigForm;
    case IDD_GOSTRA_ABOUT:
      return kAboutForm;
    default:
      return nullptr;
  }
}

// The Lumeck plug-in's dialogs as Double Commander draws them: the
// configuration (101) and the new-image dialog (102).
#include "common/dialog_form_parts.h"
#include "common/dialog_forms.h"
#include "lumeck_wcx/lumeck_ids.h"

namespace {

// The form has one button, which carries both the default and the cancel role, so confirming and
// dismissing the dialog end the same way: there is nothing here to save or discard. The rectangles
// are fixed, so a taller part means moving those below it and raising the form's height of 228 as
// well.
const char kConfigForm[] =
    FORM_BEGIN("Lumeck config", 520, 228)
    FORM_ABOUT_FRAME(504, 484, 362)
    FORM_MESSAGE_LINE(8, 142, 504, 40)
    "  object NoOptionsLabel: TLabel\n"
    "    Left = 8\n    Top = 152\n    Width = 504\n    Height = 20\n    AutoSize = False\n"
    "    Alignment = taCenter\n    Caption = 'Currently there are no options.'\n  end\n"
    FORM_BUTTON("b1", "OK", 212, 190, 96, FORM_DEFAULT FORM_CANCEL)
    FORM_END;

// The digits in the control names are the resource ids from lumeck_ids.h: e1005 is the disk count,
// t1006 the image size, x1007 the tick box and e1004 the template path. Renumber both places
// together. The '0 MB' caption only holds the place until a size is set.
const char kNewImageForm[] =
    FORM_BEGIN("Lumeck - Create new MBH image", 480, 304)
    "  ActiveControl = e1005\n"
    "  object Frame: TGroupBox\n"
    "    Left = 8\n    Top = 4\n    Width = 464\n    Height = 252\n"
    "    object CountLabel: TLabel\n"
    "      Left = 12\n      Top = 14\n      Caption = 'Number of disks:'\n    end\n"
    "    object e1005: TEdit\n"
    "      Left = 150\n      Top = 8\n      Width = 120\n      Height = 28\n"
    "      NumbersOnly = True\n      OnChange = EditChange\n    end\n"
    "    object SizeLabel: TLabel\n"
    "      Left = 12\n      Top = 48\n      Caption = 'Image size:'\n    end\n"
    "    object t1006: TLabel\n"
    "      Left = 150\n      Top = 48\n      Width = 200\n      Height = 20\n      AutoSize = False\n"
    "      Caption = '0 MB'\n    end\n"
    "    object x1007: TCheckBox\n"
    "      Left = 12\n      Top = 78\n      Caption = 'Fill with this MBD image:'\n"
    "      OnChange = CheckBoxChange\n    end\n"
    "    object e1004: TEdit\n"
    "      Left = 12\n      Top = 106\n      Width = 436\n      Height = 28\n"
    "      OnChange = EditChange\n    end\n"
    FORM_MESSAGE_LINE(12, 144, 436, 64)
    "  end\n"
    FORM_BUTTON("b1", "OK", 136, 266, 96, FORM_DEFAULT)
    FORM_BUTTON("b2", "Cancel", 248, 266, 96, FORM_CANCEL)
    FORM_END;

}  // namespace

// Gives the form's static text, which the caller must not free, or null for an id that has no form
// here.
const char* PluginDialogForm(int templateId) {
  switch (templateId) {
    case IDD_LUMECK_CONFIG:
      return kConfigForm;
    case IDD_LUMECK_NEW_IMAGE:
      return kNewImageForm;
    default:
      return nullptr;
  }
}

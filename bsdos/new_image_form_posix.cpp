/*
 * Holds the layout of the new-image dialog as one form text, joined from macros and adjacent
 * string literals.
 */
#include "bsdos/new_image_form.h"
#include "common/dialog_form_parts.h"

namespace bsdos {

// The numbers in the object names l1111, l1112, b1101 and b1102 equal the ids in new_image_ids.h,
// so a change there has to be made here too. In the button captions a single & marks the shortcut
// letter and && shows one ampersand.
const char kNewImageForm[] =
    FORM_BEGIN("Parvel - Creating new image", 620, 344)
    "  object FormatFrame: TGroupBox\n"
    "    Left = 8\n    Top = 4\n    Width = 190\n    Height = 292\n    Caption = 'Disk format'\n"
    "    object l1112: TListBox\n"
    "      Left = 8\n      Top = 4\n      Width = 170\n      Height = 256\n"
    "      OnSelectionChange = ListBoxSelectionChange\n    end\n  end\n"
    "  object TemplateFrame: TGroupBox\n"
    "    Left = 206\n    Top = 4\n    Width = 406\n    Height = 292\n    Caption = 'Image template'\n"
    "    object l1111: TListBox\n"
    "      Left = 8\n      Top = 4\n      Width = 386\n      Height = 256\n"
    "      OnSelectionChange = ListBoxSelectionChange\n    end\n  end\n"
    FORM_BUTTON("b1102", "Cr&eate only", 130, 306, 120, "")
    FORM_BUTTON("b1101", "&Create && Pack", 258, 306, 130, FORM_DEFAULT)
    FORM_BUTTON("b2", "Cancel", 396, 306, 96, FORM_CANCEL)
    FORM_END;

}  // namespace bsdos

// Pieces of form text that several Linux forms share: the frame of a dialog,
// the about frame (about text and settings path) and the host-name options of
// the Parvel and Gostra configuration dialogs. Positions are in pixels of the
// host's own font and spacing; `FORM_AT(top)` places a piece.
#pragma once

// The form: its caption and client size; every event of the host's controls
// goes to the plug-in's dialog procedure.
#define FORM_BEGIN(caption, width, height)                                        \
  "object DialogBox: TDialogBox\n"                                                \
  "  Left = 400\n  Top = 200\n"                                                   \
  "  BorderIcons = [biSystemMenu]\n  BorderStyle = bsDialog\n"                    \
  "  Caption = '" caption "'\n"                                                   \
  "  ClientWidth = " #width "\n  ClientHeight = " #height "\n"                    \
  "  Position = poOwnerFormCenter\n"                                              \
  "  OnShow = DialogBoxShow\n"
#define FORM_END "end\n"

// A button: `extra` adds Default or Cancel.
#define FORM_BUTTON(name, caption, left, top, width, extra)                                  \
  "  object " name ": TButton\n"                                                            \
  "    Left = " #left "\n    Top = " #top "\n    Width = " #width "\n    Height = 30\n"      \
  "    Caption = '" caption "'\n" extra "    OnClick = ButtonClick\n  end\n"

// The about frame, `width` wide: the about text (t1001, centred, `textWidth`
// wide) and the settings file's path (e1002, read-only, `pathWidth` wide).
#define FORM_ABOUT_FRAME(width, textWidth, pathWidth)                                                    \
  "  object AboutFrame: TGroupBox\n"                                                         \
  "    Left = 8\n    Top = 4\n    Width = " #width "\n    Height = 132\n"                     \
  "    object t1001: TLabel\n"                                                               \
  "      Left = 8\n      Top = 4\n      Width = " #textWidth "\n      Height = 76\n"          \
  "      AutoSize = False\n      Alignment = taCenter\n      WordWrap = True\n"              \
  "      ShowAccelChar = False\n      Caption = ''\n    end\n"                               \
  "    object PathLabel: TLabel\n"                                                           \
  "      Left = 8\n      Top = 92\n      Caption = 'Config file path:'\n    end\n"           \
  "    object e1002: TEdit\n"                                                                \
  "      Left = 136\n      Top = 86\n      Width = " #pathWidth "\n      Height = 28\n"      \
  "      ReadOnly = True\n      TabStop = False\n    end\n  end\n"

// The host-name options in a group box at `top`: parameters in decimal, the
// two patterns with the choice of the active one, and the gap.
#define FORM_NAMING(frame, caption, top)                                                      \
  "  object " frame ": TGroupBox\n"                                                          \
  "    Left = 8\n    Top = " #top "\n    Width = 764\n    Height = 318\n"                   \
  "    Caption = '" caption "'\n"                                                            \
  "    object x1021: TCheckBox\n"                                                            \
  "      Left = 10\n      Top = 4\n      Caption = 'Parameters in &decimal'\n"              \
  "      OnChange = CheckBoxChange\n    end\n"                                               \
  "    object g1025_1026: TRadioGroup\n"                                                     \
  "      Left = 10\n      Top = 32\n      Width = 740\n      Height = 56\n"                 \
  "      Caption = 'Pattern'\n      Columns = 2\n"                                           \
  "      Items.Strings = (\n        'Pattern &1'\n        'Pattern &2'\n      )\n"           \
  "      OnClick = ButtonClick\n    end\n"                                                   \
  "    object Pattern1Label: TLabel\n"                                                       \
  "      Left = 12\n      Top = 100\n      Caption = '1:'\n    end\n"                        \
  "    object e1023: TEdit\n"                                                                \
  "      Left = 40\n      Top = 94\n      Width = 710\n      Height = 28\n"                 \
  "      OnChange = EditChange\n    end\n"                                                   \
  "    object Pattern2Label: TLabel\n"                                                       \
  "      Left = 12\n      Top = 134\n      Caption = '2:'\n    end\n"                        \
  "    object e1024: TEdit\n"                                                                \
  "      Left = 40\n      Top = 128\n      Width = 710\n      Height = 28\n"                \
  "      OnChange = EditChange\n    end\n"                                                   \
  "    object g1031_1033: TRadioGroup\n"                                                     \
  "      Left = 10\n      Top = 164\n      Width = 740\n      Height = 124\n"               \
  "      Caption = 'Gap before parameters'\n"                                                \
  "      Items.Strings = (\n"                                                                \
  "        'I use ''Show file extensions - aligned'' option'\n"                              \
  "        'I use ''Show file extensions - directly after filename'' option and "            \
  "variable-width font in panels'\n"                                                         \
  "        'I use ''Show file extensions - directly after filename'' option and "            \
  "fixed-width font in panels'\n"                                                            \
  "      )\n      OnClick = ButtonClick\n    end\n  end\n"

// The message line at `top`, in bold, centred.
#define FORM_MESSAGE_LINE(left, top, width, height)                                          \
  "  object t1003: TLabel\n"                                                                 \
  "    Left = " #left "\n    Top = " #top "\n    Width = " #width "\n    Height = " #height "\n" \
  "    AutoSize = False\n    Alignment = taCenter\n    Layout = tlCenter\n"                  \
  "    WordWrap = True\n    ShowAccelChar = False\n    Font.Style = [fsBold]\n"              \
  "    Caption = ''\n  end\n"

#define FORM_DEFAULT "    Default = True\n"
#define FORM_CANCEL "    Cancel = True\n"

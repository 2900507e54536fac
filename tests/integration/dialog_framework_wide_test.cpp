// The dialog framework as the UTF-16 plug-in has it: the same tests, with the
// dialog created by DialogBoxParamW.
#include "tests/integration/dialog_framework_test.cpp"

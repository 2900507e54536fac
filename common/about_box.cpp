/*
 * Builds the whole text first and opens the information box only when every step succeeded, so a
 * failure shows nothing rather than a partial text.
 */
#include "common/about_box.h"

#include "common/about_text.h"
#include "common/error_display.h"
#include "common/string.h"

void ShowAboutBox(const char* name, const char* whatItDoes, const char* settingsPath) {
  String text;
  Status made = ComposeAboutText(text, name, whatItDoes);
  if (made.ok()) made = text.Append("\n\nSettings file:\n");
  if (made.ok()) made = text.Append(settingsPath[0] != 0 ? settingsPath : "(none)");
  if (made.ok()) ShowInfoBox(text.CStr(), name);
}

/*
 * Builds the about text and offers it to the host's message box, printing it to stdout when
 * ShowBox returns false; if building the text fails, neither happens.
 */
#include <cstdio>

#include "common/about_box.h"
#include "common/about_text.h"
#include "common/host_services.h"
#include "common/string.h"

void ShowAboutBox(const char* name, const char* whatItDoes, const char* settingsPath) {
  String text;
  Status made = ComposeAboutText(text, name, whatItDoes);
  if (made.ok()) made = text.Append("\n\nSettings file:\n");
  if (made.ok()) made = text.Append(settingsPath[0] != 0 ? settingsPath : "(none)");
  if (made.failed()) return;
  if (!host_services::ShowBox(text.CStr(), name, kHostBoxOk | kHostBoxIconInformation))
    fprintf(stdout, "[%s] %s\n", name, text.CStr());
}

/*
 * Rewrites the compiler's build date in ISO form and appends it to the caller's string between the
 * name with version and the description. The date is checked in full before its digits are copied,
 * so a rejected one leaves an empty string, which makes the text drop the whole "built" part.
 */
#include "common/about_text.h"

#include <cstring>

#include "project_version.h"

namespace {

const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
const char kProject[] = "(ZX Spectrum image plug-ins for Total Commander)";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsoBuildDate(const char* date, char (&out)[11]) {
  out[0] = 0;
  if (strlen(date) != 11 || date[3] != ' ' || date[6] != ' ') return false;
  const char* month = nullptr;
  // Steps of three match only whole month names and end exactly on the terminator.
  for (const char* m = kMonths; *m != 0 && month == nullptr; m += 3)
    if (memcmp(m, date, 3) == 0) month = m;
  bool dayOk = (date[4] == ' ' || IsDigit(date[4])) && IsDigit(date[5]);
  bool yearOk = IsDigit(date[7]) && IsDigit(date[8]) && IsDigit(date[9]) && IsDigit(date[10]);
  if (month == nullptr || !dayOk || !yearOk) return false;
  // For "Jun" the offset is 15, so 15 / 3 + 1 gives 6, written as "06".
  int monthNumber = static_cast<int>(month - kMonths) / 3 + 1;
  memcpy(out, date + 7, 4);
  out[4] = '-';
  out[5] = static_cast<char>('0' + monthNumber / 10);
  out[6] = static_cast<char>('0' + monthNumber % 10);
  out[7] = '-';
  out[8] = date[4] == ' ' ? '0' : date[4];
  out[9] = date[5];
  out[10] = 0;
  return true;
}

Status ComposeAboutText(String& out, const char* name, const char* whatItDoes) {
  char built[11];
  IsoBuildDate(__DATE__, built);
  Status made = out.Append("\n");
  KeepFirstFailure(made, out.Append(name));
  KeepFirstFailure(made, out.Append(" " PROJECT_VERSION_TEXT));
  if (built[0] != 0) {
    KeepFirstFailure(made, out.Append(" (built "));
    KeepFirstFailure(made, out.Append(built));
    KeepFirstFailure(made, out.Append(")"));
  }
  KeepFirstFailure(made, out.Append("\n\n"));
  KeepFirstFailure(made, out.Append(whatItDoes));
  KeepFirstFailure(made, out.Append("\n"));
  KeepFirstFailure(made, out.Append(kProject));
  return made;
}

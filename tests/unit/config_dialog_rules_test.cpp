// What the configuration dialogs decide without a window: when the other
// running hosts need a restart (options compared as they act), and the about
// text's build date. The dialogs themselves run under Wine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/about_text.h"
#include "gostra_wcx/config_dialog.h"
#include "parvel_wcx/config_dialog.h"

using namespace parvel;
using namespace gostra;

namespace {

// Clears the whole buffer before the copy, so no bytes of the default pattern stay behind the new
// terminator, then compiles the same text into the mode so that text and compiled form agree. The
// pattern must fit kPatternTextSize. ASSERT_TRUE leaves only this function, so after a bad pattern
// the test is marked failed but the calling case still runs on.
void Compile(char (&text)[kPatternTextSize], FileNamingMode& mode, const char* pattern) {
  memset(text, 0, sizeof text);
  strcpy(text, pattern);
  ASSERT_TRUE(CompilePattern(text, mode.compiledPattern)) << pattern;
}

TEST(ConfigDialogRules, ParvelAsksForARestartOnlyWhenListingsWouldChange) {
  using Change = std::function<void(ParvelConfig& stored, ParvelConfig& edited)>;
  struct Case {
    const char* what;
    // Gets both records because some cases depend on what was stored, not only on what was edited.
    Change change;
    bool restart;
  } cases[] = {
      {"nothing", [](ParvelConfig&, ParvelConfig&) {}, false},
      {"plain view", [](ParvelConfig&, ParvelConfig& e) { e.DirStructViewMode = kDirStructPlain; }, true},
      {"directory 0 not entered", [](ParvelConfig&, ParvelConfig& e) { e.AutoEnterDir0 = false; }, true},
      {"directory 0 switch in the plain view",
       [](ParvelConfig& s, ParvelConfig& e) {
         // Both sides get the plain view, so the view itself is no difference. What remains is the
         // directory 0 switch, which has no effect on a plain listing.
         s.DirStructViewMode = e.DirStructViewMode = kDirStructPlain;
         e.AutoEnterDir0 = false;
       },
       false},
      {"deleted files", [](ParvelConfig&, ParvelConfig& e) { e.ShowDeleted = true; }, true},
      {"decimal", [](ParvelConfig&, ParvelConfig& e) { e.FileNamingMode.decimal = 1; }, true},
      {"decimal stored as 5", [](ParvelConfig& s, ParvelConfig& e) {
         // Stored 5 and edited 1 are both nonzero and act alike, so a bytewise comparison of the
         // records would wrongly ask for a restart.
         s.FileNamingMode.decimal = 5;
         e.FileNamingMode.decimal = 1;
       }, false},
      {"gap 2", [](ParvelConfig&, ParvelConfig& e) { e.FileNamingMode.gapMode = 2; }, true},
      {"gap stored as 7, chosen 1", [](ParvelConfig& s, ParvelConfig&) { s.FileNamingMode.gapMode = 7; }, false},
      {"gap stored as 0, chosen 3",
       [](ParvelConfig& s, ParvelConfig& e) {
         // An out-of-range 0 does not act as 3, so choosing 3 is a real change, unlike the stored
         // 7 above, which acts as the chosen 1.
         s.FileNamingMode.gapMode = 0;
         e.FileNamingMode.gapMode = 3;
       },
       true},
      {"another active pattern",
       [](ParvelConfig&, ParvelConfig& e) { Compile(e.ParamsPattern1, e.FileNamingMode, "<len><start><vars><body><flag><attr>"); },
       true},
      {"the inactive pattern's text", [](ParvelConfig&, ParvelConfig& e) { strcpy(e.ParamsPattern2, "x"); }, false},
      {"the other pattern, of the same text",
       [](ParvelConfig&, ParvelConfig& e) {
         // The whole buffer is copied, so the active number moves from 1 to 2 while the active
         // text stays the same. The text decides, not the number.
         memcpy(e.ParamsPattern2, e.ParamsPattern1, kPatternTextSize);
         e.ParamsPatternN = 2;
       },
       false},
      {"new-image choices", [](ParvelConfig&, ParvelConfig& e) { e.NewImageFormat = 4; }, false},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case keep one case's change from reaching the next.
    ParvelConfig stored = ParvelDefaults(), edited = ParvelDefaults();
    c.change(stored, edited);
    // Mind the order: RestartNeeded takes the edited record first, while Change takes the stored
    // one first.
    EXPECT_EQ(RestartNeeded(edited, stored), c.restart) << c.what;
  }
}

// The cases follow which options act in which form: numbering and hobeta extraction count only
// while the Parvel form is off. Detection alone never asks for a restart here, and separators are
// compared as strings, so a byte changed behind the terminator is no difference.
TEST(ConfigDialogRules, GostraAsksForARestartOnlyWhenNamesWouldChange) {
  using Change = std::function<void(GostraConfig& stored, GostraConfig& edited)>;
  struct Case {
    const char* what;
    Change change;
    bool restart;
  } cases[] = {
      {"nothing", [](GostraConfig&, GostraConfig&) {}, false},
      {"Parvel compatible", [](GostraConfig&, GostraConfig& e) { e.parvelCompatible = true; }, true},
      {"numbering", [](GostraConfig&, GostraConfig& e) { e.numbering = kNumberingHex; }, true},
      {"numbering in the Parvel form",
       [](GostraConfig& s, GostraConfig& e) {
         // Set on both sides, so the form is equal and only the numbering differs, which the
         // Parvel form does not use.
         s.parvelCompatible = e.parvelCompatible = true;
         e.numbering = kNumberingNone;
       },
       false},
      {"separator", [](GostraConfig&, GostraConfig& e) { strcpy(e.separator, "~"); }, true},
      {"bytes after the separator's end", [](GostraConfig& s, GostraConfig&) { s.separator[6] = 'J'; }, false},
      {"smart length", [](GostraConfig&, GostraConfig& e) { e.smartLength = false; }, true},
      {"hobeta detection", [](GostraConfig&, GostraConfig& e) { e.detectHobeta = false; }, false},
      {"hobeta extraction", [](GostraConfig&, GostraConfig& e) { e.extractHobeta = true; }, true},
      {"hobeta extraction in the Parvel form",
       [](GostraConfig& s, GostraConfig& e) {
         // As with numbering, the form must match on both sides, or its own change would ask for
         // the restart.
         s.parvelCompatible = e.parvelCompatible = true;
         e.extractHobeta = true;
       },
       false},
      {"decimal", [](GostraConfig&, GostraConfig& e) { e.namingMode.decimal = 1; }, true},
      {"gap stored as 7, chosen 1", [](GostraConfig& s, GostraConfig&) { s.namingMode.gapMode = 7; }, false},
      {"gap 3", [](GostraConfig&, GostraConfig& e) { e.namingMode.gapMode = 3; }, true},
      {"another active pattern",
       [](GostraConfig&, GostraConfig& e) { Compile(e.pattern1, e.namingMode, "<len><start><vars><body><flag><attr>"); },
       true},
  };
  for (const Case& c : cases) {
    GostraConfig stored = GostraDefaults(), edited = GostraDefaults();
    c.change(stored, edited);
    EXPECT_EQ(RestartNeeded(edited, stored), c.restart) << c.what;
  }
}

TEST(AboutText, TheBuildDateInTheIsoForm) {
  struct Case {
    // The form of __DATE__: a three-letter month, a day padded with a space to two places, a
    // four-digit year. So "Jan  1 1999" is read, while "Jun 14  2025" with its extra space is
    // refused.
    const char* compiler;
    const char* iso;  // empty: not the compiler's form
  } cases[] = {
      {"Jun 14 2025", "2025-06-14"}, {"Jan  1 1999", "1999-01-01"}, {"Dec 31 2030", "2030-12-31"},
      {"Jux 14 2025", ""},           {"Jun 14 25", ""},             {"Jun 14  2025", ""},
      {"", ""},                      {"jun 14 2025", ""},           {"Jun x4 2025", ""},
  };
  for (const Case& c : cases) {
    // Eleven bytes hold the ten characters of "2025-06-14" and the terminator. The filler shows
    // that a refused date also writes the buffer, leaving an empty string.
    char out[11] = "garbage!!";
    EXPECT_EQ(IsoBuildDate(c.compiler, out), c.iso[0] != 0) << c.compiler;
    EXPECT_STREQ(out, c.iso) << c.compiler;
  }
}

}  // namespace

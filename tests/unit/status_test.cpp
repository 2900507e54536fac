// Status values, their host codes, the fatal-error text and the unique numbers.
#include <gtest/gtest.h>

#include <string>

#include "common/fatal.h"
#include "common/status.h"
#include "common/unique.h"

namespace {

// The order of the checks decides: a status that has not failed gives 0 whatever else it holds,
// then a host code wins, then OS error 8 with its flag gives 11, and any other failure gives 1.
TEST(Status, ToHostCodeMapping) {
  struct Case {
    Status status;
    int code;
  } cases[] = {
      {Status::Success(), 0},
      {Status{StatusShow | StatusOsError, 13, 8, "ignored"}, 0},  // not failed
      {Status::Code(E_BAD_ARCHIVE), 13},
      {Status::OutOfMemory(), 11},
      {Status{StatusFailed | StatusOsError | StatusShow, E_EWRITE, 8, nullptr}, 19},  // code wins
      {Status{StatusFailed, 0, 8, nullptr}, 1},  // error 8 without the OS-error bit
      {Status::OsError(5, "Error saving settings."), 1},
      {Status::Message("Archive path too long"), 1},
      {Status::Plain(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHostCode(c.status), c.code);
}

TEST(Status, SharedValuesHaveTheirFlags) {
  // The flags add up: failed is 1, OS error 2 and show 4, so 7 has all three. A wide message adds
  // 8 to the 5 of a plain one.
  EXPECT_EQ(Status::OutOfMemory().flags, 7);
  EXPECT_EQ(Status::OutOfMemory().osError, 8u);
  EXPECT_EQ(Status::Message("x").flags, 5);
  EXPECT_EQ(Status::Code(17).flags, 1);
  EXPECT_EQ(Status::WideMessage(u"x").flags, 13);
  Status first = Status::Success();
  KeepFirstFailure(first, Status::Success());
  // Success leaves the slot open, 17 takes it, and the later 19 must not replace it.
  KeepFirstFailure(first, Status::Code(17));
  KeepFirstFailure(first, Status::Code(19));
  EXPECT_EQ(first.hostCode, 17);
}

// The reason is kept apart from the message, so adding one neither makes a failure visible nor
// changes its host code.
TEST(Status, AReasonNamesTheCheckAndChangesNothingElse) {
  Status refused = Status::Refused(E_BAD_ARCHIVE, "FAT part outside the image");
  EXPECT_EQ(refused.flags, StatusFailed) << "nothing shown";
  EXPECT_EQ(refused.message, nullptr);
  EXPECT_EQ(ToHostCode(refused), E_BAD_ARCHIVE);
  EXPECT_STREQ(refused.reason, "FAT part outside the image");

  Status shown = Status::Message("Unusable template (template is corrupt)").Because("template cut short");
  EXPECT_EQ(shown.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(shown.text(), "Unusable template (template is corrupt)");
  EXPECT_STREQ(shown.reason, "template cut short");
  EXPECT_EQ(ToHostCode(shown), 1);
  EXPECT_EQ(Status::Code(E_BAD_ARCHIVE).reason, nullptr);
}

// Copies the composed text out of the fixed-size buffer before that goes out of scope.
std::string Fatal(const char* text) {
  char box[kFatalTextSize];
  ComposeFatalText(text, box);
  return box;
}

// A leading "Internal error" in the caller's text is dropped, in either case and with or without
// colon and space, so the heading does not appear twice. Null gives no heading at all, and long
// texts are cut to 400 characters.
TEST(FatalText, FirstLinesThenTheInternalErrorLine) {
  const std::string first = "Unrecoverable error occured.\nPlease report to the author!\n";
  EXPECT_EQ(Fatal(nullptr), first);
  EXPECT_EQ(Fatal("Index out of list"), first + "\nInternal error:\nIndex out of list");
  EXPECT_EQ(Fatal("Internal error GN39"), first + "\nInternal error:\nGN39");
  EXPECT_EQ(Fatal("internal error: GN39"), first + "\nInternal error:\nGN39");
  EXPECT_EQ(Fatal("Internal error:GN39"), first + "\nInternal error:\nGN39");
  std::string thousand(1000, 'x');
  EXPECT_EQ(Fatal(thousand.c_str()), first + "\nInternal error:\n" + std::string(400, 'x'));
}

TEST(FatalDeath, EndsWithTheComposedText) {
  // gtest runs the statement in a child process and matches what it wrote to stderr, so the test
  // program itself survives.
  EXPECT_DEATH(FatalError("Internal error: CFG400"), "Please report to the author!\n\nInternal error:\nCFG400");
}

TEST(Unique, StirIsTheReflectedCrc32Step) {
  uint8_t zero = 0;
  EXPECT_EQ(StirState(0xFFFFFFFFu, &zero, 1), 0x2DFD1072u);
  UniqueSource source;
  // Equal to the result above only if a new source starts from the state 0xFFFFFFFF.
  EXPECT_EQ(source.Stir(&zero, 1), 0x2DFD1072u);
  // CRC-32 of "123456789" is 0xCBF43926: the state before the final inversion.
  EXPECT_EQ(StirState(0xFFFFFFFFu, "123456789", 9), ~0xCBF43926u);
}

// The calls follow so closely that the clock may not have moved between them, so a difference
// cannot rest on the time alone.
TEST(Unique, StirWithTimeNeverRepeatsTheState) {
  UniqueSource source;
  uint32_t a = source.StirWithTime();
  uint32_t b = source.StirWithTime();
  EXPECT_NE(a, b);
}

}  // namespace

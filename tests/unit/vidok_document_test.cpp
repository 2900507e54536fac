// A file as the viewer takes it: read once, recognised, turned into the
// listing's text (with the line ends asked for) or the screen's colours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/vidok_fixture.h"
#include "vidok_wlx/document.h"
#include "vidok_wlx/recognise.h"

namespace {

using vidok_fixture::Bytes;
using vidok_fixture::Cat;
using vidok_fixture::Int;
using vidok_fixture::Line;
using vidok_fixture::Text;

// 10 PRINT "HI": 20 GO TO 10
Bytes Program() {
  return Cat({Line(10, Cat({{0xF5}, Text("\"HI\"")})), Line(20, Cat({{0xEC}, Int(10)}))});
}

Bytes Screen() {
  Bytes screen(6912);
  // The k >> 8 term makes the 256-byte stretches differ: k * 7 alone would repeat after 256 bytes,
  // but byte 0 is 0 and byte 256 is 1.
  for (size_t k = 0; k < screen.size(); ++k) screen[k] = uint8_t(k * 7 + (k >> 8));
  return screen;
}

std::string TextOf(const vidok::Document& document) {
  return std::string(document.Text(), document.TextLength());
}

// Calls the recogniser and the listing writer directly, so a comparison with it checks what
// Document does around them, not the wording of the listing.
std::string Expected(const Bytes& program, const char* name) {
  vidok::Recognition what = vidok::Recognise(name, strlen(name), program.data(), program.size(), 0);
  String listing;
  EXPECT_TRUE(vidok::AppendProgramListing(listing, what, program.data(), program.size()).ok());
  return vidok_fixture::Str(listing);
}

std::string Scratch(const std::string& name) {
  std::string folder = testing::TempDir() + "vidok_document";
  // The result is ignored because the folder is usually there from an earlier call; a real failure
  // shows when WriteFile cannot open its file.
  mkdir(folder.c_str(), 0700);
  return folder + "/" + name;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this function, so the calling test runs on without the file.
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  fclose(file);
}

TEST(VidokDocument, ProgramListingWithTheLineEndsAsked) {
  Bytes program = Program();
  std::string lf = Expected(program, "prog");
  // Fixes one line of the listing by hand, since both sides of the later comparisons come from the
  // same listing code.
  ASSERT_NE(lf.find("  10 PRINT \"HI\"\n"), std::string::npos) << lf;

  vidok::Document document;
  ASSERT_TRUE(document.LoadBytes("prog", 4, program.data(), program.size(), 0, vidok::LineEnds::Lf).ok());
  EXPECT_EQ(document.Kind(), vidok::FileKind::Program);
  EXPECT_EQ(TextOf(document), lf);
  EXPECT_EQ(document.Text()[document.TextLength()], 0);

  // Loading again into the same document must replace the first text, not add to it.
  ASSERT_TRUE(document.LoadBytes("prog", 4, program.data(), program.size(), 0, vidok::LineEnds::CrLf).ok());
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(TextOf(document), crlf);
  EXPECT_EQ(document.Indices(), nullptr);
}

TEST(VidokDocument, ScreenAsColourIndices) {
  Bytes screen = Screen();
  std::vector<uint8_t> expected(vidok::kPixelCount);
  ASSERT_TRUE(vidok::DecodeScreen(screen.data(), screen.size(), expected.data()));
  vidok::Document document;
  ASSERT_TRUE(document.LoadBytes("LOGO.scr", 8, screen.data(), screen.size(), 0, vidok::LineEnds::Lf).ok());
  EXPECT_EQ(document.Kind(), vidok::FileKind::Screen);
  ASSERT_NE(document.Indices(), nullptr);
  EXPECT_EQ(0, memcmp(document.Indices(), expected.data(), expected.size()));
  EXPECT_EQ(document.TextLength(), 0u);
}

TEST(VidokDocument, DeclinesWhatIsNoneOfOurs) {
  Bytes text = Text("Just some text.\n");
  // 6000 bytes fall short of the 6912 of a screen, so the .scr name alone must not be enough.
  Bytes shortScreen(6000, 0x55);
  Bytes program = Program();
  Bytes cutProgram(program.begin(), program.end() - 3);
  struct Case {
    const char* name;
    const Bytes* bytes;
  } cases[] = {{"notes.txt", &text}, {"LOGO.scr", &shortScreen}, {"prog", &cutProgram}, {"empty", nullptr}};
  for (const Case& c : cases) {
    vidok::Document document;
    Bytes none;
    const Bytes& bytes = c.bytes != nullptr ? *c.bytes : none;
    Status loaded = document.LoadBytes(c.name, strlen(c.name), bytes.data(), bytes.size(), 0, vidok::LineEnds::Lf);
    EXPECT_EQ(loaded.hostCode, E_UNKNOWN_FORMAT) << c.name;
    EXPECT_NE(loaded.reason, nullptr) << c.name;
    EXPECT_EQ(document.Kind(), vidok::FileKind::None) << c.name;
    EXPECT_EQ(document.Text(), nullptr) << c.name;
  }
}

TEST(VidokDocument, ReadsFilesUpToTheLargestShown) {
  Bytes screen = Screen();
  Bytes longest = screen;
  // The screen is followed by zeros up to the limit of 66560 bytes and must still be taken as a
  // screen; one byte more is refused.
  longest.resize(vidok::kLargestViewedFile, 0);
  Bytes tooLong = longest;
  tooLong.push_back(0);
  WriteFile(Scratch("longest.scr"), longest);
  WriteFile(Scratch("toolong.scr"), tooLong);
  WriteFile(Scratch("prog"), Program());

  vidok::Document document;
  ASSERT_TRUE(document.Load(Scratch("longest.scr").c_str(), vidok::LineEnds::Lf).ok());
  EXPECT_EQ(document.Kind(), vidok::FileKind::Screen);
  // The document still holds the screen from the load before, so this also checks that a refused
  // load clears it.
  Status refused = document.Load(Scratch("toolong.scr").c_str(), vidok::LineEnds::Lf);
  EXPECT_EQ(refused.hostCode, E_UNKNOWN_FORMAT);
  EXPECT_EQ(document.Kind(), vidok::FileKind::None);
  EXPECT_EQ(document.Load(Scratch("missing.scr").c_str(), vidok::LineEnds::Lf).hostCode, E_EOPEN);
  EXPECT_TRUE(document.Load(testing::TempDir().c_str(), vidok::LineEnds::Lf).failed());  // a folder
  ASSERT_TRUE(document.Load(Scratch("prog").c_str(), vidok::LineEnds::Lf).ok());
  EXPECT_EQ(TextOf(document), Expected(Program(), "prog"));

  // The UTF-16 form names the file by its UTF-8 name.
  WriteFile(Scratch("obr\xc3\xa1zek.scr"), screen);
  std::u16string wide;
  // Widens byte by byte, which is right only while the path is ASCII; the accented letter, two
  // bytes in UTF-8 but one UTF-16 unit, is therefore added separately.
  for (char c : Scratch("obr")) wide += char16_t(static_cast<unsigned char>(c));
  wide += u"\u00e1zek.scr";
  ASSERT_TRUE(document.Load(wide.c_str(), vidok::LineEnds::Lf).ok());
  EXPECT_EQ(document.Kind(), vidok::FileKind::Screen);
}

TEST(VidokDocument, SwapHandsTheContentsOver) {
  Bytes program = Program(), screen = Screen();
  vidok::Document shown, next;
  ASSERT_TRUE(shown.LoadBytes("prog", 4, program.data(), program.size(), 0, vidok::LineEnds::Lf).ok());
  ASSERT_TRUE(next.LoadBytes("a.scr", 5, screen.data(), screen.size(), 0, vidok::LineEnds::Lf).ok());
  shown.Swap(next);
  EXPECT_EQ(shown.Kind(), vidok::FileKind::Screen);
  EXPECT_EQ(next.Kind(), vidok::FileKind::Program);
  // The text must have moved along with the kind, still readable in the document that took it
  // over.
  EXPECT_EQ(TextOf(next), Expected(program, "prog"));
}

}  // namespace

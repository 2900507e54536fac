// Names of tape entries in both forms, the checks made when an image is opened,
// and file names read back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/naming.h"
#include "gostra_wcx/tape_naming.h"
#include "tests/fixtures/tap_builder.h"

using namespace gostra;

namespace {

using fixtures::Bytes;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;

struct Listed {
  Bytes image;
  TapeModel model;
  // The names are filled in when both steps succeed; after a refusal they are empty, and these two
  // tell which step refused.
  Status parsed, checked;
  std::vector<std::string> names;  // listed names, with suffix
};

GostraConfig Config(uint32_t numbering = kNumberingDecimal, bool hobeta = false, bool parvel = false) {
  GostraConfig config = GostraDefaults();
  config.numbering = numbering;
  config.extractHobeta = hobeta;
  config.parvelCompatible = parvel;
  return config;
}

// Opens and lists an image in the order the calls need: parse, check the names, then name each
// entry. checkNames also counts the duplicates that entryName turns into suffixes, so it has to
// come before the naming.
std::unique_ptr<Listed> List(const Bytes& image, const GostraConfig& config) {
  auto listed = std::make_unique<Listed>();
  listed->image = image;
  listed->model.config = config;
  listed->model.dosTime = 0x58A36C2Du;
  listed->parsed = parseImage(listed->model, listed->image.data(), listed->image.size());
  if (listed->parsed.failed()) return listed;
  listed->checked = checkNames(listed->model);
  if (listed->checked.failed()) return listed;
  String name;
  for (uint32_t i = 0; i < listed->model.entries.Count(); ++i) {
    Status named = entryName(listed->model, *listed->model.entries.At(i), true, name);
    EXPECT_TRUE(named.ok()) << i;
    listed->names.emplace_back(name.Data(), name.Length());
  }
  return listed;
}

// A header block whose 10 name bytes are given exactly.
Bytes HeaderNamed(uint8_t type, const Bytes& name10, uint16_t length = 0) {
  // The type, ten name bytes and six parameter bytes make 17; flag and checksum bring the block to
  // the 19 that the parser takes for a header. With a name of another length it would become a
  // data block.
  Bytes payload = {type};
  payload.insert(payload.end(), name10.begin(), name10.end());
  payload.insert(payload.end(), {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0x80, 0, 0x80});
  return TapBlock(0x00, payload);
}

Bytes Name10(const std::string& text) {
  Bytes name(10, ' ');
  for (size_t i = 0; i < text.size() && i < 10; ++i) name[i] = static_cast<uint8_t>(text[i]);
  return name;
}

TEST(TapeNames, TheExamplesOfTheDefaultConfiguration) {
  Bytes game = Join({TapHeader(0, "GAME", 10, 0, 10), TapData(Pattern(10, 1))});
  Bytes image = game;
  // Twelve headerless blocks follow the program, which makes the data numbers two digits wide.
  for (int i = 0; i < 12; ++i) image = Join({image, TapData(Pattern(3, static_cast<uint8_t>(i)))});
  auto plain = List(image, Config());
  ASSERT_TRUE(plain->checked.ok());
  ASSERT_EQ(plain->names.size(), 13u);
  EXPECT_EQ(plain->names[0], "000!   GAME.B");
  // The prefix counts all entries from 0 and the data number counts headerless blocks from 1. They
  // agree here because exactly one entry with a header comes first.
  EXPECT_EQ(plain->names[2], "002!   data02");
  EXPECT_EQ(plain->names[12], "012!   data12");

  auto hobeta = List(image, Config(kNumberingDecimal, true));
  EXPECT_EQ(hobeta->names[0], "000!   GAME.$B");
  EXPECT_EQ(hobeta->names[2], "002!   data02.$C");

  auto hex = List(image, Config(kNumberingHex));
  // The prefix is the index in two hex digits, 12 as 0C, while the data number stays decimal.
  EXPECT_EQ(hex->names[12], "0C!   data12");
  auto none = List(image, Config(kNumberingNone));
  EXPECT_EQ(none->names[0], "GAME.B");
}

// A byte that cannot stand in a file name becomes # and two upper-case hex digits, and # itself is
// written #23, so that a name can be read back without doubt. Trailing spaces go and inner ones
// stay. Types 0 and 3 get the letters B and C, a type such as Q stands for itself, and types like
// 1 or 0xC1 are escaped.
TEST(TapeNames, EscapesTypesAndBlankNames) {
  struct Case {
    Bytes header;
    bool hobeta;
    const char* name;
  } cases[] = {
      {HeaderNamed(3, Name10("A#B")), false, "A#23B.C"},
      {HeaderNamed(3, {'x', 0xE9, '/', 0x05, ' ', 'y', ' ', ' ', ' ', ' '}), false, "x#E9#2F#05 y.C"},
      {HeaderNamed(3, {'a', '"', '<', '>', '|', '\\', '?', '*', ':', 0x7F}), false, "a#22#3C#3E#7C#5C#3F#2A#3A#7F"
                                                                                       ".C"},
      {HeaderNamed(1, Name10("n")), false, "n.#01"},
      {HeaderNamed(2, Name10("t$")), false, "t$.#02"},
      {HeaderNamed(0, Name10("")), false, ".B"},
      {HeaderNamed(3, Name10("")), true, ".$C"},
      {HeaderNamed(' ', Name10("SP")), false, "SP.#20"},
      {HeaderNamed('.', Name10("DOT")), false, "DOT.#2E"},
      {HeaderNamed('#', Name10("H")), false, "H.#23"},
      {HeaderNamed('Q', Name10("Q")), false, "Q.Q"},
      {HeaderNamed(0xC1, Name10("HI")), false, "HI.#C1"},
      // A hobeta name keeps the first 8 of the bytes left after trailing spaces.
      {HeaderNamed(3, Name10("ABC     XY")), true, "ABC     .$C"},
      {HeaderNamed(3, Name10("ABCDEFGHIJ")), true, "ABCDEFGH.$C"},
      {HeaderNamed(3, Name10("ABC     XY")), false, "ABC     XY.C"},
  };
  for (const auto& c : cases) {
    auto listed = List(c.header, Config(kNumberingNone, c.hobeta));
    ASSERT_EQ(listed->names.size(), 1u) << c.name;
    EXPECT_EQ(listed->names[0], c.name);
  }
  // The separator is escaped like a name.
  GostraConfig config = Config(kNumberingDecimal);
  strcpy(config.separator, "<#>");
  EXPECT_EQ(List(TapHeader(3, "X", 0, 0, 0), config)->names[0], "000#3C#23#3EX.C");
  strcpy(config.separator, "");
  EXPECT_EQ(List(TapHeader(3, "X", 0, 0, 0), config)->names[0], "000X.C");
}

// The letters of the device name are escaped and its digit is not: Com1 becomes #43#6F#6D1. The
// result is no longer a device name, yet reading it back gives the same tape name. A number prefix
// has the same effect, so a name that has one is left as it is, as with 000!   CON.C.
TEST(TapeNames, DeviceNamesWithoutAPrefixAreEscaped) {
  struct Case {
    const char* tapeName;
    uint32_t numbering;
    bool hobeta;
    const char* listed;
  } cases[] = {
      {"CON", kNumberingNone, false, "#43#4F#4E.C"},
      {"nul", kNumberingNone, false, "#6E#75#6C.C"},
      {"Com1", kNumberingNone, false, "#43#6F#6D1.C"},
      {"CON     XY", kNumberingNone, true, "#43#4F#4E     .$C"},
      {"CONSOLE", kNumberingNone, false, "CONSOLE.C"},
      {"CON", kNumberingDecimal, false, "000!   CON.C"},
      // Windows takes the part before the first dot, spaces dropped, for the device.
      {"NUL.BAK", kNumberingNone, false, "#4E#55#4C.BAK.C"},
      {"com1 .x", kNumberingNone, false, "#63#6F#6D1 .x.C"},
      {"LPT9.", kNumberingNone, false, "#4C#50#549..C"},
      {"AUX.BAKXY", kNumberingNone, true, "#41#55#58.BAKX.$C"},
      {"NUL.BAK", kNumberingHex, false, "00!   NUL.BAK.C"},
      {"NULL.BAK", kNumberingNone, false, "NULL.BAK.C"},
      {"X.NUL", kNumberingNone, false, "X.NUL.C"},
  };
  for (const auto& c : cases) {
    auto listed = List(HeaderNamed(3, Name10(c.tapeName)), Config(c.numbering, c.hobeta));
    EXPECT_EQ(listed->names.at(0), c.listed) << c.tapeName;
    TrdosName back = parseTrdosName(c.listed, strlen(c.listed), listed->model.config);
    std::string name(c.tapeName);
    // The hobeta form carries 8 name bytes, so the last two are lost before the name is padded to
    // 10: AUX.BAKXY comes back as AUX.BAKX and two spaces.
    if (c.hobeta) name.resize(8);
    name.resize(10, ' ');
    EXPECT_EQ(std::string(back.name, back.name + 10), name) << c.listed;
  }
}

TEST(TapeNames, ParvelFormAndHeaderlessNumbers) {
  Bytes image = Join({TapHeader(3, "GAME", 300, 100, 200), TapData(Pattern(300, 2))});
  for (int i = 0; i < 10; ++i) image = Join({image, TapData({1})});
  // Numbering and hobeta are both on, and neither shows in the names below: the Parvel form
  // overrides them.
  auto listed = List(image, Config(kNumberingDecimal, true, true));
  ASSERT_TRUE(listed->checked.ok());
  ASSERT_EQ(listed->names.size(), 11u);
  String expected;
  ASSERT_TRUE(AppendFileHostName(expected, listed->model.entries.At(0)->bsdosEntry,
                                 GostraDefaults().namingMode).ok());
  EXPECT_EQ(listed->names[0], std::string(expected.Data(), expected.Length()));
  // The first three hex numbers are the header's 300, 100 and 200: 012C, 0064 and 00C8.
  EXPECT_EQ(listed->names[0], "GAME.3" + std::string(31, ' ') + "012C 0064 00C8 0000 FF 00");
  EXPECT_EQ(listed->names[1], "headerless01");
  EXPECT_EQ(listed->names[10], "headerless10");
}

TEST(TapeNames, DuplicatesFoldOnlyAToZ) {
  Bytes image = Join({TapHeader(3, "ABC", 1, 0, 0), TapHeader(3, "abc", 1, 0, 0), TapHeader(3, "Abc", 1, 0, 0),
                      HeaderNamed(3, {0xC1, 'x', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}),
                      HeaderNamed(3, {0xE1, 'x', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}),
                      HeaderNamed(3, {0xC1, 'X', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}),
                      TapHeader(0, "ABC", 1, 0, 0)});
  auto none = List(image, Config(kNumberingNone));
  // A to Z are folded, so ABC, abc and Abc are one name. #C1x and #E1x stay different, but #C1x
  // and #C1X meet. The type counts too: ABC.B is not a repeat of ABC.C.
  std::vector<std::string> expected = {"ABC.C", "abc.C[2]", "Abc.C[3]", "#C1x.C", "#E1x.C", "#C1X.C[2]", "ABC.B"};
  EXPECT_EQ(none->names, expected);
  // Without the suffix the plain name is the same for all three.
  String plain;
  ASSERT_TRUE(entryName(none->model, *none->model.entries.At(2), false, plain).ok());
  EXPECT_EQ(std::string(plain.Data(), plain.Length()), "Abc.C");

  // The prefixes already keep the names apart, so no duplicates are counted.
  auto numbered = List(image, Config(kNumberingDecimal));
  EXPECT_EQ(numbered->names[1], "001!   abc.C");
  for (uint32_t i = 0; i < numbered->model.entries.Count(); ++i)
    EXPECT_EQ(numbered->model.entries.At(i)->duplicateCount, 0u);

  // In the Parvel form the two headerless names never meet a header's name.
  auto parvel = List(Join({TapData({1}), TapData({2}), TapHeader(3, "A", 1, 0, 0), TapHeader(3, "a", 1, 0, 0)}),
                     Config(kNumberingNone, false, true));
  EXPECT_EQ(parvel->names[1], "headerless2");
  EXPECT_EQ(parvel->names[3].substr(0, 4), "a.3 ");
  // The two headers hold the same numbers and their names differ in case alone, so the second one
  // gets a suffix.
  EXPECT_EQ(parvel->names[3].substr(parvel->names[3].size() - 3), "[2]");
}

// The counts as the quadratic description gives them: each name against every
// earlier one, A-Z folded.
std::vector<uint32_t> QuadraticCounts(const std::vector<std::string>& names) {
  // tolower would follow the locale and could fold bytes above 127; this touches A to Z and
  // nothing else.
  auto fold = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  std::vector<uint32_t> counts;
  for (size_t i = 0; i < names.size(); ++i) {
    uint32_t n = 0;
    // The comparison adds 0 or 1, so the names A, a, b, A give 0, 1, 0, 2.
    for (size_t j = 0; j < i; ++j) n += fold(names[i]) == fold(names[j]);
    counts.push_back(n);
  }
  return counts;
}

TEST(TapeNames, TheLinearCountAgreesWithComparingEveryEarlierName) {
  std::mt19937 random(7);
  // 0xC1 and 0xE1 are 0x20 apart, just as A and a are, and [ comes right after Z, so these probe a
  // fold that reaches too far. Spaces at a name's end are dropped and # is escaped, which must not
  // upset the count.
  const uint8_t alphabet[] = {'a', 'A', 'b', 'B', 0xC1, 0xE1, '[', ' ', '#'};
  for (int round = 0; round < 20; ++round) {
    Bytes image;
    size_t count = 50 + random() % 200;
    for (size_t i = 0; i < count; ++i) {
      Bytes name(10, ' ');
      size_t length = 1 + random() % 3;
      for (size_t k = 0; k < length; ++k) name[k] = alphabet[random() % sizeof alphabet];
      image = Join({image, random() % 8 == 0 ? TapData({1}) : HeaderNamed(random() % 4 == 0 ? 0 : 3, name)});
    }
    // Every second round uses the hobeta form and every third the Parvel form, so six rounds cover
    // each combination.
    auto listed = List(image, Config(kNumberingNone, round % 2 == 1, round % 3 == 2));
    ASSERT_TRUE(listed->checked.ok());
    std::vector<std::string> plain;
    String name;
    for (uint32_t i = 0; i < listed->model.entries.Count(); ++i) {
      // The name is asked for without its suffix, because a suffixed name would no longer equal
      // the one it repeats.
      ASSERT_TRUE(entryName(listed->model, *listed->model.entries.At(i), false, name).ok());
      plain.emplace_back(name.Data(), name.Length());
    }
    std::vector<uint32_t> counts = QuadraticCounts(plain);
    for (uint32_t i = 0; i < listed->model.entries.Count(); ++i)
      ASSERT_EQ(listed->model.entries.At(i)->duplicateCount, counts[i]) << round << " " << plain[i];
  }
}

// Comparing each name with every earlier one would take almost 5 billion comparisons here, 100000
// times 99999 halved, so the count has to work some other way. 100000 is also the most entries the
// parser accepts.
TEST(TapeNames, AHundredThousandEqualNamesAreCounted) {
  Bytes one = TapHeader(3, "SAME", 0, 0, 0);
  Bytes image;
  image.reserve(one.size() * 100000);
  for (int i = 0; i < 100000; ++i) image.insert(image.end(), one.begin(), one.end());
  auto listed = List(image, Config(kNumberingNone));
  ASSERT_TRUE(listed->checked.ok());
  EXPECT_EQ(listed->names.front(), "SAME.C");
  EXPECT_EQ(listed->names.back(), "SAME.C[100000]");
}

TEST(TapeNames, NumberedImagesHoldAtMost256Entries) {
  Bytes one = TapData({1});
  Bytes image;
  for (int i = 0; i < 256; ++i) image = Join({image, one});
  auto hex = List(image, Config(kNumberingHex));
  ASSERT_TRUE(hex->checked.ok());
  // 256 entries have the indexes 0 to 255, and 255 is the last that fits in two hex digits.
  EXPECT_EQ(hex->names.back(), "FF!   data256");
  auto decimal = List(image, Config(kNumberingDecimal));
  EXPECT_EQ(decimal->names.back(), "255!   data256");

  image = Join({image, one});
  for (uint32_t numbering : {kNumberingHex, kNumberingDecimal}) {
    auto refused = List(image, Config(numbering));
    EXPECT_EQ(refused->checked.flags, StatusFailed | StatusShow);
    EXPECT_STREQ(refused->checked.text(),
                 "This tape image contains more than 255 files.\nSuch images are supported only if numbering mode "
                 "is off.\nYou have to switch file numbering mode off in Gostra settings\nto work with this image. "
                 "Sorry :(");
  }
  // With no prefix to write, the limit of 256 does not apply; the Parvel form is free of it even
  // when numbering is set.
  EXPECT_TRUE(List(image, Config(kNumberingNone))->checked.ok());
  EXPECT_TRUE(List(image, Config(kNumberingHex, false, true))->checked.ok());

  // Naming an entry beyond the prefixes, which checkNames keeps from happening.
  auto unnumbered = List(image, Config(kNumberingNone));
  // Numbering is switched on after checkNames has passed, so entryName meets an index that hex
  // prefixes do not reach: 256 would need three digits.
  unnumbered->model.config.numbering = kNumberingHex;
  String name;
  Status failed = entryName(unnumbered->model, *unnumbered->model.entries.At(256), true, name);
  EXPECT_STREQ(failed.text(), "Internal error GN39");
}

TEST(TapeNames, NamesLongerThan259CharactersAreRefused) {
  // No pattern text makes a name that long (the texts are too short), so the
  // compiled pattern is set directly: 193 spaces (a gap of 194) and the six
  // numbers in decimal. Ten escaped bytes and ".200" make 254 characters.
  GostraConfig config = Config(kNumberingNone, false, true);
  config.namingMode.decimal = 1;
  memset(config.namingMode.compiledPattern, 0, kCompiledPatternSize);
  memset(config.namingMode.compiledPattern, ' ', 193);
  memcpy(config.namingMode.compiledPattern + 193, "\1\2\3\4\5\6", 6);
  Bytes one = HeaderNamed(200, Bytes(10, 0xFF));
  Bytes image;
  for (int i = 0; i < 1000; ++i) image.insert(image.end(), one.begin(), one.end());
  // List is of no use here, as it expects every name to be formed and the thousandth must fail.
  TapeModel model;
  model.config = config;
  ASSERT_TRUE(parseImage(model, image.data(), image.size()).ok());
  ASSERT_TRUE(checkNames(model).ok());

  String name;
  ASSERT_TRUE(entryName(model, *model.entries.At(0), true, name).ok());
  EXPECT_EQ(name.Length(), 254u);
  ASSERT_TRUE(entryName(model, *model.entries.At(99), true, name).ok());
  // From 248 on come the last six characters of the plain name, then [100], which makes exactly
  // 259.
  EXPECT_EQ(std::string(name.Data() + 248, 11), "255000[100]");
  EXPECT_EQ(name.Length(), 259u);
  // 999 equal names come before this one, so its suffix is [1000]: 254 + 6 = 260, one too many.
  Status failed = entryName(model, *model.entries.At(999), true, name);
  EXPECT_EQ(failed.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(failed.text(), "Filename too long");
  EXPECT_EQ(model.entries.At(999)->duplicateCount, 999u);  // counted on the plain name
  EXPECT_TRUE(entryName(model, *model.entries.At(999), false, name).ok());
}

// The result is the length of the prefix, or 0 if there is none. Two hex or three decimal digits
// followed by the whole separator are accepted whatever the numbering setting: FF!   is skipped
// although the default is decimal. Lower-case hex digits and a separator one space short are
// refused.
TEST(TapeNamesBack, NumberPrefixes) {
  GostraConfig config = GostraDefaults();
  struct Case {
    const char* name;
    uint32_t skipped;
  } cases[] = {
      {"000!   GAME.B", 7}, {"FF!   GAME.B", 6}, {"1A!   x", 6},   {"999!   x", 7}, {"ff!   x", 0},
      {"0G!   x", 0},       {"00!  x", 0},        {"000!  x", 0},   {"12", 0},       {"000!   ", 7},
      {"00!   ", 6},        {"GAME.B", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(skipNumberPrefix(c.name, strlen(c.name), config), c.skipped) << c.name;
  strcpy(config.separator, "");
  // ABC is not three decimal digits, but AB is two hex digits, so two characters are skipped.
  EXPECT_EQ(skipNumberPrefix("ABC.C", 5, config), 2u);  // an empty separator always matches
  EXPECT_EQ(skipNumberPrefix("1", 1, config), 0u);
  // Where both widths fit, the configured numbering's comes first: "000" and
  // "00" both begin "00012.C", and only one of them gives back the name "12".
  EXPECT_EQ(skipNumberPrefix("00012.C", 7, config), 3u);
  config.numbering = kNumberingHex;
  EXPECT_EQ(skipNumberPrefix("00012.C", 7, config), 2u);
  config.numbering = kNumberingNone;
  EXPECT_EQ(skipNumberPrefix("123", 3, config), 2u);
  // A separator that needs escapes is looked for as names carry it.
  config.numbering = kNumberingDecimal;
  for (const char* separator : {":", "#", "<|>", " * "}) {
    strcpy(config.separator, separator);
    Bytes tape = TapHeader(3, "GAME", 1, 0, 0);
    auto listed = List(tape, config);
    const std::string& name = listed->names.at(0);
    // Exactly the name without its prefix must be left over, however long the escaped separator
    // is: a colon alone takes three characters.
    EXPECT_EQ(skipNumberPrefix(name.data(), name.size(), config), name.size() - strlen("GAME.C")) << name;
    TrdosName back = parseTrdosName(name.data(), name.size(), config);
    EXPECT_EQ(std::string(back.name, back.name + 10), "GAME      ") << name;
    // The separator as typed does not stand for its escaped form.
    std::string typed = "000" + std::string(separator) + "GAME.C";
    EXPECT_EQ(skipNumberPrefix(typed.data(), typed.size(), config), 0u) << typed;
  }
}

// The word headerless with 1 to 10 digits is recognised whatever the creation time, with no prefix
// or extension allowed. The word data with digits is recognised with or without a number prefix,
// but just when the creation time is the exact marker: one more and it is an ordinary name.
TEST(TapeNamesBack, HeaderlessNames) {
  GostraConfig config = GostraDefaults();
  const uint64_t marker = trdos::kHeaderlessMarker;
  struct Case {
    const char* name;
    uint64_t creation;
    bool headerless;
  } cases[] = {
      {"headerless7", 0, true},           {"headerless0123456789", 0, true}, {"headerless01234567890", 0, false},
      {"headerless", 0, false},           {"Headerless7", 0, false},         {"headerless7.C", 0, false},
      {"000!   headerless7", 0, false},   {"003!   data02", marker, true},   {"003!   data02", marker + 1, false},
      {"data7", marker, true},            {"data7", 0, false},               {"data", marker, false},
      {"data7.$C", marker, false},        {"DATA7", marker, false},          {"FF!   data1", marker, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isHeaderlessName(c.name, strlen(c.name), c.creation, config), c.headerless) << c.name;
}

// #41 is decoded to A, while #4G and #e9 stay as text and a raw byte above 127 becomes a question
// mark. The extensions B and C alone mean types 0 and 3, and CDE also gives 3; CD and BAS give
// their first letter, and no extension gives C. A suffix such as [2] is dropped, but an empty []
// stays part of the extension.
TEST(TapeNamesBack, TrdosNamesGiveTypeAndName) {
  GostraConfig config = GostraDefaults();
  GostraConfig noHobeta = config;
  noHobeta.detectHobeta = false;
  struct Case {
    const char* file;
    const GostraConfig* config;
    const char* name;  // the 10 bytes
    uint8_t type;
    bool hobeta;
    // The name's length is taken after decoding and before the cut to 10 bytes: #41BC counts 3 and
    // LONGERNAME12 counts 12.
    uint32_t nameLength, extensionLength;
  } cases[] = {
      {"#41BC.C", &config, "ABC       ", 3, false, 3, 1},
      {"#4G.C", &config, "#4G       ", 3, false, 3, 1},
      {"a#41", &config, "aA        ", 0x43, false, 2, 0},
      {"NAME.CDE", &config, "NAME      ", 3, false, 4, 3},
      {"NAME.CD", &config, "NAME      ", 0x43, false, 4, 2},
      {"GAME.B", &config, "GAME      ", 0, false, 4, 1},
      {"GAME.BAS", &config, "GAME      ", 'B', false, 4, 3},
      {"000!   GAME.B", &config, "GAME      ", 0, false, 4, 1},
      {"003!   data02", &config, "data02    ", 0x43, false, 6, 0},
      {"SCREEN.$C", &config, "SCREEN    ", 0x43, true, 6, 2},
      {"SCREEN.$C", &noHobeta, "SCREEN    ", 0x24, false, 6, 2},
      {"n.#01", &config, "n         ", 1, false, 1, 1},
      {"X.#2E", &config, "X         ", '.', false, 1, 1},
      {"GAME.C[2]", &config, "GAME      ", 3, false, 4, 1},
      {"GAME.C[]", &config, "GAME      ", 3, false, 4, 3},
      {"A.B.C", &config, "A.B       ", 3, false, 3, 1},
      {"LONGERNAME12.C", &config, "LONGERNAME", 3, false, 12, 1},
      {"#E9#e9\xE9.c", &config, "\xE9#e9?     ", 'c', false, 5, 1},
      {"NAME.", &config, "NAME      ", 'C', false, 4, 0},
      {".B", &config, "          ", 0, false, 0, 1},
      {"#4", &config, "#4        ", 'C', false, 2, 0},
  };
  for (const auto& c : cases) {
    TrdosName back = parseTrdosName(c.file, strlen(c.file), *c.config);
    EXPECT_EQ(std::string(back.name, back.name + 10), c.name) << c.file;
    EXPECT_EQ(TrdosBlockType(back), c.type) << c.file;
    EXPECT_EQ(back.hobeta, c.hobeta) << c.file;
    EXPECT_EQ(back.nameLength, c.nameLength) << c.file;
    EXPECT_EQ(back.extensionLength, c.extensionLength) << c.file;
  }
}

TEST(TapeNamesBack, ListedTrdosNamesReadBackToTheirHeader) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    Bytes name(10);
    for (uint8_t& b : name) b = random() % 4 == 0 ? ' ' : static_cast<uint8_t>(random());
    uint8_t type = static_cast<uint8_t>(random() % 3 == 0 ? random() % 4 : random());
    // "B" and "C" read back as program and code; "$" as the hobeta marker.
    if (type == 'B' || type == 'C' || type == '$') continue;
    // The hobeta form is left out: it keeps 8 of the 10 name bytes, so a longer name could not
    // come back whole.
    GostraConfig config = Config(random() % 3, false);
    auto listed = List(HeaderNamed(type, name), config);
    ASSERT_EQ(listed->names.size(), 1u);
    const std::string& file = listed->names[0];
    TrdosName back = parseTrdosName(file.data(), file.size(), config);
    Bytes trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // Listing drops trailing spaces and reading back pads with them, so the ten bytes come out as
    // they were.
    trimmed.resize(10, ' ');
    EXPECT_EQ(Bytes(back.name, back.name + 10), trimmed) << file;
    EXPECT_EQ(TrdosBlockType(back), type) << file;
  }
}

}  // namespace

// Packing files into tapes: what each kind of source becomes, the limits of a
// packing call, the file list, and round trips from listing and extraction
// back through packing in every naming form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/naming.h"
#include "gostra_wcx/tape_naming.h"
#include "gostra_wcx/tape_pack.h"
#include "tests/fixtures/tap_builder.h"

using namespace gostra;

namespace {

using fixtures::Bytes;
using fixtures::HobetaFile;
using fixtures::Join;
using fixtures::Pattern;
using fixtures::TapBlock;
using fixtures::TapData;
using fixtures::TapHeader;
using gostra::TapeHeader;

// The creation time that stands for a block without a header: Extract hands it out for headerless
// entries, and a source carrying it is packed without a header.
constexpr uint64_t kMarker = trdos::kHeaderlessMarker;
// Puts two 16-bit values into one creation time, low half first. For a program they are the whole
// length and the length without variables, as in Stamp(300, 250); for code they are start and
// length, as in Stamp(16384, 6912).
uint64_t Stamp(uint32_t low, uint32_t high) { return trdos::encodeStamp(low | high << 16); }

// What a source became, in the terms of the tape: its header (empty when none)
// and its payload.
struct Packed {
  Status status;
  Bytes header;
  Bytes payload;
};

// Runs one file through ConvertSource and turns the offset and length it reports back into bytes,
// so a test can compare contents instead of positions. A creation time of 0 stands for a file
// without a stamp.
Packed Convert(const std::string& name, const Bytes& file, uint64_t creation = 0,
               const GostraConfig& config = GostraDefaults()) {
  // The file in a block of exactly its size, so that a read past it is caught.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() + 1]);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!file.empty()) memcpy(exact.get(), file.data(), file.size());
  PackedSource source;
  Packed packed;
  packed.status = ConvertSource(name.data(), name.size(), exact.get(), static_cast<uint32_t>(file.size()), creation,
                                config, source);
  // On a refusal the source fields are not read, and the caller gets an empty header and payload
  // beside the failed status.
  if (packed.status.failed()) return packed;
  // The sum is taken in 64 bits, so an offset and length that would wrap in 32 bits still fail
  // this check.
  EXPECT_LE(uint64_t{source.payloadOffset} + source.payloadLength, file.size()) << name;
  // A headerless source leaves the header empty, which is what the cases with {} as their header
  // compare against.
  if (source.hasHeader) packed.header.assign(source.header, source.header + TapeHeader::kSize);
  packed.payload.assign(file.begin() + source.payloadOffset,
                        file.begin() + source.payloadOffset + source.payloadLength);
  return packed;
}

// The 17 header bytes of TapHeader.
Bytes Header(uint8_t type, const std::string& name, uint16_t length, uint16_t param1, uint16_t param2) {
  // The built block is 21 bytes: a two-byte block length, the flag, 17 header bytes and the
  // checksum. Cutting 3 from the front and 1 from the back leaves the 17.
  Bytes block = TapHeader(type, name, length, param1, param2);
  return Bytes(block.begin() + 3, block.end() - 1);
}

// The four bytes that follow a BASIC program on a TR-DOS disk and hold its autostart line, low
// byte first: Trailer(10) is 80 AA 0A 00.
Bytes Trailer(uint16_t line) { return {0x80, 0xAA, static_cast<uint8_t>(line), static_cast<uint8_t>(line >> 8)}; }

TEST(TapePackSources, EachKindOfSourceGivesItsHeader) {
  // The sizes matter: 300 bytes plus a 4-byte trailer end inside the second 256-byte sector, while
  // 6912 is exactly 27 sectors and needs no filling.
  Bytes game = Pattern(300, 1), screen = Pattern(6912, 2), lone = Pattern(98, 4);
  GostraConfig plain = GostraDefaults();
  // Smart length is on in the defaults. Turning it off keeps hobeta payloads at whole sectors, so
  // SMALL gives 256 bytes with this configuration and 40 with the defaults.
  plain.smartLength = false;
  GostraConfig noHobeta = GostraDefaults();
  noHobeta.detectHobeta = false;
  Bytes hobetaScreen = HobetaFile("SCREEN", 'C', 16384, 6912, screen);
  // For a program the hobeta start field holds the whole length, 300, and the length field the
  // part without variables, 250. The autostart line comes from the trailer in the body.
  Bytes hobetaGame = HobetaFile("GAME", 'B', 300, 250, Join({game, Trailer(10)}));
  Bytes hobetaSmall = HobetaFile("SMALL", 'C', 100, 40, Pattern(40, 5));
  Bytes wrongChecksum = hobetaScreen;
  // Changes the last byte of the 17-byte hobeta header, which is part of the checksum, and leaves
  // every other field as it was.
  wrongChecksum[16] ^= 1;
  std::string parvelName = "GAME.0" + std::string(31, ' ') + "012C 000A 00FA 0000 FF 00";
  // One source and the tape header and payload it must give. The expected payload can be longer
  // than the header's length: a 300-byte program in a 768-byte file keeps all 768 bytes, because
  // its 304 bytes with trailer would fill only 512.
  struct Case {
    const char* what;
    std::string name;
    Bytes file;
    uint64_t creation;
    // Held by pointer, so the configurations declared above must outlive the table.
    const GostraConfig* config;
    Bytes header, payload;
  } cases[] = {
      {"a program extracted with its stamp and trailer", "GAME.B", Join({game, Trailer(10)}), Stamp(300, 250), &plain,
       Header(0, "GAME", 300, 10, 250), game},
      {"the same file without its creation time", "GAME.B", Join({game, Trailer(10)}), 0, &plain,
       Header(0, "GAME", 304, 0x8000, 304), Join({game, Trailer(10)})},
      {"a trailer with line 0 gives no autostart line", "GAME.B", Join({game, Trailer(0)}), Stamp(300, 250), &plain,
       Header(0, "GAME", 300, 0x8000, 250), game},
      {"a trailer and the filling of its last sector", "000!   GAME.B",
       Join({game, Trailer(7), Bytes(512 - 304, 0)}), Stamp(300, 300), &plain, Header(0, "GAME", 300, 7, 300), game},
      {"a filled program one sector too long keeps it all", "GAME.B", Join({game, Trailer(7), Bytes(768 - 304, 0)}),
       Stamp(300, 300), &plain, Header(0, "GAME", 300, 7, 300), Join({game, Trailer(7), Bytes(768 - 304, 0)})},
      // A program stamp whose lengths do not fit the file is read as for code.
      {"a program stamp longer than the file", "GAME.B", game, Stamp(400, 250), &plain,
       Header(0, "GAME", 250, 400, 0x8000), game},
      {"a code file without stamp", "SCREEN.C", screen, 0, &plain, Header(3, "SCREEN", 6912, 0, 0x8000), screen},
      {"a code file with its stamp", "001!   SCREEN.C[2]", screen, Stamp(16384, 6912), &plain,
       Header(3, "SCREEN", 6912, 16384, 0x8000), screen},
      {"a stamp may disagree with the size of code", "X.C", Pattern(10, 3), Stamp(5, 20), &plain,
       Header(3, "X", 20, 5, 0x8000), Pattern(10, 3)},
      {"a hobeta screen, smart length", "SCREEN.$C", hobetaScreen, 0, &GostraDefaults(),
       Header(3, "SCREEN", 6912, 16384, 0x8000), screen},
      {"a hobeta file, whole sectors", "SMALL.$C", hobetaSmall, 0, &plain, Header(3, "SMALL", 40, 100, 0x8000),
       Bytes(hobetaSmall.begin() + 17, hobetaSmall.end())},
      {"a hobeta file, smart length", "SMALL.$C", hobetaSmall, 0, &GostraDefaults(),
       Header(3, "SMALL", 40, 100, 0x8000), Pattern(40, 5)},
      {"a hobeta program with its trailer", "000!   GAME.$B", hobetaGame, 0, &GostraDefaults(),
       Header(0, "GAME", 300, 10, 250), game},
      {"a hobeta program, whole sectors", "GAME.$B", hobetaGame, 0, &plain, Header(0, "GAME", 300, 10, 250),
       Bytes(hobetaGame.begin() + 17, hobetaGame.end())},
      {"a hobeta name keeps 8 bytes", "x.$C", HobetaFile("ABCDEFGH", 'Q', 1, 2, {9}), 0, &GostraDefaults(),
       Header('Q', "ABCDEFGH", 2, 1, 0x8000), Bytes{9, 0}},
      {"a wrong hobeta checksum packs the whole file", "SCREEN.$C", wrongChecksum, 0, &GostraDefaults(),
       Header(0x43, "SCREEN", uint16_t(wrongChecksum.size()), 0, 0x8000), wrongChecksum},
      {"a hobeta file while hobeta detection is off", "SCREEN.$C", hobetaScreen, 0, &noHobeta,
       Header(0x24, "SCREEN", uint16_t(hobetaScreen.size()), 0, 0x8000), hobetaScreen},
      {"a headerless block extracted as hobeta", "003!   data1.$C", HobetaFile("data1", 'C', 0, 98, lone),
       kMarker, &GostraDefaults(), Header(3, "data1", 98, 0, 0x8000), lone},
      {"headerless, whatever its time", "headerless7", lone, Stamp(1, 2), &plain, {}, lone},
      {"data with the headerless time", "003!   data7", lone, kMarker, &plain, {}, lone},
      {"data with another time", "data7", lone, kMarker + 1, &plain, Header(0x43, "data7", 98, 0, 0x8000), lone},
      {"a Parvel-form name", parvelName, game, Stamp(1, 1), &plain, Header(0, "GAME", 300, 10, 250), game},
      {"a Parvel-form name with a suffix", parvelName + "[3]", game, 0, &plain, Header(0, "GAME", 300, 10, 250), game},
      {"an empty file", "E.C", {}, 0, &plain, Header(3, "E", 0, 0, 0x8000), {}},
      {"the largest file", "BIG.C", Pattern(65533, 6), 0, &plain, Header(3, "BIG", 65533, 0, 0x8000),
       Pattern(65533, 6)},
  };
  for (const auto& c : cases) {
    Packed packed = Convert(c.name, c.file, c.creation, *c.config);
    // A refused source has nothing to compare, so the test stops at the first one and names the
    // case.
    ASSERT_TRUE(packed.status.ok()) << c.what;
    EXPECT_EQ(packed.header, c.header) << c.what;
    EXPECT_EQ(packed.payload, c.payload) << c.what;
  }
}

TEST(TapePackSources, RefusalsCarryTheirCodeAndMessage) {
  Bytes wrongSize = HobetaFile("S", 'C', 0, 10, Pattern(10, 1));
  // Only the sector count is made false. With a stale checksum the file would not count as hobeta
  // and would be packed whole, as the wrong checksum case above shows, and the size check would
  // not be reached.
  wrongSize[14] = 2;  // two sectors claimed, one present; the checksum made right again
  uint16_t check = trdos::hobetaChecksum(wrongSize.data());
  // The checksum is stored low byte first in the last two bytes of the header.
  wrongSize[15] = static_cast<uint8_t>(check);
  wrongSize[16] = static_cast<uint8_t>(check >> 8);
  Packed bad = Convert("S.$C", wrongSize);
  EXPECT_EQ(bad.status.hostCode, E_BAD_DATA);
  EXPECT_STREQ(bad.status.text(), "Bad hobeta file: invalid size in hobeta header");
  EXPECT_STREQ(bad.status.reason, "Hobeta length disagrees with the file");
  // One byte over the limit. A tape block's 16-bit length also counts the flag and the checksum,
  // so the payload can be at most 65535 - 2 = 65533 bytes.
  Packed large = Convert("BIG.C", Pattern(65534, 1));
  EXPECT_EQ(large.status.hostCode, E_NOT_SUPPORTED);
  EXPECT_STREQ(large.status.text(), "Cannot pack files larger than 65533 bytes.");
  EXPECT_EQ(ToHostCode(large.status), 24);
}

// Lengths near 65535 would wrap in 16 bits and send the trailer search past the
// end of the file.
TEST(TapePackSources, LengthsNearTheTopOfSixteenBitsStayInsideTheFile) {
  // Values whose sums pass 65535. For a program, 0xFFFE plus the 4 trailer bytes would be 2 in 16
  // bits; for code, rounding 0xFF01 up to a sector would give 65536, which wraps to 0.
  struct Case {
    uint8_t type;
    uint16_t start, length;
    size_t body;
  } cases[] = {{'B', 0xFFFE, 0, 256}, {'B', 0xFFFD, 0xFFFD, 256}, {'B', 0xFFFF, 0xFFFF, 512}, {'C', 0, 0xFFFF, 256},
               {'C', 0xFFFF, 0xFF01, 255 * 256}};
  for (const auto& c : cases) {
    // The body is far shorter than the fields claim or has no trailer at the claimed place, so the
    // real length cannot be used even though the defaults ask for smart length.
    Bytes file = HobetaFile("EDGE", c.type, c.start, c.length, Pattern(c.body, 1));
    Packed packed = Convert("EDGE.$" + std::string(1, char(c.type)), file);
    ASSERT_TRUE(packed.status.ok());
    EXPECT_EQ(packed.payload.size(), (c.body + 255) / 256 * 256) << c.start;  // whole sectors
  }
  // A program stamp at the top: in 16 bits, 65533 + 4 would be 1 and the
  // trailer looked for past the end of the largest file.
  Packed packed = Convert("P.B", Pattern(65533, 1), Stamp(65533, 0));
  ASSERT_TRUE(packed.status.ok());
  EXPECT_EQ(packed.header, Header(0, "P", 65533, 0x8000, 0));
  EXPECT_EQ(packed.payload.size(), 65533u);
}

TEST(TapePackAppend, WritesHeaderAndDataBlocksThatReadBack) {
  // The argument is the size of the image being added to; 0 starts a new tape.
  TapeAppend append(0);
  Bytes screen = Pattern(6912, 2);
  for (const char* name : {"SCREEN.C", "headerless1", "E.C"}) {
    // TakeFile counts a file against the limit of the call, and AddFile writes its blocks. Files()
    // below reports the three taken here.
    ASSERT_TRUE(append.TakeFile().ok());
    Bytes file = std::string(name) == "E.C" ? Bytes{} : screen;
    ASSERT_TRUE(append.AddFile(name, strlen(name), file.data(), uint32_t(file.size()), 0, GostraDefaults()).ok());
  }
  // The headerless source adds a data block alone, and the empty file still gets a data block
  // after its header, with no payload between flag and checksum.
  Bytes expected = Join({TapHeader(3, "SCREEN", 6912, 0, 0x8000), TapData(screen), TapData(screen),
                         TapHeader(3, "E", 0, 0, 0x8000), TapData({})});
  EXPECT_EQ(Bytes(append.Data(), append.Data() + append.Size()), expected);
  EXPECT_EQ(append.Files(), 3u);
}

TEST(TapePackAppend, TheLimitsOfOneCall) {
  TapeAppend files(0);
  // The 10000th file is still accepted and the next one is refused. TakeFile only counts, so the
  // size stays 0 afterwards.
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(files.TakeFile().ok()) << i;
  Status refused = files.TakeFile();
  EXPECT_EQ(refused.hostCode, E_TOO_MANY_FILES);
  EXPECT_STREQ(refused.text(), "Cannot pack more than 10000 files at a time to TAP image.\nSorry :(");
  EXPECT_EQ(files.Size(), 0u);

  // 30 MiB for the image and the data blocks (payload + 4) added to it; headers do not count.
  for (uint32_t size : {276u, 277u}) {
    // 30 MiB is 31457280 bytes, which leaves 280. A 276-byte payload takes 276 + 4 = 280 and just
    // fits, while 277 needs 281 and is refused.
    TapeAppend total(31457000);
    Bytes file = Pattern(size, 1);
    ASSERT_TRUE(total.TakeFile().ok());
    Status added = total.AddFile("F.C", 3, file.data(), size, 0, GostraDefaults());
    if (size == 276) {
      EXPECT_TRUE(added.ok());
      // Size() covers only what this call added, without the existing image: a 21-byte header
      // block and a 280-byte data block.
      EXPECT_EQ(total.Size(), 21u + 280u);
    } else {
      EXPECT_EQ(added.flags, StatusFailed | StatusShow);
      EXPECT_EQ(ToHostCode(added), 1);
      EXPECT_STREQ(added.text(),
                   "Cannot pack more than 30Mb at a time to TAP image. Sorry :(\nIf you really want this, please write "
                   "to plugin author.");
      EXPECT_EQ(total.Size(), 0u);  // a refused file adds nothing
    }
  }
}

TEST(TapePackList, PathsFileNamesAndTheirSourceFolder) {
  // Paths end with a zero byte and an empty path ends the list. When adding a path here, keep
  // digits 0 to 7 from directly following \0, since they would be read as part of the octal
  // escape.
  const char list[] = "GAME.B\0sub\\SCREEN.C\0dir\\\0/lead.C\0a/b/c.B\0\0";
  std::vector<std::string> relative, names;
  ListedPath path;
  String joined;
  std::vector<std::string> joinedPaths;
  // NextListedPath moves the cursor itself and returns false at the empty path, so the loop has no
  // step of its own.
  for (const char* cursor = list; NextListedPath(cursor, path);) {
    relative.emplace_back(path.relative, path.length);
    names.emplace_back(path.fileName, path.fileNameLength);
    // The same String is used for every path, so each call must replace what the one before it
    // left.
    ASSERT_TRUE(JoinSourcePath(joined, "C:\\src", path).ok());
    joinedPaths.emplace_back(joined.CStr());
  }
  // The relative path stays as listed, including the leading slash of /lead.C. The file name
  // starts after the last slash of either kind, so a path that ends in one, like dir\, has an
  // empty name.
  EXPECT_EQ(relative, (std::vector<std::string>{"GAME.B", "sub\\SCREEN.C", "dir\\", "/lead.C", "a/b/c.B"}));
  EXPECT_EQ(names, (std::vector<std::string>{"GAME.B", "SCREEN.C", "", "lead.C", "c.B"}));
  // Joining puts exactly one separator after the folder: the leading slash of /lead.C is not
  // doubled, and slashes further inside the path stay as they are.
  EXPECT_EQ(joinedPaths, (std::vector<std::string>{"C:\\src\\GAME.B", "C:\\src\\sub\\SCREEN.C", "C:\\src\\dir\\",
                                                   "C:\\src\\lead.C", "C:\\src\\a/b/c.B"}));
  const char single[] = "X.C\0\0";
  const char* cursor = single;
  ASSERT_TRUE(NextListedPath(cursor, path));
  // A folder that already ends in either kind of slash gets no second one.
  for (const char* folder : {"C:\\src\\", "C:\\src/"}) {
    ASSERT_TRUE(JoinSourcePath(joined, folder, path).ok());
    EXPECT_EQ(std::string(joined.CStr()), std::string(folder) + "X.C");
  }
  // With the terminator the compiler adds, this is two zero bytes: a list that ends before its
  // first path.
  const char empty[] = "\0";
  cursor = empty;
  EXPECT_FALSE(NextListedPath(cursor, path));
}

// ---- Round trips: list and extract a tape, pack what came out into a new
// tape, and list and extract that: the names, bytes and creation times agree,
// and so do the header fields that the naming form carries.

struct Extracted {
  std::string name;  // as listed, with prefix and suffix
  Bytes bytes;
  uint64_t creation;
};

// What extraction writes for an entry, and the creation time it gives the file.
Extracted Extract(const TapeModel& model, const TapeEntry& entry) {
  // Builds the file in the order hobeta header, payload, trailer, zero filling. Trailer and
  // filling are appended after the payload because packing looks for the trailer right behind the
  // program's length.
  Extracted out;
  String name;
  EXPECT_TRUE(entryName(model, entry, true, name).ok());
  out.name.assign(name.Data(), name.Length());
  if (entry.writeHobetaHeader) out.bytes.assign(entry.hobetaHeader, entry.hobetaHeader + 17);
  if (entry.dataBlock) out.bytes.insert(out.bytes.end(), entry.payload(), entry.payload() + entry.payloadLength());
  out.bytes.insert(out.bytes.end(), entry.trailer, entry.trailer + entry.trailerLength);
  out.bytes.resize(out.bytes.size() + entry.hobetaPadding, 0);
  // The size shown in the listing must equal the sum of the parts written above.
  EXPECT_EQ(out.bytes.size(), entry.unpackedSize);
  // Without the marker a headerless block would be packed back with a header, as the data7 case
  // with another time shows.
  out.creation = entry.headerless ? kMarker : trdos::encodeStamp(entry.trdosParams);
  return out;
}

// Keeps the image beside the model parsed from it, so the bytes given to parseImage live as long
// as the entries that the tests read later.
struct Listing {
  Bytes image;
  TapeModel model;
  std::vector<Extracted> entries;
};

// Lists an image and extracts every entry. The configuration and time are set before parsing, and
// the names are checked before Extract asks for them.
std::unique_ptr<Listing> ListAndExtract(const Bytes& image, const GostraConfig& config) {
  auto listing = std::make_unique<Listing>();
  listing->image = image;
  listing->model.config = config;
  // A constant, so the two listings of one round are made with the same time.
  listing->model.dosTime = 0x58A36C2Du;
  EXPECT_TRUE(parseImage(listing->model, listing->image.data(), listing->image.size()).ok());
  EXPECT_TRUE(checkNames(listing->model).ok());
  for (uint32_t i = 0; i < listing->model.entries.Count(); ++i)
    listing->entries.push_back(Extract(listing->model, *listing->model.entries.At(i)));
  return listing;
}

// Packs the extracted files in listing order under the names they were listed with, so the
// prefixes and suffixes must be stripped again for the headers to match.
Bytes Repack(const std::vector<Extracted>& files, const GostraConfig& config) {
  TapeAppend append(0);
  for (const Extracted& file : files) {
    EXPECT_TRUE(append.TakeFile().ok());
    Status added = append.AddFile(file.name.data(), file.name.size(), file.bytes.data(),
                                  static_cast<uint32_t>(file.bytes.size()), file.creation, config);
    EXPECT_TRUE(added.ok()) << file.name;
  }
  return Bytes(append.Data(), append.Data() + append.Size());
}

// Random entries that a naming form can carry: programs and code whose data
// block holds exactly its header's length, other types, code headers alone,
// and headerless blocks.
Bytes RandomTape(std::mt19937& random, bool hobetaNames, bool numbered) {
  // Joins up to 12 entries of five kinds: 0 is a program, 1 code, 2 another type, 3 a code header
  // alone and 4 a headerless block.
  Bytes image;
  int entries = 1 + random() % 12;
  bool headerAlone = false;
  for (int i = 0; i < entries; ++i) {
    int kind = random() % 5;
    // A data block right after a header alone would belong to it.
    if (headerAlone && kind == 4) kind = 1;
    headerAlone = kind == 3;
    // A third of the lengths are 0 to 7, so empty and very short payloads turn up often; the rest
    // go up to 1499.
    uint16_t length = static_cast<uint16_t>(random() % 3 == 0 ? random() % 8 : random() % 1500);
    Bytes payload = Pattern(length, static_cast<uint8_t>(random()));
    if (kind == 4) {
      uint8_t flag = static_cast<uint8_t>(random());
      if (flag == 0x00 && length == 17) flag = 0x01;  // that would be a header block
      image = Join({image, TapBlock(flag, payload)});
      continue;
    }
    Bytes name(10, ' ');
    // A hobeta header has room for 8 name bytes and a tape header for 10, so longer names would
    // not survive the hobeta form.
    size_t letters = random() % (hobetaNames ? 9 : 11);
    for (size_t k = 0; k < letters; ++k)
      name[k] = random() % 3 == 0 ? static_cast<uint8_t>(random() % 256) : static_cast<uint8_t>('A' + random() % 26);
    // A name that starts like a number prefix reads back as one even unnumbered.
    if (!numbered && letters >= 2) name[0] = 'x';
    // A repeated name makes several entries collide, so the listing has to tell them apart and
    // packing has to undo that.
    if (random() % 8 == 0) name = Bytes{'S', 'A', 'M', 'E', ' ', ' ', ' ', ' ', ' ', ' '};
    uint8_t type;
    uint16_t param1 = static_cast<uint16_t>(random()), param2 = static_cast<uint16_t>(random());
    if (kind == 0) {
      type = TapeHeader::kProgram;
      // The part without variables can't exceed the whole program. Otherwise the stamp would not
      // fit the file and would be read as for code.
      param2 = static_cast<uint16_t>(length == 0 ? 0 : random() % (length + 1u));
    } else if (kind == 3 || kind == 1) {
      type = TapeHeader::kCode;
    } else {
      // Types "B", "C" and "$" read back as program, code and the hobeta marker.
      do {
        type = static_cast<uint8_t>(random() % 3 == 0 ? 1 + random() % 2 : random());
      } while (type == 'B' || type == 'C' || type == '$' || type == 0 || type == 3);
    }
    Bytes header = {type};
    header.insert(header.end(), name.begin(), name.end());
    // The three words go low byte first after the type and the 10 name bytes, which completes the
    // 17 header bytes.
    for (uint16_t word : {length, param1, param2}) header.insert(header.end(), {uint8_t(word), uint8_t(word >> 8)});
    image = Join({image, TapBlock(0x00, header)});
    if (kind != 3) image = Join({image, TapData(payload)});
  }
  return image;
}

// Draws a configuration for one naming form: 0 is plain TR-DOS, 1 writes hobeta files and 2 uses
// Parvel-compatible names. Numbering, separator and smart length vary in all three.
GostraConfig Form(int variant, std::mt19937& random) {
  GostraConfig config = GostraDefaults();
  static const char* const kSeparators[] = {"!   ", ":", "#", "", " - ", "<|>", "\x7F"};
  config.numbering = random() % 3;
  strcpy(config.separator, kSeparators[random() % 7]);
  config.extractHobeta = variant == 1;
  config.smartLength = random() % 2 == 0;
  if (variant == 2) {
    config.parvelCompatible = true;
    config.namingMode.decimal = random() % 2;
    config.namingMode.gapMode = 1 + random() % 3;
    // Must be set before CompilePattern is called, since it chooses which of the two patterns is
    // compiled.
    config.patternNumber = static_cast<uint8_t>(1 + random() % 2);
    EXPECT_TRUE(CompilePattern(config.patternNumber == 2 ? config.pattern2 : config.pattern1,
                               config.namingMode.compiledPattern));
  }
  return config;
}

TEST(TapePackRoundTrip, ListedAndExtractedEntriesPackBackInEveryForm) {
  // The fixed seed makes every run draw the same tapes. Adding or removing a draw in Form or
  // RandomTape changes all the rounds after it.
  std::mt19937 random(29);
  for (int round = 0; round < 600; ++round) {
    int variant = round % 3;  // TR-DOS, TR-DOS with hobeta files, Parvel-compatible
    GostraConfig config = Form(variant, random);
    // Names that look numbered are allowed only when the listing adds a number itself or the
    // Parvel form is used.
    Bytes image = RandomTape(random, variant == 1, config.numbering != kNumberingNone || variant == 2);
    auto first = ListAndExtract(image, config);
    Bytes packed = Repack(first->entries, config);
    auto second = ListAndExtract(packed, config);
    // The loop below indexes both lists with one counter, so different counts must stop the test
    // here.
    ASSERT_EQ(second->entries.size(), first->entries.size());
    for (size_t i = 0; i < first->entries.size(); ++i) {
      const Extracted &before = first->entries[i], &after = second->entries[i];
      const TapeEntry &was = *first->model.entries.At(uint32_t(i)), &is = *second->model.entries.At(uint32_t(i));
      SCOPED_TRACE("round " + std::to_string(round) + " entry " + before.name);
      EXPECT_EQ(after.name, before.name);
      EXPECT_EQ(after.bytes, before.bytes);
      // A headerless block packed back from a hobeta file gets a code header.
      if (variant != 1 || !was.headerless) {
        EXPECT_EQ(after.creation, before.creation);
      }
      // Entries without a header have only their name, bytes and creation time to compare, which
      // is done above.
      if (was.headerless || !was.hasHeader) continue;
      ASSERT_TRUE(is.hasHeader);
      const uint8_t *h0 = was.header(), *h1 = is.header();
      if (variant == 2) {
        EXPECT_EQ(Bytes(h1, h1 + 17), Bytes(h0, h0 + 17));  // the Parvel form carries every field
        continue;
      }
      EXPECT_EQ(h1[0], h0[0]);
      // Only the first 8 name bytes pass through a hobeta header; the other form carries all 10.
      size_t nameBytes = variant == 1 ? 8 : 10;
      EXPECT_EQ(Bytes(h1 + 1, h1 + 1 + nameBytes), Bytes(h0 + 1, h0 + 1 + nameBytes));
      EXPECT_EQ(is.trdosParams, was.trdosParams);
      if (h0[0] == TapeHeader::kProgram) {
        auto line = [](const uint8_t* h) { uint16_t p = GetU16(h + 13); return p < 16384 ? p : 0; };
        EXPECT_EQ(line(h1), line(h0));
      }
    }
    // Once packed, a tape packs back to exactly its bytes.
    EXPECT_EQ(Repack(second->entries, config), packed) << round;
  }
}

// A hobeta file that extraction wrote packs into a tape that extracts it again
// byte for byte, with or without smart lengths.
TEST(TapePackRoundTrip, HobetaFilesComeBackByteForByte) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    GostraConfig config = GostraDefaults();
    config.extractHobeta = true;
    config.smartLength = round % 2 == 0;
    uint8_t type = static_cast<uint8_t>(round % 3 == 0 ? 'B' : round % 3 == 1 ? 'C' : 'A' + random() % 20);
    // Without smart lengths the length field of a code file is unrelated to its body, and it must
    // still come back unchanged while the payload keeps its whole sectors.
    uint16_t start = static_cast<uint16_t>(random()), length = static_cast<uint16_t>(random() % 3000);
    Bytes body = Pattern(random() % 3000, static_cast<uint8_t>(round));
    // With smart lengths the length field is taken for the real length of code.
    if (config.smartLength) length = static_cast<uint16_t>(body.size());
    if (type == 'B') {
      // For a program the start field is the whole length and marks where the trailer begins, so
      // it is taken before the trailer is joined to the body.
      start = static_cast<uint16_t>(body.size());
      length = static_cast<uint16_t>(random() % (start + 1u));
      body = Join({body, Trailer(static_cast<uint16_t>(random() % 10000))});
    }
    Bytes file = HobetaFile("NAME" + std::to_string(round % 100), type, start, length, body);
    // The name inside the hobeta header differs from this one. The byte comparison at the end
    // holds only if packing takes the inner name and ignores X and the number prefix.
    std::string name = "000!   X.$" + std::string(1, char(type));
    TapeAppend append(0);
    // The creation time is 0, so start, length and type can only come from the hobeta header.
    ASSERT_TRUE(append.AddFile(name.data(), name.size(), file.data(), uint32_t(file.size()), 0, config).ok());
    auto listing = ListAndExtract(Bytes(append.Data(), append.Data() + append.Size()), config);
    ASSERT_EQ(listing->entries.size(), 1u);
    EXPECT_EQ(listing->entries[0].bytes, file) << round;
  }
}

}  // namespace

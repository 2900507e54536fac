// The Parvel content plug-in through its real 64-bit DLL, called as the file
// manager calls it: every call on a worker thread, the value buffer watched.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "common/bytes.h"
#include "tests/fixtures/mbd_geometries.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/integration/support.h"
#include "tools/host/wdx_session.h"

namespace {

using fixtures::MbdBuilder;

// Loads the DLL on the first call and keeps that one instance for the tests in this file that
// follow. A failed load is recorded as a failure of whichever test called first; the object is
// returned all the same and later calls do not try to load again.
const host::WdxPlugin& Parvel() {
  static std::unique_ptr<host::WdxPlugin> plugin = [] {
    auto loaded = std::make_unique<host::WdxPlugin>();
    std::string error;
    if (!loaded->Load(host::FromUtf8(it::BinFolder() + "\\" IT_DLL("Parvel.wdx")), &error)) ADD_FAILURE() << error;
    return loaded;
  }();
  return *plugin;
}

// The values of `fields` of one file, asked on one worker thread.
std::vector<host::WdxValue> Values(const std::string& file, const std::vector<int>& fields,
                                   const host::ValueOptions& options = {}) {
  std::vector<host::WdxValue> values;
  // The worker fills `values` through the reference capture, one entry per requested field in the
  // order asked. A caller therefore indexes by position in `fields`, not by field number: after
  // {0, 1, 7}, field 7 is values[2].
  host::BoxLog log;
  host::CallResult call = host::RunOnWorker(
      [&] {
        for (int field : fields) values.push_back(host::GetValue(Parvel(), file, field, options));
      },
      log);
  EXPECT_FALSE(call.threadEnded) << file;
  // The message is evaluated only when the expectation fails, that is when there is at least one
  // box, so front() is not called on an empty list.
  EXPECT_TRUE(log.boxes.empty()) << host::FormatBox(log.boxes.front());
  for (const auto& value : values) EXPECT_EQ(value.overrun, "") << file;
  return values;
}

// Listed in ascending order so that in the result of Columns the position equals the field number.
const std::vector<int> kAllFields = {0, 1, 2, 3, 4, 5, 6, 7};

std::vector<host::WdxValue> Columns(const std::string& file, const host::ValueOptions& options = {}) {
  return Values(file, kAllFields, options);
}

// A result is the value's type on success and an error code otherwise, so one vector checks both
// which columns are answered and with which type: 1 is a 32-bit number, 2 a 64-bit number, 8 a
// string.
std::vector<int> Results(const std::vector<host::WdxValue>& values) {
  std::vector<int> results;
  for (const auto& value : values) results.push_back(value.result);
  return results;
}

std::string WriteImage(const it::ScratchFolder& folder, const std::string& name,
                       const std::vector<uint8_t>& bytes) {
  std::string path = folder.Path(name);
  it::WriteFileBytes(path, bytes);
  return path;
}

// kN is expected where the file could be read but has no such value to give, kF where the file is
// missing, locked, too large or named too long.
const int kN = ft_nosuchfield;
const int kF = ft_fileerror;

TEST(ParvelWdxDescription, DetectStringAndFields) {
  char detect[16];
  // Filled with non-zero bytes so that the empty string expected below can only come from a
  // terminator the call wrote.
  memset(detect, 'x', sizeof detect);
  // The detect string has 9 characters and needs 10 bytes with its terminator. One byte less gives
  // an empty string, not a truncated one.
  EXPECT_EQ(Parvel().ContentGetDetectString(detect, 9), 0);
  EXPECT_STREQ(detect, "");
  EXPECT_EQ(Parvel().ContentGetDetectString(detect, 10), 0);
  EXPECT_STREQ(detect, "EXT=\"MBD\"");

  std::vector<host::WdxField> fields = host::SupportedFields(Parvel());
  const char* names[] = {"Image sectors", "Disk sectors", "Used sectors", "Free sectors",
                         "Occupied sectors", "Used bytes", "Free bytes", "Format"};
  const int types[] = {1, 2, 1, 1, 1, 2, 2, 8};
  ASSERT_EQ(fields.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(fields[i].name, names[i]);
    EXPECT_EQ(fields[i].type, types[i]);
    EXPECT_EQ(fields[i].units, "");
  }
  char name[32] = "kept", units[32];
  // A negative index reports type 0 and must leave the caller's name buffer as it was.
  EXPECT_EQ(Parvel().ContentGetSupportedField(-1, name, units, 32), 0);
  EXPECT_STREQ(name, "kept");
}

TEST(ParvelWdxValues, ImageAndItsColumns) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::kFormat82x11x2Big);
  // Frees sector 1, which makes used and occupied differ below: 11 sectors are in use, but the
  // highest of them is sector 11, so the occupied length is 12.
  disk.SetFatEntry(1, 0);
  disk.AddDirectory(0, "ROOT", 0);  // sector 11
  std::string file = WriteImage(folder, "big.mbd", disk.Build());
  auto values = Columns(file);
  EXPECT_EQ(Results(values), (std::vector<int>{1, 2, 1, 1, 1, 2, 2, 8}));
  EXPECT_EQ(values[0].number, 2048);
  EXPECT_EQ(values[1].number, 1804);
  EXPECT_EQ(values[2].number, 11);  // the boot sector, 2..10 and the directory
  // Free sectors are counted within the 82*11*2 = 1804 sectors of the disk, not the 2048 of the
  // image: sector 1 and 12..1803 make 1793.
  EXPECT_EQ(values[3].number, 1804 - 11);
  EXPECT_EQ(values[4].number, 12);
  EXPECT_EQ(values[5].number, 11 * 1024);
  EXPECT_EQ(values[6].number, (1804 - 11) * 1024);
  EXPECT_EQ(values[7].text, "82*11*2 (2.0Mb)");

  // The ANSI entry point gives the same.
  host::ValueOptions ansi;
  ansi.ansi = true;
  auto ansiValues = Columns(file, ansi);
  for (int f = 0; f < 8; ++f) {
    EXPECT_EQ(ansiValues[f].result, values[f].result) << f;
    EXPECT_EQ(ansiValues[f].number, values[f].number) << f;
    EXPECT_EQ(ansiValues[f].text, values[f].text) << f;
  }

  // Unknown indexes on a readable image.
  EXPECT_EQ(Results(Values(file, {-1, 8, 99})), (std::vector<int>{kN, kN, kN}));
}

// The suffix depends on two comparisons. With tracks*sectors*sides equal to the image's sectors
// there is none, even at 2 MiB (128*8*2 = 2048). Otherwise an image of exactly 2048 sectors gets
// "(2.0Mb)", as 127*8*2 = 2032 does, and another size gets "(?)", as 800 against 1024 does.
TEST(ParvelWdxValues, FormatSuffixes) {
  it::ScratchFolder folder;
  struct Case {
    fixtures::MbdFormat format;
    const char* text;
  } cases[] = {
      {{80, 5, 2, 800}, "80*5*2"},
      {{80, 5, 2, 1024}, "80*5*2 (?)"},
      {{82, 11, 2, 1804}, "82*11*2"},
      {{128, 8, 2, 2048}, "128*8*2"},
      {{127, 8, 2, 2048}, "127*8*2 (2.0Mb)"},
  };
  for (const auto& c : cases) {
    std::string file = WriteImage(folder, "f.mbd", MbdBuilder(c.format).Build());
    auto values = Values(file, {0, 1, 7});
    EXPECT_EQ(values[0].number, c.format.imageSectors);
    EXPECT_EQ(values[1].number, c.format.DiskSectors());
    EXPECT_EQ(values[2].text, c.text);
  }
}

TEST(ParvelWdxValues, FormatNeedsABufferOf28Bytes) {
  it::ScratchFolder folder;
  std::vector<uint8_t> image = MbdBuilder(fixtures::kFormat82x11x2Big).Build();
  // The three geometry words lie in the boot sector, outside the FAT checksum, so patching the
  // finished image leaves it acceptable. 65535 gives each number its full five digits and the
  // longest text.
  for (uint32_t offset : {4u, 6u, 8u}) PutU16(&image[offset], 65535);
  std::string file = WriteImage(folder, "wide.mbd", image);
  host::ValueOptions options;
  options.maxlen = 28;
  auto fits = Values(file, {7}, options);
  EXPECT_EQ(fits[0].result, ft_string);
  EXPECT_EQ(fits[0].text, "65535*65535*65535 (2.0Mb)");

  // The limit is on the size offered, not on what this text needs: 25 characters and a terminator
  // would fit in 27 bytes, and the field is still refused.
  options.maxlen = 27;
  auto refused = Values(file, {7}, options);
  EXPECT_EQ(refused[0].result, kN);
}

TEST(ParvelWdxValues, CountsLeaveReservedEntriesOut) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::kFormat82x11x2);
  disk.SetFatEntry(1, 0);
  auto values = Columns(WriteImage(folder, "blank.mbd", disk.Build()));
  EXPECT_EQ(values[2].number, 10);
  EXPECT_EQ(values[4].number, 11);
  EXPECT_EQ(values[3].number, 1 + 1804 - 11);  // sector 1 and 11..1803; not 1804..2047

  // Frees the entries of the remaining system sectors. The counts go by the FAT entries alone, so
  // just sector 0 is left, which counts as used without an entry of its own.
  for (uint32_t s = 2; s <= 10; ++s) disk.SetFatEntry(s, 0);
  values = Columns(WriteImage(folder, "nothing-used.mbd", disk.Build()));
  EXPECT_EQ(values[2].number, 1);
  EXPECT_EQ(values[4].number, 1);
  EXPECT_EQ(values[5].number, 1024);
}

TEST(ParvelWdxValues, DamagedAndForeignFiles) {
  it::ScratchFolder folder;
  MbdBuilder disk(fixtures::kFormat82x11x2);
  std::vector<uint8_t> good = disk.Build();
  // Byte 1 of the FAT, here at the start of sector 2, holds the checksum. Adding one with the wrap
  // to eight bits makes it differ whatever it was; `good` was built earlier and keeps the right
  // one.
  disk.ForceFatChecksum(static_cast<uint8_t>(good[2 * 1024 + 1] + 1));
  std::vector<uint8_t> badSum = disk.Build();
  std::vector<uint8_t> byte16 = good;
  byte16[0x16] = 0xA3;
  std::vector<uint8_t> zeroSides = good;
  // A zero factor makes the disk's sector count zero. Such an image is refused, though its size
  // still gives the first column.
  PutU16(&zeroSides[8], 0);

  struct Case {
    const char* what;
    std::string file;
    std::vector<int> results;
    int imageSectors;
  };
  std::string empty = WriteImage(folder, "empty.mbd", {});
  std::string fourMiB = folder.Path("four.mbd");
  // Sizes are set without writing contents. Above 2 MiB a file is not read as a disk, but up to
  // and including 64 MiB its size still gives the image sectors: 67108864 / 1024 = 65536.
  it::MakeSparseFile(fourMiB, 4194304);
  std::string limit = folder.Path("limit.mbd");
  it::MakeSparseFile(limit, 67108864);
  std::string aboveLimit = folder.Path("above.mbd");
  // Neither this size nor 70,000,000 is a multiple of 1024, yet both must give a file error where
  // 1536 bytes gives "no such field": the size limit takes precedence over the whole-sector rule.
  it::MakeSparseFile(aboveLimit, 67108865);
  std::string huge = folder.Path("huge.mbd");
  it::MakeSparseFile(huge, 70000000);
  std::vector<Case> cases = {
      {"empty file", empty, {kN, kN, kN, kN, kN, kN, kN, kN}, 0},
      {"4 MiB", fourMiB, {1, kN, kN, kN, kN, kN, kN, kN}, 4096},
      {"64 MiB", limit, {1, kN, kN, kN, kN, kN, kN, kN}, 65536},
      {"64 MiB + 1", aboveLimit, {kF, kF, kF, kF, kF, kF, kF, kF}, 0},
      {"70,000,000 bytes", huge, {kF, kF, kF, kF, kF, kF, kF, kF}, 0},
      {"missing", folder.Path("missing.mbd"), {kF, kF, kF, kF, kF, kF, kF, kF}, 0},
      {"1536 bytes", WriteImage(folder, "odd.mbd", std::vector<uint8_t>(1536)), {kN, kN, kN, kN, kN, kN, kN, kN}, 0},
      {"wrong checksum", WriteImage(folder, "sum.mbd", badSum), {1, kN, kN, kN, kN, kN, kN, kN}, 1804},
      {"no sides", WriteImage(folder, "sides.mbd", zeroSides), {1, kN, kN, kN, kN, kN, kN, kN}, 1804},
      {"byte 0x16 set", WriteImage(folder, "b16.mbd", byte16), {1, 2, 1, 1, 1, 2, 2, 8}, 1804},
  };
  for (const auto& c : cases) {
    auto values = Columns(c.file);
    EXPECT_EQ(Results(values), c.results) << c.what;
    // The number means something only when the first column was answered; the zeros in the table
    // are placeholders.
    if (c.results[0] == ft_numeric_32) {
      EXPECT_EQ(values[0].number, c.imageSectors) << c.what;
    }
  }
  // The file's state outranks the index: an unknown field of an oversized file is a file error,
  // not an unknown field.
  EXPECT_EQ(Results(Values(huge, {-1, 8})), (std::vector<int>{kF, kF}));
  EXPECT_EQ(Results(Values(empty, {-1, 8})), (std::vector<int>{kN, kN}));
}

TEST(ParvelWdxValues, FileLockedAgainstReadingIsAFileError) {
  it::ScratchFolder folder;
  std::string file = WriteImage(folder, "locked.mbd", MbdBuilder().Build());
  // A share mode of 0 makes every other attempt to open the file fail until the handle is closed.
  HANDLE lock = CreateFileW(host::FromUtf8(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Results(Values(file, {0, 7})), (std::vector<int>{kF, kF}));
  CloseHandle(lock);
  // The same name must work once the lock is gone, so the earlier failure may not be remembered.
  EXPECT_EQ(Results(Values(file, {0, 7})), (std::vector<int>{1, 8}));
}

// A name of exactly `units` UTF-16 units with its terminator, naming `file`
// in `folder` through as many "." components as it takes.
std::string PaddedName(const std::string& folder, const std::string& file, size_t units) {
  std::string name = folder;
  // The part of the length still to come after the padding. Each round of the loop adds two
  // characters, so it can stop one short of the target.
  size_t rest = file.size() + 1 /* separator */ + 1 /* terminator */;
  while (name.size() + rest + 2 <= units) name += "\\.";
  // With a 20-character folder, "n.mbd" and 300 units, the loop stops at 292 and 292 + 7 = 299, so
  // one separator is added; for 301 it stops at 294 and 294 + 7 is exact. Windows drops "."
  // components and repeated separators, so the file named stays the same.
  if (name.size() + rest < units) name += "\\";  // one doubled separator evens it out
  name += "\\" + file;
  // Fails when the folder's own path is already too long to be padded to the wanted length.
  EXPECT_EQ(name.size() + 1, units);
  return name;
}

TEST(ParvelWdxValues, AnsiNamesOfMoreThan299CharactersAreRefused) {
  it::ScratchFolder folder;
  WriteImage(folder, "n.mbd", MbdBuilder().Build());
  host::ValueOptions ansi;
  ansi.ansi = true;
  // The 300 units include the terminator, so this name has 299 characters. Both names lead to the
  // same file and differ in length alone.
  std::string longest = PaddedName(folder.path(), "n.mbd", 300);
  std::string tooLong = PaddedName(folder.path(), "n.mbd", 301);
  EXPECT_EQ(Results(Values(longest, {0, 7}, ansi)), (std::vector<int>{1, 8}));
  EXPECT_EQ(Results(Values(tooLong, {0, 7}, ansi)), (std::vector<int>{kF, kF}));
  // The Unicode entry point has no such limit: the same name is readable.
  EXPECT_EQ(Results(Values(tooLong, {0, 7})), (std::vector<int>{1, 8}));
}

// Independent reading of a sample's bytes: the boot sector's words and the FAT
// entries of copy 1, taken straight from the file.
struct SampleFacts {
  bool accepted = false;
  // used and occupied start at 1 for the boot sector, which the entry loop does not visit.
  // imageSectors stays -1 for a size that is not a whole number of sectors.
  int64_t imageSectors = -1, diskSectors = 0, used = 1, free = 0, occupied = 1;
  std::string format;
};

SampleFacts ReadSample(const std::vector<uint8_t>& bytes) {
  SampleFacts facts;
  // Little-endian, and widened to 64 bits so that the product of three such words cannot overflow.
  auto word = [&](size_t at) { return int64_t{bytes[at]} | int64_t{bytes[at + 1]} << 8; };
  if (bytes.size() < 1024 || bytes.size() % 1024) return facts;
  // Set before the later refusals, because the plug-in shows this column even for an image it does
  // not accept.
  facts.imageSectors = static_cast<int64_t>(bytes.size() / 1024);
  if (bytes.size() > 2097152) return facts;
  // A FAT of one to four parts; the part numbers beyond its length mean nothing.
  int64_t parts = word(0x0E);
  // The FAT's length is stored twice, in sectors and in bytes, and the two must agree: 4 parts go
  // with 4096.
  if (parts < 1 || parts > 4 || word(0x10) != parts * 1024) return facts;
  // The first part's sector number is a word, the later ones are single bytes; copy 2 interleaves
  // with copy 1 in the same layout.
  int64_t sectors[4] = {word(0x12), bytes[0x1A], bytes[0x1C], bytes[0x1E]};
  int64_t copy2[4] = {word(0x14), bytes[0x1B], bytes[0x1D], bytes[0x1F]};
  std::vector<uint8_t> fat;
  for (int part = 0; part < parts; ++part) {
    // Checked before the copy below so that no part is read beyond the end of the file. Copy 2 is
    // checked for range only, its contents are not compared.
    if (sectors[part] >= facts.imageSectors || copy2[part] >= facts.imageSectors) return facts;
    fat.insert(fat.end(), bytes.begin() + sectors[part] * 1024, bytes.begin() + sectors[part] * 1024 + 1024);
  }
  facts.diskSectors = word(4) * word(6) * word(8);
  if (facts.diskSectors == 0) return facts;
  unsigned sum = 0;
  // The sum leaves out the first two bytes, as the second is the checksum itself; its low eight
  // bits must match.
  for (size_t i = 2; i < fat.size(); ++i) sum += fat[i];
  if ((sum & 0xFF) != fat[1]) return facts;
  // Entry 0 is skipped because its bytes hold the checksum. Each part of 1024 bytes has 512
  // entries, so four parts cover sectors up to 2047.
  for (int i = 1; i < parts * 512; ++i) {
    unsigned entry = fat[2 * i] | fat[2 * i + 1] << 8;
    // Below 0x8000 an entry is free, from 0x8000 to 0xFFEF used, and from 0xFFF0 on reserved,
    // which counts as neither.
    if (entry < 0x8000) ++facts.free;
    if (entry >= 0x8000 && entry < 0xFFF0) {
      ++facts.used;
      // The index only rises, so the last assignment leaves the highest used sector plus one.
      facts.occupied = i + 1;
    }
  }
  facts.format = std::to_string(word(4)) + "*" + std::to_string(word(6)) + "*" + std::to_string(word(8));
  if (facts.diskSectors * 1024 != static_cast<int64_t>(bytes.size()))
    facts.format += bytes.size() == 2097152 ? " (2.0Mb)" : " (?)";
  facts.accepted = true;
  return facts;
}

// Every column of a disk of every geometry, fresh and with files, a deleted
// one and a reserved sector, against the same independent reading.
TEST(ParvelWdxValues, EveryGeometryAgainstAnIndependentReading) {
  it::ScratchFolder folder;
  for (const fixtures::MbdGeometry& geometry : fixtures::kGeometries) {
    SCOPED_TRACE(geometry.name);
    MbdBuilder disk(geometry.format);
    // The second round adds to the same builder, so it checks the fresh disk's contents plus the
    // changes.
    for (int round = 0; round < 2; ++round) {
      if (round == 1) {
        disk.AddDirectory(0, "TOP", 0);
        disk.AddFile(0, fixtures::MbdFile{"KEPT", std::vector<uint8_t>(3000, 1)});
        disk.Delete(disk.AddFile(0, fixtures::MbdFile{"GONE", std::vector<uint8_t>(2000, 2)}));
        // 0xFFF3 is in the reserved range: sector 300 must drop out of the free count without
        // joining the used one.
        disk.SetFatEntry(300, 0xFFF3);
      }
      std::vector<uint8_t> bytes = disk.Build();
      SampleFacts facts = ReadSample(bytes);
      // Without acceptance the facts would hold mere defaults, and comparing the columns with them
      // would prove nothing.
      ASSERT_TRUE(facts.accepted);
      std::string file = WriteImage(folder, "g.mbd", bytes);
      auto values = Columns(file);
      EXPECT_EQ(Results(values), (std::vector<int>{1, 2, 1, 1, 1, 2, 2, 8}));
      EXPECT_EQ(values[0].number, facts.imageSectors);
      EXPECT_EQ(values[1].number, facts.diskSectors);
      EXPECT_EQ(values[2].number, facts.used);
      EXPECT_EQ(values[3].number, facts.free);
      EXPECT_EQ(values[4].number, facts.occupied);
      EXPECT_EQ(values[5].number, facts.used * 1024);
      EXPECT_EQ(values[6].number, facts.free * 1024);
      EXPECT_EQ(values[7].text, facts.format);
    }
  }
}

TEST(ParvelWdxSamples, RealImagesGetTheirColumns) {
  std::string samples = it::EnvironmentPath("SAMPLES_DIR");
  if (samples.empty() || !it::FileExists(samples + "\\mbd"))
    GTEST_SKIP() << "NOTE: SAMPLES_DIR (" << samples << ") is absent; real images not checked";
  struct Sample {
    const char* path;
    bool accepted;
  } list[] = {
      {"mbd\\mb02plus_boot-dma-fix_2018-09-18.mbd", true},
      {"mbd\\mb02plus_boot-dma-fix_2018-09-20.mbd", true},
      {"mbd\\mb02plus_MB02-Boot-DMA-fix_2020-01-28.mbd", true},
      {"generated\\gen_tap2mbd_stopgenocide.mbd", true},           // byte 0x16 is 0xA3
      {"generated\\gen_tap2mbd_LP64bug_corrupt_dir.mbd", true},    // its FAT is sound
      {"generated\\gen_bin2mbd_dd_80x5.mbd", true},                // FAT of 2048 bytes
      {"generated\\gen_bin2mbd_dd_80x5_1side.mbd", true},          // FAT of 1024 bytes
  };
  for (const auto& sample : list) {
    std::string file = samples + "\\" + sample.path;
    std::vector<uint8_t> bytes = it::ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty()) << file;
    SampleFacts facts = ReadSample(bytes);
    // Checks the independent reader against the table first, so that a wrong expectation is not
    // blamed on the plug-in.
    ASSERT_EQ(facts.accepted, sample.accepted) << file;
    auto values = Columns(file);
    // Asked of accepted and refused samples alike, as the image's size alone decides this column.
    EXPECT_EQ(values[0].result, ft_numeric_32) << file;
    EXPECT_EQ(values[0].number, facts.imageSectors) << file;
    if (!sample.accepted) {
      for (int f = 1; f < 8; ++f) EXPECT_EQ(values[f].result, kN) << file << " field " << f;
      continue;
    }
    EXPECT_EQ(Results(values), (std::vector<int>{1, 2, 1, 1, 1, 2, 2, 8})) << file;
    EXPECT_EQ(values[1].number, facts.diskSectors) << file;
    EXPECT_EQ(values[2].number, facts.used) << file;
    EXPECT_EQ(values[3].number, facts.free) << file;
    EXPECT_EQ(values[4].number, facts.occupied) << file;
    EXPECT_EQ(values[5].number, facts.used * 1024) << file;
    EXPECT_EQ(values[6].number, facts.free * 1024) << file;
    EXPECT_EQ(values[7].text, facts.format) << file;
  }
}

}  // namespace

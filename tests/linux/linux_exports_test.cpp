// The Linux libraries of the plug-ins through their exports, loaded and driven
// as Double Commander does (tools/linux_host): the host's records and their
// meanings on Linux, names that carry every byte, settings in the host's
// configuration folder, messages through the host's box, progress, and the
// safe replacement of images.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures/mbd_image.h"
#include "tests/fixtures/tap_builder.h"
#include "tools/linux_host/driver.h"

namespace {

using namespace linux_host;
using fixtures::Bytes;

// The build has to define LINUX_PLUGIN_DIR as a string literal. It is joined with "/" and a file
// name below, so it needs no slash at its end.
const std::string kBin = LINUX_PLUGIN_DIR;

// mkdtemp overwrites the X's in place and returns the same pointer, so the pattern has to be a
// writable array and the result is copied into a string before the array goes out of scope. A
// failure gives an empty string, not an error.
std::string Scratch() {
  char pattern[] = "/tmp/linux_exports_XXXXXX";
  const char* made = mkdtemp(pattern);
  return made ? made : "";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, the same as a file of no bytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The -A switch also shows dot files but not "." and "..", so a temporary file left behind by a
// plug-in turns up in the result. ls sorts its output, which lets callers compare against a fixed
// list. The newline that fgets keeps is cut off each name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::string command = "ls -A '" + folder + "'";
  FILE* pipe = popen(command.c_str(), "r");
  char line[1024];
  while (pipe && fgets(line, sizeof line, pipe)) names.emplace_back(line, strcspn(line, "\n"));
  if (pipe) pclose(pipe);
  return names;
}

// A plug-in loaded from the build, with a configuration folder of its own.
struct Loaded {
  Plugin plugin;
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed load
  // is only recorded here and the test runs on.
  explicit Loaded(const std::string& file, const std::string& configFolder = "") {
    LoadOptions options;
    options.configFolder = configFolder;
    std::string error;
    EXPECT_TRUE(plugin.Load(kBin + "/" + file, options, &error)) << error;
  }
};

std::vector<std::string> Names(const Walk& walk) {
  std::vector<std::string> names;
  for (const Entry& entry : walk.entries) names.push_back(entry.name);
  return names;
}

Walk List(const Plugin& plugin, const std::string& image) { return WalkArchive(plugin, image, PK_OM_LIST, nullptr); }

// Every file entry extracted below `folder` (made first).
Walk ExtractAll(const Plugin& plugin, const std::string& image, const std::string& folder) {
  mkdir(folder.c_str(), 0755);
  return WalkArchive(plugin, image, PK_OM_EXTRACT, [&](const Entry& entry) {
    Action action;
    // Directory entries keep the default action; the folders on disk are made from the paths of
    // the files inside them.
    if (S_ISDIR(entry.attr)) return action;
    std::string target = folder + "/" + entry.name;
    // The search starts just past "folder/", so only folders below it are made, outermost first:
    // for "GAMES/ELITE" it makes folder/GAMES and then finds no further slash. A folder that an
    // earlier entry already made just lets mkdir fail, and the result is ignored.
    for (size_t at = target.find('/', folder.size() + 1); at != std::string::npos; at = target.find('/', at + 1))
      mkdir(target.substr(0, at).c_str(), 0755);
    action.operation = PK_EXTRACT;
    action.destName = target;
    return action;
  });
}

// The cast matters where char is signed: 0xA5 would compare as a negative number and never reach
// 0x80.
bool ValidUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (static_cast<uint8_t>(text[i]) >= 0x80) return false;  // the escapes keep every name ASCII
  return true;
}

// Unpacks a DOS date and time as local time. DOS years count from 1980 and tm_year from 1900,
// hence the 80: 2024 is stored as 44 and becomes 124. Months go from 1-based to 0-based, and
// seconds are stored halved, so 16 is held as 8. The -1 in tm_isdst leaves it to mktime to work
// out whether daylight saving applied on that date.
int UnixTimeOf(uint32_t dos) {
  tm local = {};
  local.tm_year = int(dos >> 25) + 80;
  local.tm_mon = int((dos >> 21) & 15) - 1;
  local.tm_mday = int((dos >> 16) & 31);
  local.tm_hour = int((dos >> 11) & 31);
  local.tm_min = int((dos >> 5) & 63);
  local.tm_sec = int(dos & 31) * 2;
  local.tm_isdst = -1;
  return static_cast<int>(mktime(&local));
}

TEST(LinuxRecords, ParvelListsWithSlashesUnixTimesAndModes) {
  fixtures::MbdBuilder disk;
  disk.AddDirectory(1, "GAMES", 1);
  // The seconds are even because DOS time only holds steps of two; an odd value could not come
  // back unchanged.
  uint32_t when = fixtures::DosDateTime(2024, 2, 29, 13, 14, 16);
  fixtures::MbdFile file;
  file.name = "ELITE";
  file.data = fixtures::Pattern(3000, 7);
  file.dateTime = when;
  disk.AddFile(1, file);
  std::string folder = Scratch(), image = folder + "/disk.mbd";
  WriteBytes(image, disk.Build());
  Loaded parvel("Parvel.wcx");
  Walk walk = List(parvel.plugin, image);
  ASSERT_TRUE(walk.opened);
  ASSERT_EQ(walk.entries.size(), 2u);
  EXPECT_EQ(walk.entries[0].attr, int(S_IFDIR | 0755));
  EXPECT_EQ(walk.entries[1].attr, int(S_IFREG | 0644));
  // rfind from position 0 compared with 0 is a "starts with" test. It pins the directory, the
  // slash and the start of the file name, and leaves open what follows ".3".
  EXPECT_EQ(walk.entries[1].name.rfind(walk.entries[0].name + "/ELITE.3", 0), 0u) << walk.entries[1].name;
  EXPECT_EQ(walk.entries[1].fileTime, UnixTimeOf(when));
  EXPECT_EQ(walk.entries[1].unpSize, 3000);
  for (const Entry& entry : walk.entries) EXPECT_EQ(entry.problem, "") << entry.name;
  EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
}

// Spectrum names are bytes; BASIC tokens and graphics (0x80..0xFF) come out
// escaped as #XX, so every name is plain UTF-8, and copied back in they give
// the same bytes.
TEST(LinuxNames, EveryByteOfATapeNameGoesOutEscapedAndComesBack) {
  std::string folder = Scratch(), tape = folder + "/names.tap";
  std::vector<Bytes> blocks;
  std::vector<std::string> headerNames;
  // The counter is an int because an 8-bit one could never exceed 0xFF and the loop would not end.
  // Steps of 8 give 16 names that together cover 0x80 to 0xFF once; "AB" fills each up to the ten
  // bytes of a header name.
  for (int first = 0x80; first <= 0xFF; first += 8) {
    std::string name;
    for (int k = 0; k < 8; ++k) name += static_cast<char>(first + k);
    name += "AB";
    headerNames.push_back(name);
    blocks.push_back(fixtures::TapHeader(3, name, 4, 0x8000, 0x8000));
    blocks.push_back(fixtures::TapData({1, 2, 3, 4}));
  }
  WriteBytes(tape, fixtures::Join(blocks));
  Loaded gostra("Gostra.wcx");
  Walk out = ExtractAll(gostra.plugin, tape, folder + "/out");
  ASSERT_EQ(out.entries.size(), headerNames.size());
  for (const Entry& entry : out.entries) EXPECT_TRUE(ValidUtf8(entry.name)) << entry.name;
  for (int result : out.processResults) EXPECT_EQ(result, 0);

  std::string copy = folder + "/copy.tap";
  // The names are packed in the order they were listed, which is what lets the loop below match
  // the k-th header with headerNames[k].
  EXPECT_EQ(Pack(gostra.plugin, copy, folder + "/out/", nullptr, Names(out), 0, nullptr), 0);
  Bytes packed = ReadBytes(copy);
  // Each header's ten name bytes, as the original has them.
  for (size_t k = 0, at = 0; k < headerNames.size(); ++k) {
    // Two length bytes and a 19-byte header block must still fit before the name is read; the
    // ASSERT stops the test rather than let it read past the end.
    ASSERT_LE(at + 2 + 19, packed.size());
    // The name follows two length bytes, the flag and the type, so it takes up offsets 4 to 13 of
    // the block.
    EXPECT_EQ(std::string(packed.begin() + long(at) + 4, packed.begin() + long(at) + 14), headerNames[k]) << k;
    at += 2 + 19;                                       // the header block
    // The length is little-endian and counts the flag and checksum too: four data bytes give 6, so
    // this step moves on by 8 and the second header starts at 21 + 8 = 29.
    at += 2 + (packed[at] | packed[at + 1] << 8);      // the data block
  }
}

TEST(LinuxNames, BsdosNamesWithTokensCopyOutAndBackIn) {
  fixtures::MbdBuilder disk;
  disk.AddDirectory(1, "GAMES", 1);
  fixtures::MbdFile file;
  // The name mixes bytes above 0x7F, the byte 0x7F, both kinds of slash and the escape sign
  // itself. "#" has to be escaped as #23, or a plain "#A5" in a name could not be told from an
  // escaped byte.
  file.name = std::string("\xA5\xC3\x7F") + "x#/\\";
  file.data = fixtures::Pattern(1500, 3);
  disk.AddFile(1, file);
  std::string folder = Scratch(), image = folder + "/disk.mbd";
  WriteBytes(image, disk.Build());
  Loaded parvel("Parvel.wcx");
  Walk out = ExtractAll(parvel.plugin, image, folder + "/out");
  ASSERT_EQ(out.entries.size(), 2u);
  const std::string path = out.entries[1].name;
  // The first slash ends the directory part. Slashes within the name are escaped, so the rest is
  // the whole file name.
  const std::string name = path.substr(path.find('/') + 1);
  EXPECT_EQ(name.rfind("#A5#C3#7Fx#23#2F#5C.3", 0), 0u) << name;
  EXPECT_EQ(ReadBytes(folder + "/out/" + path), file.data);

  // Into a new disk under the same name: listed the same again.
  std::string fresh = folder + "/fresh.mbd";
  WriteBytes(fresh, fixtures::MbdBuilder().Build());
  // The extracted directory serves as the source path, so the file is passed by its bare name and
  // goes in without a directory. That is why the new listing has one entry, equal to name with no
  // prefix.
  EXPECT_EQ(Pack(parvel.plugin, fresh, folder + "/out/" + out.entries[0].name + "/", nullptr, {name}, 0, nullptr), 0);
  Walk again = List(parvel.plugin, fresh);
  ASSERT_EQ(again.entries.size(), 1u);
  EXPECT_EQ(again.entries[0].name, name);
}

TEST(LinuxWriting, PackAndDeleteTakeSlashesAndTheReplacementKeepsTheMode) {
  fixtures::MbdBuilder disk;
  disk.AddDirectory(1, "GAMES", 1);
  std::string folder = Scratch(), image = folder + "/disk.mbd";
  WriteBytes(image, disk.Build());
  // An unusual mode, so that a replacement file created with default permissions would show up in
  // the check below.
  chmod(image.c_str(), 0640);
  std::string src = folder + "/src";
  mkdir(src.c_str(), 0755);
  mkdir((src + "/DIR").c_str(), 0755);
  WriteBytes(src + "/DIR/inner.bin", fixtures::Pattern(700, 1));
  WriteBytes(src + "/top.bin", fixtures::Pattern(2100, 2));
  Loaded parvel("Parvel.wcx");
  // The directory is named as the plug-in lists it, since that is the form its other entry points
  // are given. With an empty listing, at(0) throws and the test fails here.
  std::string games = List(parvel.plugin, image).entries.at(0).name;
  // PK_PACK_SAVE_PATHS is not set, so DIR/inner.bin lands directly in the target directory, as the
  // listing below shows: the directory and two files, three entries.
  EXPECT_EQ(Pack(parvel.plugin, image, src + "/", games.c_str(), {"DIR/", "DIR/inner.bin", "top.bin"},
                 PK_PACK_MOVE_FILES, nullptr),
            0);
  EXPECT_FALSE(Exists(src + "/DIR")) << "moved folders go too";
  EXPECT_FALSE(Exists(src + "/top.bin"));
  struct stat info;
  ASSERT_EQ(stat(image.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Only the image and the source folder may remain: a temporary file from the replacement would
  // appear here. "src" itself stays because only its contents were named for the move.
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"disk.mbd", "src"}));

  std::vector<std::string> names = Names(List(parvel.plugin, image));
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[1].rfind(games + "/inner.bin.3", 0), 0u) << names[1];
  EXPECT_EQ(Delete(parvel.plugin, image, {names[2]}), 0);
  EXPECT_EQ(Names(List(parvel.plugin, image)), (std::vector<std::string>{games, names[1]}));
  // This form removes the directory along with its contents, so the listing ends up empty.
  EXPECT_EQ(Delete(parvel.plugin, image, {games + "/*.*"}), 0);
  EXPECT_EQ(Names(List(parvel.plugin, image)), std::vector<std::string>{});
}

// Double Commander hands the right folders only to PackFilesW and DeleteFilesW
// (its 8-bit PackFiles gets the image's own path as SrcPath), so the 8-bit
// plug-ins export them on Linux too: they must do exactly what the 8-bit entry
// points do with the same text in UTF-8, also for names beyond ASCII.
TEST(LinuxWriting, TheWideEntryPointsPackAndDeleteAsThe8BitOnes) {
  // One plug-in with its starting image. A null subPath means the format has no directories here;
  // otherwise it only marks that there is one, and the name actually passed is read from the
  // listing. In added, a trailing slash marks a folder, and a folder stands before the files in
  // it.
  struct Case {
    const char* library;
    const char* image;
    std::vector<uint8_t> blank;
    const char* subPath;
    std::vector<std::string> added;
  };
  fixtures::MbdBuilder disk;
  disk.AddDirectory(1, "GAMES", 1);
  const Case cases[] = {
      {"Parvel.wcx", "disk.mbd", disk.Build(), "GAMES", {"a.txt", "sub/", "sub/b.txt", "sub/\u00e9t\u00e9.bin"}},
      {"Gostra.wcx", "tape.tap", {}, nullptr, {"a.txt", "\u00e9t\u00e9.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    std::string folder = Scratch(), src = folder + "/zdroj \u010d/";
    mkdir(src.c_str(), 0755);
    mkdir((src + "sub").c_str(), 0755);
    // Each file gets its own length, 300, 1000, 1700 and so on, so contents swapped between two
    // files would show up. Folders are skipped, having been made above.
    for (size_t k = 0; k < c.added.size(); ++k)
      if (c.added[k].back() != '/') WriteBytes(src + c.added[k], fixtures::Pattern(300 + 700 * k, int(k)));
    Loaded plugin(c.library);
    ASSERT_NE(plugin.plugin.PackFilesW, nullptr);
    ASSERT_NE(plugin.plugin.DeleteFilesW, nullptr);
    std::string wide = folder + "/wide \u00e9 " + c.image, narrow = folder + "/narrow \u00e9 " + c.image;
    WriteBytes(wide, c.blank);
    WriteBytes(narrow, c.blank);
    std::string sub = c.subPath ? List(plugin.plugin, wide).entries.at(0).name : "";
    const char* subPath = c.subPath ? sub.c_str() : nullptr;
    // Both copies start from the same bytes and get the same calls; the extra true at the end of
    // the second selects the 8-bit entry points.
    EXPECT_EQ(Pack(plugin.plugin, wide, src, subPath, c.added, PK_PACK_SAVE_PATHS, nullptr), 0);
    EXPECT_EQ(Pack(plugin.plugin, narrow, src, subPath, c.added, PK_PACK_SAVE_PATHS, nullptr, true), 0);
    std::vector<std::string> listed = Names(List(plugin.plugin, wide));
    // The disk lists its directory besides the four added items, five in all; the tape lists just
    // its two files.
    EXPECT_EQ(listed.size(), c.added.size() + (c.subPath ? 1 : 0));
    EXPECT_EQ(ReadBytes(wide), ReadBytes(narrow));
    // A folder with what it holds is named "DIR/*.*", a file by its path.
    std::vector<std::string> doomed = {listed.back()};
    if (c.subPath) doomed = {sub + "/*.*"};
    EXPECT_EQ(Delete(plugin.plugin, wide, doomed), 0);
    EXPECT_EQ(Delete(plugin.plugin, narrow, doomed, true), 0);
    // Deleting the directory empties the disk, while the tape loses one of its two entries.
    EXPECT_EQ(Names(List(plugin.plugin, wide)).size(), c.subPath ? 0u : listed.size() - 1);
    EXPECT_EQ(ReadBytes(wide), ReadBytes(narrow));
  }
}

TEST(LinuxWriting, AReadOnlyImageIsRefusedAndLeftAlone) {
  std::string folder = Scratch(), tape = folder + "/tape.tap";
  Bytes bytes = fixtures::Join({fixtures::TapHeader(3, "OLD", 4, 0, 0x8000), fixtures::TapData({1, 2, 3, 4})});
  WriteBytes(tape, bytes);
  chmod(tape.c_str(), 0444);
  WriteBytes(folder + "/NEW.C", {9, 9});
  Loaded gostra("Gostra.wcx");
  EXPECT_EQ(Pack(gostra.plugin, tape, folder + "/", nullptr, {"NEW.C"}, 0, nullptr), E_EOPEN);
  // The name comes from a listing made first, so this also shows that a read-only tape can still
  // be opened and listed.
  EXPECT_EQ(Delete(gostra.plugin, tape, {List(gostra.plugin, tape).entries.at(0).name}), E_EOPEN);
  EXPECT_EQ(ReadBytes(tape), bytes);
  EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"NEW.C", "tape.tap"}));
}

TEST(LinuxMessages, ADamagedImageIsSaidThroughTheHostsBox) {
  std::string folder = Scratch(), tape = folder + "/bad.tap";
  // The first two bytes announce a block of 0x0013 = 19 bytes, but only two follow.
  WriteBytes(tape, {0x13, 0x00, 0x00, 0x03});
  Loaded gostra("Gostra.wcx");
  // The record of boxes is shared by the whole process, so what earlier tests left in it is
  // dropped first.
  Boxes().boxes.clear();
  std::vector<std::string> names = Names(List(gostra.plugin, tape));
  WriteBytes(folder + "/X.C", {1});
  EXPECT_EQ(Pack(gostra.plugin, tape, folder + "/", nullptr, {"X.C"}, 0, nullptr), E_BAD_ARCHIVE);
  ASSERT_FALSE(Boxes().boxes.empty());
  EXPECT_EQ(FormatBox(Boxes().boxes.back()), "[Gostra error] TAP image is corrupted and cannot be modified.");
  EXPECT_EQ(Boxes().boxes.back().flags, 0x10);
}

TEST(LinuxMessages, AFatalErrorEndsOnlyTheCallingThread) {
  std::string folder = Scratch(), image = folder + "/disk.mbd";
  WriteBytes(image, fixtures::MbdBuilder().Build());
  Loaded parvel("Parvel.wcx");
  Boxes().boxes.clear();
  // Kept outside the worker, so the handle outlives the thread and the archive can be closed
  // afterwards.
  void* handle = nullptr;
  bool survived = RunOnWorker([&] {
    // ArcName is a pointer to non-const char, so the path is copied into a string that can be
    // written to.
    std::string name = image;
    tOpenArchiveData data = {};
    data.ArcName = &name[0];
    handle = parvel.plugin.OpenArchive(&data);
    // An empty disk has no entry: ProcessFile past the end is a broken host.
    parvel.plugin.ProcessFile(handle, PK_SKIP, nullptr, nullptr);
  });
  // False means the worker ended inside ProcessFile instead of returning from the function; the
  // test's own thread runs on.
  EXPECT_FALSE(survived);
  // The thread's archive is the host's to close.
  EXPECT_EQ(parvel.plugin.CloseArchive(handle), 0);
  ASSERT_EQ(Boxes().boxes.size(), 1u);
  EXPECT_EQ(Boxes().boxes[0].caption, "Parvel error");
  EXPECT_NE(Boxes().boxes[0].text.find("Index out of list"), std::string::npos);
}

TEST(LinuxSettings, TheHostsConfigurationFolderHoldsThemAndAReadOnlyPluginFolderWorks) {
  std::string folder = Scratch(), plugins = folder + "/plugins", config = folder + "/config";
  mkdir(plugins.c_str(), 0755);
  mkdir(config.c_str(), 0755);
  // The plug-in is copied because its folder is about to lose write permission, which must not
  // happen to the build folder. The copy has to come before the chmod.
  ASSERT_EQ(system(("cp '" + kBin + "/Lumeck.wcx' '" + plugins + "/'").c_str()), 0);
  chmod(plugins.c_str(), 0555);
  WriteBytes(config + "/Lumeck.cfg", std::vector<uint8_t>{'[', 'L', 'u', 'm', 'e', 'c', 'k', ']', '\n', 'N', 'e', 'w',
                                                          'I', 'm', 'a', 'g', 'e', '_', 'D', 'i', 's', 'k', 'C', 'o',
                                                          'u', 'n', 't', '=', '3', '\n'});
  // Loaded is not used here: it puts the build folder in front of the name, and this library is
  // loaded from the copy.
  Plugin lumeck;
  LoadOptions options;
  options.configFolder = config;
  std::string error;
  ASSERT_TRUE(lumeck.Load(plugins + "/Lumeck.wcx", options, &error)) << error;
  Progress progress;
  std::string image = folder + "/new.mbh";
  // none.txt is never created; packing to an image that does not exist yet makes a new one, and
  // that is all this test needs.
  EXPECT_EQ(Pack(lumeck, image, folder + "/", nullptr, {"none.txt"}, 0, &progress), 0);
  struct stat info;
  ASSERT_EQ(stat(image.c_str(), &info), 0);
  // Three disks of 2 MiB each, 6291456 bytes. The 3 can only come from the settings file, so the
  // size shows that it was read.
  EXPECT_EQ(info.st_size, 3 * 2 * 1024 * 1024) << "the stored disk count";
  // Three slots, three calls each: a stop answer, then the two percentages.
  EXPECT_EQ(progress.sizes, (std::vector<int>{0, -33, -1000, 0, -66, -1000, 0, -100, -1000}));
  // Neither settings nor anything else was written next to the plug-in.
  EXPECT_EQ(FilesIn(plugins), std::vector<std::string>{"Lumeck.wcx"});
  std::vector<uint8_t> stored = ReadBytes(config + "/Lumeck.cfg");
  EXPECT_NE(std::string(stored.begin(), stored.end()).find("NewImage_DiskCount=3"), std::string::npos);
  // Without write permission on the folder, an ordinary user could not delete the file in it when
  // cleaning up.
  chmod(plugins.c_str(), 0755);
}

TEST(LinuxProgress, AStopAnswerEndsANewImageWithNoFileLeft) {
  std::string folder = Scratch(), config = folder + "/config";
  mkdir(config.c_str(), 0755);
  Loaded lumeck("Lumeck.wcx", config);
  Progress progress;
  // At three progress calls per disk, as in the test above, this stop comes once the first disk is
  // done, so there is a partly built image to clear away.
  progress.stopAt = 4;
  std::string image = folder + "/new.mbh";
  EXPECT_EQ(Pack(lumeck.plugin, image, folder + "/", nullptr, {"none.txt"}, 0, &progress), E_EABORTED);
  EXPECT_FALSE(Exists(image));
}

TEST(LinuxContent, TheColumnsOfADisk) {
  std::string folder = Scratch(), image = folder + "/disk.mbd";
  WriteBytes(image, fixtures::MbdBuilder().Build());
  Loaded wdx("Parvel.wdx");
  FieldValue format = GetValue(wdx.plugin, image, 7, 2048, false);
  EXPECT_EQ(format.result, ft_string);
  EXPECT_EQ(format.text, "\"82*11*2\"");
  EXPECT_EQ(GetValue(wdx.plugin, image, 0, 2048, true).text, GetValue(wdx.plugin, image, 0, 2048, false).text);
  EXPECT_EQ(GetValue(wdx.plugin, folder + "/missing.mbd", 0, 2048, false).result, ft_fileerror);
  // The host hands a content plug-in no message box: a file that is no disk, or a
  // disk cut short, gets no value but its size in sectors, and nothing is said.
  std::vector<uint8_t> disk = ReadBytes(image);
  WriteBytes(folder + "/noise.mbd", std::vector<uint8_t>(16384, 0xA5));
  // The first 3000 bytes are those of a valid disk, so its beginning looks right and only the
  // later parts are missing.
  WriteBytes(folder + "/cut.mbd", std::vector<uint8_t>(disk.begin(), disk.begin() + 3000));
  Boxes().boxes.clear();
  for (const char* name : {"/noise.mbd", "/cut.mbd"}) {
    SCOPED_TRACE(name);
    // Field 0 is left out because it is the size, which these files do get. Failure codes of the
    // content interface are negative and field types positive, so "below 0" means no value.
    for (int field = 1; field < 8; ++field)
      EXPECT_LT(GetValue(wdx.plugin, folder + name, field, 2049, true).result, 0) << field;
  }
  EXPECT_TRUE(Boxes().boxes.empty());
}

}  // namespace

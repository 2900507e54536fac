// The directory view on images built in the tests: Tree and Plain views, cycle
// groups, deleted entries, display names, duplicate suffixes and the start node.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsdos/view.h"
#include "tests/fixtures/mbd_image.h"
#include "tests/unit/bsdos_options.h"

namespace {

using bsdos::DirNode;
using bsdos::kDirStructPlain;
using bsdos::kDirStructTree;
using bsdos::ViewOptions;
using bsdos::Volume;
using fixtures::MbdBuilder;
using fixtures::MbdFile;

// The length is passed along rather than letting the constructor stop at the first NUL, so a zero
// byte inside a name would show up in a comparison.
std::string Text(String& text) { return std::string(text.CStr(), text.Length()); }

std::string Name(const DirNode& node, const ViewOptions& config, bool withSuffix = true) {
  String name;
  EXPECT_TRUE(bsdos::displayName(name, node, config, withSuffix).ok());
  return Text(name);
}

// A file's host name without its gap and parameters (the suffix kept), so that
// trees read at a glance.
std::string ShortName(const DirNode& node, const ViewOptions& config) {
  std::string full = Name(node, config);
  if (node.isDirectory || full.find("  ") == std::string::npos) return full;
  // A gap is recognised by its first two blanks, so the single blank in "gone [deleted].3"
  // survives. The last "[" is used because a deleted name has one of its own: "NAME.3", the gap,
  // the parameters and "[3]" become "NAME.3[3]". Without the dupIndex test, a deleted entry that
  // has no duplicate would get "[deleted].3" and its parameters appended.
  std::string shortName = full.substr(0, full.find("  "));
  if (node.dupIndex > 0) shortName += full.substr(full.rfind('['));
  return shortName;
}

// The subtree below `node` in pre-order, two spaces of indent per level.
void Collect(const DirNode& node, const ViewOptions& config, const std::string& indent,
             std::vector<std::string>& lines) {
  // A child's line goes in before those of its own subtree, and children keep the view's order, so
  // the expected lists test order as well as nesting. No visited set guards the recursion: it ends
  // because looped directories hang side by side below a group instead of below each other.
  for (uint32_t i = 0; i < node.children.Count(); ++i) {
    const DirNode& child = *node.children.At(i);
    lines.push_back(indent + ShortName(child, config));
    Collect(child, config, indent + "  ", lines);
  }
}

ViewOptions Config(uint32_t mode, bool showDeleted = false, bool autoEnter = true) {
  return TestViewOptions(mode, showDeleted, autoEnter);
}

// An image, its volume and the view built on it with one configuration.
struct View {
  // The bytes come in by value, so several views can be built from one image without sharing
  // storage. The volume is opened in the body because it keeps pointers into the member vector,
  // which has to be filled first.
  explicit View(std::vector<uint8_t> bytes, const ViewOptions& settings = Config(kDirStructTree))
      : image(std::move(bytes)), config(settings) {
    EXPECT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
    // A failing build is kept in status rather than checked here, since the failure tests
    // construct views that are meant to be refused. Numbering the duplicates dereferences the
    // root, which is null after a refusal, so it runs only on success.
    status = bsdos::buildView(volume, config.mode, config.showDeleted);
    if (status.ok()) status = bsdos::numberDuplicates(*volume.root, config);
  }
  DirNode* Start() { return bsdos::startNode(volume.root, config); }
  std::vector<std::string> Lines(const DirNode* below = nullptr) {
    std::vector<std::string> lines;
    Collect(below ? *below : *volume.root, config, "", lines);
    return lines;
  }

  // Declared before the volume, so it is destroyed after it: the volume and the nodes' fileEntry
  // pointers refer to bytes in this buffer, which must not be resized while the view exists.
  std::vector<uint8_t> image;
  ViewOptions config;
  Volume volume;
  Status status;
};

// The type becomes the extension of the host name, which is why files built with the default show
// as "a.3". The fill byte carries no meaning in these tests.
MbdFile File(const std::string& name, size_t size = 0, uint8_t type = 3) {
  MbdFile file;
  file.name = name;
  file.type = type;
  file.data.assign(size, 0x5A);
  return file;
}

using Lines = std::vector<std::string>;

TEST(ViewTree, ALoneDirectory0IsEnteredOnlyWithAutoEnterDir0) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddFile(0, File("a"));
  disk.AddFile(0, File("b"));
  std::vector<uint8_t> image = disk.Build();

  View entered(image, Config(kDirStructTree, false, true));
  ASSERT_TRUE(entered.status.ok());
  // Directory 0 is its own parent and the root's only child, so the view starts inside it and the
  // listing has no TOP line.
  ASSERT_EQ(entered.Start(), entered.volume.dirNodes[0]);
  EXPECT_EQ(entered.Lines(entered.Start()), (Lines{"a.3", "b.3"}));

  View shown(image, Config(kDirStructTree, false, false));
  EXPECT_EQ(shown.Start(), shown.volume.root);
  EXPECT_EQ(shown.Lines(), (Lines{"TOP", "  a.3", "  b.3"}));

  // Plain view never enters, nor does Tree view when 0 is not alone at the top
  // or the lone top directory is another one.
  View plain(image, Config(kDirStructPlain, false, true));
  EXPECT_EQ(plain.Start(), plain.volume.root);
  MbdBuilder two(fixtures::kFormatSmall);
  two.AddDirectory(0, "TOP", 0);
  two.AddDirectory(1, "OTHER", 1);
  View notAlone(two.Build());
  EXPECT_EQ(notAlone.Start(), notAlone.volume.root);
  MbdBuilder three(fixtures::kFormatSmall);
  three.AddDirectory(3, "THREE", 3);
  View notZero(three.Build());
  EXPECT_EQ(notZero.Start(), notZero.volume.root);
}

TEST(ViewTree, LoopsBecomeCycleGroupsInComponentOrder) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "ONE", 2);  // 1 and 2 name each other
  disk.AddDirectory(2, "TWO", 1);
  disk.AddDirectory(7, "SEVEN", 1);
  disk.AddDirectory(5, "FIVE", 6);
  disk.AddDirectory(6, "SIX", 5);
  disk.AddDirectory(10, "TEN", 12);  // 10 -> 12 -> 11 -> 10
  disk.AddDirectory(11, "ELEVEN", 10);
  disk.AddDirectory(12, "TWELVE", 11);
  disk.AddFile(1, File("in1"));
  disk.AddFile(7, File("in7"));
  View view(disk.Build());
  ASSERT_TRUE(view.status.ok());
  // A directory naming itself as parent, like TOP, is an ordinary top entry; loops through two or
  // more directories get a group. SEVEN leads into the first loop without being on it, so it stays
  // a child of ONE. The groups come in the order of their smallest numbers, 1, 5 and 10, and their
  // members by number, whichever way the parent links run.
  EXPECT_EQ(view.Lines(), (Lines{"TOP", "CYCLE1", "  ONE", "    SEVEN", "      in7.3", "    in1.3", "  TWO",
                                 "CYCLE2", "  FIVE", "  SIX", "CYCLE3", "  TEN", "  ELEVEN", "  TWELVE"}));
  EXPECT_EQ(view.Start(), view.volume.root);

  // Child 0 of the root is TOP, so child 1 is the first group. It has no directory behind it: the
  // number is -1, the header is null, and its name lives in virtualName.
  const DirNode& group = *view.volume.root->children.At(1);
  EXPECT_TRUE(group.isGroup && group.isDirectory);
  EXPECT_FALSE(group.inImage);
  EXPECT_EQ(group.dirNumber, -1);
  EXPECT_STREQ(group.virtualName, "CYCLE1");
  EXPECT_EQ(group.dirHeader, nullptr);
  EXPECT_TRUE(view.volume.dirNodes[1]->inCycle && view.volume.dirNodes[2]->inCycle);
  EXPECT_FALSE(view.volume.dirNodes[7]->inCycle || view.volume.dirNodes[0]->inCycle);
}

TEST(ViewTree, SiblingsFollowTheSmallestNumberInTheirSubtrees) {
  // Directory 9's subtree holds 4, so 9 completes before 8 although 8 < 9.
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(9, "NINE", 0);
  disk.AddDirectory(8, "EIGHT", 0);
  disk.AddDirectory(4, "FOUR", 9);
  disk.AddDirectory(20, "TWENTY", 20);
  disk.AddFile(0, File("file"));
  View view(disk.Build());
  // The sort keys below TOP are 4 for NINE and 8 for EIGHT, with the file after the
  // subdirectories; at the top they are 0 and 20.
  EXPECT_EQ(view.Lines(), (Lines{"TOP", "  NINE", "    FOUR", "  EIGHT", "  file.3", "TWENTY"}));
}

TEST(ViewTree, ADirectoryWhoseParentIsMissingSitsAtTheRoot) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(5, "ORPHAN", 9);
  disk.AddDirectory(6, "GONE", 0);
  disk.AddDirectory(3, "UNDERGONE", 6);
  disk.DeleteDirectory(6);  // a deleted parent is a missing one
  disk.AddFile(5, File("kept"));
  View view(disk.Build());
  // UNDERGONE (3) comes before ORPHAN (5), since both sit at the root and are ordered by number.
  // Tree view makes no node for the deleted 6, so its slot in dirNodes stays null, unlike in Plain
  // view.
  EXPECT_EQ(view.Lines(), (Lines{"TOP", "UNDERGONE", "ORPHAN", "  kept.3"}));
  EXPECT_EQ(view.Start(), view.volume.root);
  EXPECT_EQ(view.volume.dirNodes[6], nullptr);
}

TEST(ViewPlain, EverySlotIsListedByNumber) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "GAMES", 0);
  disk.AddDirectory(5, "TOOLS", 0);
  disk.AddDirectory(200, "LAST ONE", 5);
  disk.AddDirectory(4, "DELETED", 0);
  disk.DeleteDirectory(4);
  disk.AddFile(5, File("util"));
  View view(disk.Build(), Config(kDirStructPlain, false, true));
  ASSERT_TRUE(view.status.ok());
  EXPECT_EQ(view.Start(), view.volume.root);
  const DirNode& root = *view.volume.root;
  ASSERT_EQ(root.children.Count(), 256u);
  for (uint32_t d = 0; d < 256; ++d) {
    const DirNode& node = *root.children.At(d);
    EXPECT_EQ(&node, view.volume.dirNodes[d]);
    EXPECT_EQ(node.dirNumber, static_cast<int32_t>(d));
    EXPECT_TRUE(node.inImage && node.isDirectory);
    bool exists = d == 0 || d == 5 || d == 200;
    EXPECT_EQ(node.dirHeader != nullptr, exists) << d;
    EXPECT_EQ(bsdos::isDeleted(node), !exists) << d;
  }
  // An existing directory shows as a blank, three digits, a blank and its name; a slot that is
  // unused or deleted shows as the bare digits, so number 4 no longer shows its old name.
  EXPECT_EQ(Name(*root.children.At(0), view.config), " 000 GAMES");
  EXPECT_EQ(Name(*root.children.At(4), view.config), "004");
  EXPECT_EQ(Name(*root.children.At(17), view.config), "017");
  EXPECT_EQ(Name(*root.children.At(200), view.config), " 200 LAST ONE");
  EXPECT_EQ(Name(*root.children.At(255), view.config), "255");
  // Plain view does not nest directories: 200 names 5 as its parent, yet the file alone is listed
  // below 5.
  EXPECT_EQ(view.Lines(root.children.At(5)), (Lines{"util.3"}));
  EXPECT_EQ(root.children.At(4)->children.Count(), 0u);

  // An image without any directory lists nothing in Tree view.
  View empty(MbdBuilder(fixtures::kFormatSmall).Build());
  EXPECT_TRUE(empty.status.ok());
  EXPECT_EQ(empty.Lines(), Lines{});
}

TEST(ViewEntries, DeletedEntriesOnlyWithShowDeletedAndFreeSlotsNever) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddFile(0, File("live", 100));
  disk.Delete(disk.AddFile(0, File("gone", 100)));
  disk.AddFile(0, File("free"));
  disk.PutBytes(disk.EntryOffset(0, 2), std::vector<uint8_t>(32, 0));  // a free slot again
  uint32_t faint = disk.AddFile(0, File("faint")).offset;
  disk.PutBytes(faint, std::vector<uint8_t>(32, 0));
  disk.PutU8(faint + 31, 1);  // a deleted slot whose only non-zero byte is its last
  MbdFile attributes = File("attrs");
  attributes.status = 0xB0 & 0x9F;  // 0x90: live, bit 5 clear
  disk.AddFile(0, attributes);
  for (int i = 0; i < 30; ++i) disk.AddFile(0, File("more" + std::to_string(i)));  // a second sector
  std::vector<uint8_t> image = disk.Build();

  View hidden(image, Config(kDirStructTree, false));
  Lines live = {"live.3", "attrs.3"};
  for (int i = 0; i < 30; ++i) live.push_back("more" + std::to_string(i) + ".3");
  EXPECT_EQ(hidden.Lines(hidden.Start()), live);

  View shown(image, Config(kDirStructTree, true));
  // The faint slot has a zero status byte, so it counts as deleted, but it is not free, because
  // free means that all 32 bytes are zero. Its ten name bytes are each escaped as #00, and its
  // type is 0. The wiped third slot appears in neither list.
  Lines all = {"live.3", "gone [deleted].3", "#00#00#00#00#00#00#00#00#00#00 [deleted].0", "attrs.3"};
  for (int i = 0; i < 30; ++i) all.push_back("more" + std::to_string(i) + ".3");
  EXPECT_EQ(shown.Lines(shown.Start()), all);
  const DirNode& gone = *shown.Start()->children.At(1);
  EXPECT_TRUE(bsdos::isDeleted(gone));
  EXPECT_FALSE(bsdos::isDeleted(*shown.Start()->children.At(3)));
  // The node points at its slot in the image: the second sector's entries too.
  const DirNode& last = *shown.Start()->children.At(all.size() - 1);
  // There are 34 nodes for 35 slots, as the free slot 2 has none, so the last node is slot 34.
  // With the 32-byte header in front it begins at byte 35 * 32 = 1120 of the directory, 96 bytes
  // into the second sector.
  EXPECT_EQ(last.fileEntry - shown.image.data(), disk.EntryOffset(0, 34));
}

TEST(ViewNames, DuplicatesAreNumberedPerParentAndKind) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "DIR", 0);
  disk.AddDirectory(2, "DIR", 0);
  disk.AddDirectory(3, "CYCLE1", 3);  // the same name as the group after it
  disk.AddDirectory(4, "LOOP", 5);
  disk.AddDirectory(5, "LOOP", 4);
  for (int i = 0; i < 3; ++i) disk.AddFile(0, File("NAME"));
  disk.AddFile(0, File("NAME", 0, 0));  // another type: another host name
  disk.AddFile(1, File("NAME"));        // another parent
  View view(disk.Build());
  ASSERT_TRUE(view.status.ok());
  // The first of equal names gets no suffix and the second gets [2]. Counting restarts below each
  // parent, so the NAME in the first DIR is plain. The group made for the two LOOP directories
  // collides with the real directory CYCLE1 at the root and becomes CYCLE1[2].
  EXPECT_EQ(view.Lines(), (Lines{"TOP", "  DIR", "    NAME.3", "  DIR[2]", "  NAME.3", "  NAME.3[2]",
                                 "  NAME.3[3]", "  NAME.0", "CYCLE1", "CYCLE1[2]", "  LOOP", "  LOOP[2]"}));
  const DirNode& third = *view.volume.dirNodes[0]->children.At(4);
  EXPECT_EQ(third.dupIndex, 2);
  std::string plain = Name(third, view.config, false);
  EXPECT_EQ(Name(third, view.config), plain + "[3]");
  EXPECT_EQ(plain, "NAME.3" + std::string(31, ' ') + "0000 8000 8000 0000 FF 00");

  // A file and a directory with the same display name do not count against
  // each other: a pattern short enough lets a directory name match a file's.
  ViewOptions shortNames = Config(kDirStructTree);
  // Without blanks in the pattern the file is named "A.3 " plus 20 digits, 24 characters in all,
  // which fits a 26-byte directory name. It has no double blank either, so ShortName returns it
  // whole.
  ASSERT_TRUE(CompilePattern("<len><start><vars><body><flag><attr>", shortNames.naming.compiledPattern));
  MbdBuilder mixed(fixtures::kFormatSmall);
  mixed.AddDirectory(0, "TOP", 0);
  mixed.AddDirectory(1, "A.3 0000800080000000FF00", 0);
  mixed.AddDirectory(2, "A.3 0000800080000000FF00", 0);
  mixed.AddFile(0, File("A"));
  mixed.AddFile(0, File("A"));
  View both(mixed.Build(), shortNames);
  // Counted together, the two files would be [3] and [4]; counted by kind they start over.
  EXPECT_EQ(both.Lines(both.Start()), (Lines{"A.3 0000800080000000FF00", "A.3 0000800080000000FF00[2]",
                                             "A.3 0000800080000000FF00", "A.3 0000800080000000FF00[2]"}));
}

TEST(ViewNames, DirectoryNamesAreEscapedAndTrimmed) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddDirectory(1, "A*B:C#", 0);
  disk.AddDirectory(2, "DIR...", 0);
  disk.AddDirectory(3, "con", 0);
  disk.AddDirectory(4, "Nul.bak", 0);  // Windows opens it as the device NUL too
  disk.AddDirectory(5, "", 0);         // as formatting leaves a directory
  std::vector<uint8_t> image = disk.Build();
  View tree(image);
  // Characters that Windows forbids are written as # and their hexadecimal code, and so is #
  // itself, or reading back would be ambiguous. Trailing dots are escaped one by one. For a device
  // name each letter before the dot is escaped, so "Nul.bak" keeps its ".bak".
  EXPECT_EQ(tree.Lines(tree.Start()),
            (Lines{"A#2AB#3AC#23", "DIR#2E#2E#2E", "#63#6F#6E", "#4E#75#6C.bak", "#20"}));
  View plain(image, Config(kDirStructPlain));
  EXPECT_EQ(Name(*plain.volume.dirNodes[1], plain.config), " 001 A#2AB#3AC#23");
  EXPECT_EQ(Name(*plain.volume.dirNodes[2], plain.config), " 002 DIR#2E#2E#2E");
  // A blank name shows as the escape of a space, never as nothing (a path
  // starting with "\", or a folder name ending in a space that Windows drops),
  // and reads back as the blank name.
  std::string blank = Name(*plain.volume.dirNodes[5], plain.config);
  EXPECT_EQ(blank, " 005 #20");
  uint8_t back[26];
  ParseDirHostName(blank.data(), blank.size(), back, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 26), std::string(26, ' '));
}

TEST(ViewNodes, KindsDatesAndLengths) {
  MbdBuilder disk(fixtures::kFormatSmall);
  uint32_t dirDate = fixtures::DosDateTime(1999, 12, 31, 23, 59, 58);
  disk.AddDirectory(0, "TOP", 0, dirDate);
  disk.AddDirectory(1, "X", 2);
  disk.AddDirectory(2, "Y", 1);
  auto good = disk.AddFile(0, File("good", 1500));
  auto broken = disk.AddFile(0, File("broken", 1500));
  disk.SetFatEntry(broken.sectors.back(), 0x8401);  // more than a sector
  MbdFile odd = File("odd");
  odd.dateTime = (13u << 21) | (0u << 16) | (60u << 5);  // month 13, day 0, minute 60
  disk.AddFile(0, odd);
  View view(disk.Build());
  ASSERT_TRUE(view.status.ok());
  const DirNode& top = *view.volume.dirNodes[0];
  const DirNode& group = *view.volume.root->children.At(1);
  EXPECT_EQ(bsdos::entryDateTime(top), dirDate);
  EXPECT_EQ(bsdos::entryDateTime(group), fixtures::DosDateTime(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(bsdos::entryDateTime(*view.volume.root), fixtures::DosDateTime(1980, 1, 1, 0, 0, 0));
  // Each field is clamped by itself: month 13 to 12, day 0 to 1, minute 60 to 59. The year bits
  // are 0, which is 1980, and stay so.
  EXPECT_EQ(bsdos::entryDateTime(*top.children.At(2)), (12u << 21) | (1u << 16) | (59u << 5));
  EXPECT_EQ(bsdos::fileLength(*top.children.At(0)), 1500);
  // The last sector's FAT entry claims 1025 bytes, so the chain is refused and the length is
  // reported as -1.
  EXPECT_EQ(bsdos::fileLength(*top.children.At(1)), -1);
  EXPECT_EQ(top.children.At(0)->fileEntry - view.image.data(), good.offset);
  EXPECT_FALSE(bsdos::isDeleted(group));
  EXPECT_FALSE(bsdos::isDeleted(top));

  // A node outside the image is fatal first, a directory next.
  EXPECT_EXIT(bsdos::fileLength(group), testing::ExitedWithCode(10), "Not an mbd file");
  EXPECT_EXIT(bsdos::fileLength(top), testing::ExitedWithCode(10), "Not a file");
}

TEST(ViewFailures, EveryRefusalWithItsMessageOrCode) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddFile(0, File("file"));
  std::vector<uint8_t> image = disk.Build();

  View view(image);
  ASSERT_TRUE(view.status.ok());
  // The volume already holds a view, and a second build is refused instead of replacing it.
  Status again = bsdos::buildView(view.volume, kDirStructTree, false);
  EXPECT_EQ(again.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(again.text(), "Error 7984");

  DirNode* node = nullptr;
  ASSERT_TRUE(bsdos::makeNode(view.volume, &node).ok());
  EXPECT_EQ(node->dirNumber, -1);
  EXPECT_EQ(node->volume, &view.volume);
  EXPECT_TRUE(bsdos::setVirtual(*node, std::string(19, 'v').c_str()).ok());
  Status tooLong = bsdos::setVirtual(*node, std::string(20, 'v').c_str());
  EXPECT_EQ(tooLong.flags, StatusFailed | StatusShow);
  EXPECT_STREQ(tooLong.text(), "Error 807");
  for (DirNode* notDirectory : {view.volume.root, view.volume.dirNodes[0]->children.At(0)}) {
    Status refused = bsdos::loadEntries(*notDirectory, false);
    EXPECT_EQ(refused.flags, StatusFailed | StatusShow);
    EXPECT_STREQ(refused.text(), "ERROR 675");
  }
  // setDirectory drops what the node held before.
  ASSERT_TRUE(bsdos::setDirectory(*node, 0).ok());
  EXPECT_TRUE(node->inImage && node->isDirectory && node->dirHeader != nullptr);
  EXPECT_STREQ(node->virtualName, "");
  ASSERT_TRUE(bsdos::loadEntries(*node, false).ok());
  EXPECT_EQ(node->children.Count(), 1u);
  // Making a node virtual drops its loaded children and its header, just as setDirectory dropped
  // the virtual name.
  ASSERT_TRUE(bsdos::setVirtual(*node, "V").ok());
  EXPECT_EQ(node->children.Count(), 0u);
  EXPECT_EQ(node->dirHeader, nullptr);

  // An existing directory starting outside the image, or with a broken chain.
  std::vector<uint8_t> outside = image;
  // The descriptor's word holds the existence bit 0x8000 and the first sector. The image has
  // sectors 0 to 31, so 32 is just outside. Opening the volume still succeeds, as it compares the
  // descriptor's bits without checking this sector; the build is what fails.
  PutU16(&outside[disk.DescriptorOffset(0) + 2], 0x8000 | 32);
  std::vector<uint8_t> unreadable = image;
  PutU16(&unreadable[disk.DescriptorOffset(0) + 2], 0x8000 | 31);  // a free sector
  struct Case {
    std::vector<uint8_t>* image;
    const char* reason;
  } cases[] = {{&outside, "directory starts outside the disk"},
               {&unreadable, "chain reaches a free or reserved sector"}};
  for (const Case& c : cases) {
    View failed(*c.image);
    EXPECT_EQ(ToHostCode(failed.status), E_BAD_ARCHIVE) << c.reason;
    EXPECT_STREQ(failed.status.reason, c.reason);
    EXPECT_EQ(failed.volume.root, nullptr);
    // A refused build leaves no partial view: the root and each of the slots are null.
    for (DirNode* slot : failed.volume.dirNodes) EXPECT_EQ(slot, nullptr);
  }

  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  EXPECT_EXIT((void)bsdos::buildView(volume, 3, false), testing::ExitedWithCode(10), "unknown DirStructView");
}

TEST(ViewNodes, TearingDownFreesEveryNode) {
  MbdBuilder disk(fixtures::kFormatSmall);
  disk.AddDirectory(0, "TOP", 0);
  disk.AddFile(0, File("file"));
  std::vector<uint8_t> image = disk.Build();
  Volume volume;
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  ASSERT_TRUE(bsdos::buildView(volume, kDirStructPlain, false).ok());
  EXPECT_EQ(volume.nodes.Count(), 258u);  // root, 256 slots, one file
  // Teardown clears the volume's pointer to the image but leaves the caller's buffer alone, which
  // is why the same bytes can be opened again below.
  bsdos::TearDownVolume(volume);
  EXPECT_EQ(volume.nodes.Count(), 0u);
  EXPECT_EQ(volume.root, nullptr);
  EXPECT_EQ(volume.image, nullptr);
  EXPECT_EQ(volume.sectorCount, 0u);
  // Torn down, the volume takes a new image and view; LeakSanitizer sees the rest.
  ASSERT_TRUE(bsdos::openVolume(volume, image.data(), image.size(), true).ok());
  EXPECT_TRUE(bsdos::buildView(volume, kDirStructTree, true).ok());
}

}  // namespace

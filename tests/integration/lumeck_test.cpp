// The Lumeck plug-in through its real DLL, driven as the file manager drives it.
#include <gtest/gtest.h>

#include <random>

#include "tests/integration/lumeck_images.h"
#include "tests/integration/support.h"

namespace {

using lumeck_it::kSlot;
using lumeck_it::MakeImage;
using lumeck_it::SlotBytes;
const char kDestPathMessage[] = "DestPath is not null.\nPlease report this error to plugin author.";

const host::WcxPlugin& Lumeck() { return it::LoadWcx(IT_DLL("Lumeck.wcx")); }

host::WcxWalk Walk(const std::string& image, host::BoxLog& log,
                   std::function<host::WcxAction(const host::WcxEntry&)> decide = nullptr) {
  host::WalkOptions options;
  options.decide = decide;
  // A refused call can leave the plug-in on the same disk, so the walk has to accept the same
  // entry again: the DestPath test below sees 0.mbd twice.
  options.maxRepeats = 3;
  return host::Walk(Lumeck(), image, options, log);
}

// Leaves destPath alone and puts the full target into destName, the only form the plug-in accepts;
// the DestPath test sets the other field on purpose.
host::WcxAction Extract(const std::string& target) {
  host::WcxAction action;
  action.operation = PK_EXTRACT;
  action.destName = target;
  return action;
}

TEST(LumeckListing, NamesWidenWithTheDiskCount) {
  it::ScratchFolder folder;
  // The width is that of the highest disk number, not of the count: 10 disks end at 9 and need one
  // digit, 11 end at 10 and need two, 101 end at 100 and need three. Lower numbers are padded with
  // zeros to that width.
  struct Case {
    uint64_t disks;
    const char* first;
    const char* last;
  } cases[] = {{1, "0.mbd", "0.mbd"}, {10, "0.mbd", "9.mbd"}, {11, "00.mbd", "10.mbd"},
               {101, "000.mbd", "100.mbd"}, {125, "000.mbd", "124.mbd"}};
  for (const auto& c : cases) {
    std::string image = folder.Path("disks" + std::to_string(c.disks) + ".mbh");
    // Listing depends on the file's length and not on its contents, so a sparse file stands for up
    // to 250 MiB without writing them.
    it::MakeSparseFile(image, c.disks * kSlot);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    ASSERT_EQ(walk.openResult, 0);
    ASSERT_EQ(walk.entries.size(), c.disks);
    EXPECT_EQ(walk.entries.front().name, c.first);
    EXPECT_EQ(walk.entries.back().name, c.last);
    EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
    EXPECT_EQ(walk.closeResult, 0);
    EXPECT_TRUE(log.boxes.empty());
  }
}

TEST(LumeckListing, EveryHeaderFieldAndReadHeaderDoesNotAdvance) {
  it::ScratchFolder folder;
  std::string image = folder.Path("two.mbh");
  it::MakeSparseFile(image, 2 * kSlot);
  // DOS times count seconds in steps of two, so an even second survives the conversion exactly.
  // The leap day checks the date part as well.
  uint64_t written = it::LocalToFileTime(2024, 2, 29, 13, 45, 58);
  it::SetLastWrite(image, written);

  host::BoxLog log;
  int calls = 0;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry&) {
    ++calls;
    return host::WcxAction{};
  });
  ASSERT_EQ(walk.entries.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const host::WcxEntry& entry = walk.entries[i];
    EXPECT_EQ(entry.name, i == 0 ? "0.mbd" : "1.mbd");
    EXPECT_EQ(entry.arcName, image);
    // A disk is stored as a plain slot, so the packed and unpacked sizes are both the slot size.
    EXPECT_EQ(entry.packSize, int64_t(kSlot));
    EXPECT_EQ(entry.unpSize, int64_t(kSlot));
    EXPECT_EQ(entry.fileTime, it::FileTimeToLocalDos(written));
    EXPECT_EQ(host::FormatDosTime(entry.fileTime), "2024-02-29 13:45:58");
    // The OR is zero only if all six fields are zero.
    EXPECT_EQ(entry.flags | entry.attr | entry.hostOS | entry.fileCRC | entry.unpVer | entry.method, 0);
    EXPECT_EQ(entry.cmtState, 0);  // the whole documented record is cleared
    EXPECT_EQ(entry.recordOverrun, "");
  }

  // ReadHeaderExW twice without ProcessFileW describes the same disk.
  host::BoxLog log2;
  std::vector<std::string> names;
  // An ASSERT inside the lambda leaves only the lambda, and the test carries on after it. The
  // comparison of `names` below then fails too, since fewer than two names were collected.
  host::CallResult call = host::RunOnWorker(
      [&] {
        std::wstring path = host::FromUtf8(image);
        tOpenArchiveDataW data = {};
        // ArcName is a plain pointer into `path`, so the string has to stay alive and unchanged
        // during the open call.
        data.ArcName = reinterpret_cast<WcxChar16*>(&path[0]);
        HANDLE handle = Lumeck().OpenArchiveW(&data);
        ASSERT_NE(handle, nullptr);
        tHeaderDataExW header;
        for (int i = 0; i < 2; ++i) {
          ASSERT_EQ(Lumeck().ReadHeaderExW(handle, &header), 0);
          names.push_back(host::ToUtf8(reinterpret_cast<char16_t*>(header.FileName)));
        }
        EXPECT_EQ(Lumeck().CloseArchive(handle), 0);
      },
      log2);
  EXPECT_FALSE(call.threadEnded);
  EXPECT_EQ(names, (std::vector<std::string>{"0.mbd", "0.mbd"}));
}

TEST(LumeckListing, EmptyImageListsNothing) {
  it::ScratchFolder folder;
  std::string image = folder.Path("empty.mbh");
  // Zero is a whole number of slots, so the image opens with result 0 and the first header read
  // already reports the end.
  it::WriteFileBytes(image, {});
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log);
  EXPECT_EQ(walk.openResult, 0);
  EXPECT_TRUE(walk.entries.empty());
  EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
}

TEST(LumeckListing, RefusedImagesGetTheirCodeAndNoMessage) {
  it::ScratchFolder folder;
  // Only whole multiples of the 2 MiB slot are images. 3 * 1048576 is one and a half slots, and
  // kSlot + 1024 is one slot with a remainder, so having at least one full slot is not enough.
  struct Case {
    uint64_t size;
    int code;
  } cases[] = {{1, E_UNKNOWN_FORMAT}, {kSlot - 1, E_UNKNOWN_FORMAT}, {3 * 1048576, E_UNKNOWN_FORMAT},
               {kSlot + 1024, E_UNKNOWN_FORMAT}};
  for (const auto& c : cases) {
    std::string image = folder.Path("size" + std::to_string(c.size) + ".mbh");
    it::MakeSparseFile(image, c.size);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    EXPECT_FALSE(walk.opened) << c.size;
    EXPECT_EQ(walk.openResult, c.code) << c.size;
    EXPECT_TRUE(log.boxes.empty()) << c.size;
  }

  host::BoxLog log;
  EXPECT_EQ(Walk(folder.Path("missing.mbh"), log).openResult, E_EOPEN);

  // Last written in 1979 (local time): no DOS time, so the image cannot be opened.
  std::string old = folder.Path("old.mbh");
  // The size is valid, so the time alone decides whether this file opens.
  it::MakeSparseFile(old, kSlot);
  it::SetLastWrite(old, it::LocalToFileTime(1979, 12, 31, 23, 0, 0));
  EXPECT_EQ(Walk(old, log).openResult, E_EOPEN);
  // DOS dates begin on 1 January 1980, so this is the first moment that can be expressed; the time
  // refused above lies one hour earlier. The file is otherwise the same.
  it::SetLastWrite(old, it::LocalToFileTime(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(Walk(old, log).openResult, 0);
  EXPECT_TRUE(log.boxes.empty());
}

TEST(LumeckListing, ArchivePathLimit) {
  it::ScratchFolder folder;
  // \\?\ paths reach beyond MAX_PATH; build one of exactly 1,023 and 1,024 characters.
  std::string base = "\\\\?\\" + folder.path();
  std::string dir = base;
  // Each round adds 201 characters, so the loop ends with a folder of 803 to 1,003 characters.
  // That leaves room for the separator, some x's and ".mbh", and keeps the file name within the
  // 255 characters a path component may have.
  while (dir.size() < 1023 - 220) {
    dir += "\\" + std::string(200, 'd');
    ASSERT_TRUE(CreateDirectoryW(host::FromUtf8(dir).c_str(), nullptr)) << dir.size();
  }
  for (size_t length : {1023u, 1024u}) {
    // The 1 is the backslash and the 4 is ".mbh"; the x's fill the rest, so both lengths use the
    // same folder.
    std::string image = dir + "\\" + std::string(length - dir.size() - 1 - 4, 'x') + ".mbh";
    ASSERT_EQ(image.size(), length);
    it::MakeSparseFile(image, kSlot);
    host::BoxLog log;
    host::WcxWalk walk = Walk(image, log);
    if (length == 1023) {
      EXPECT_EQ(walk.openResult, 0);
      ASSERT_EQ(walk.entries.size(), 1u);
      // The path comes back whole: 1,023 characters and the terminator exactly fill the header's
      // ArcName of 1,024 characters.
      EXPECT_EQ(walk.entries[0].arcName, image);
      EXPECT_TRUE(log.boxes.empty());
    } else {
      // Here the plug-in shows its own message and returns 1, whereas the refusals for size, a
      // missing file or an old date are silent and give an error code.
      EXPECT_EQ(walk.openResult, 1);
      ASSERT_EQ(log.boxes.size(), 1u);
      EXPECT_EQ(log.boxes[0].caption, "Lumeck error");
      EXPECT_EQ(log.boxes[0].text, "Archive path too long");
      EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
    }
    DeleteFileW(host::FromUtf8(image).c_str());
  }
}

TEST(LumeckExtract, WritesExactlyTheSlotWithTheImageTime) {
  it::ScratchFolder folder;
  std::string image = folder.Path("three.mbh");
  MakeImage(image, 3);
  uint64_t written = it::LocalToFileTime(2001, 9, 8, 7, 6, 4);
  it::SetLastWrite(image, written);

  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    // Only the middle disk is extracted, so an offset wrong by one slot in either direction would
    // deliver the bytes of disk 0 or disk 2.
    return entry.name == "1.mbd" ? Extract(folder.Path("out.mbd")) : host::WcxAction{};
  });
  // Disks passed over without extraction report 0 as well.
  EXPECT_EQ(walk.processResults, (std::vector<int>{0, 0, 0}));
  EXPECT_TRUE(log.boxes.empty());
  EXPECT_EQ(it::ReadFileBytes(folder.Path("out.mbd")), SlotBytes(1));
  EXPECT_EQ(it::GetTimes(folder.Path("out.mbd")).lastWrite, written);

  // The image itself is never changed.
  EXPECT_EQ(it::GetTimes(image).lastWrite, written);
  EXPECT_EQ(it::FileSize(image), 3 * kSlot);
}

// Slots that begin past 4 GiB: their offsets need 64-bit arithmetic in both
// widths, and a slip to 32 bits would reach slot 1 (2049 mod 2048) instead.
TEST(LumeckExtract, SlotsPastFourGiBAreReadAndReplacedWhereTheyLie) {
  it::ScratchFolder folder;
  std::string image = folder.Path("big.mbh");
  // Slot 2048 begins at exactly 4 GiB and slot 2049 at 4 GiB + 2 MiB. Cut to 32 bits, the latter
  // offset is 2 MiB, the start of slot 1. The file is sparse because only two slots need contents.
  it::MakeSparseFile(image, 2050 * kSlot);
  // Slot 1 is the decoy: its bytes differ from those of slot 2049, so a wrapped read shows up in
  // the extracted file and a wrapped write shows up as a change here.
  ASSERT_TRUE(lumeck_it::WriteSlot(image, 1, SlotBytes(1)));
  ASSERT_TRUE(lumeck_it::WriteSlot(image, 2049, SlotBytes(2049)));

  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    return entry.name == "2049.mbd" ? Extract(folder.Path("out.mbd")) : host::WcxAction{};
  });
  ASSERT_EQ(walk.entries.size(), 2050u);
  EXPECT_EQ(walk.entries.back().name, "2049.mbd");
  EXPECT_EQ(walk.processResults.back(), 0);
  EXPECT_EQ(it::ReadFileBytes(folder.Path("out.mbd")), SlotBytes(2049));

  CreateDirectoryW(host::FromUtf8(folder.Path("src")).c_str(), nullptr);
  // Shorter than a slot, so the replacement also has to write 1,277,952 bytes of filler (2,097,152
  // - 819,200) at offsets beyond 4 GiB.
  const std::vector<uint8_t> disk = lumeck_it::DiskBytes(819200, 3);
  it::WriteFileBytes(folder.Path("src\\2049.mbd"), disk);
  host::PackRequest request;
  request.image = image;
  request.srcPath = folder.Path("src") + "\\";
  request.names = {"2049.mbd"};
  EXPECT_EQ(host::Pack(Lumeck(), request, log).result, 0);
  // The same log served the walk and the pack, so this covers both.
  EXPECT_TRUE(log.boxes.empty());
  EXPECT_EQ(lumeck_it::ReadSlot(image, 2049), lumeck_it::FilledSlot(disk));
  EXPECT_EQ(lumeck_it::ReadSlot(image, 1), SlotBytes(1));
  // Replacing happens in place: the length stays the same even though the new disk is shorter than
  // its slot.
  EXPECT_EQ(it::FileSize(image), 2050 * kSlot);
}

TEST(LumeckExtract, TestReadsEverySlotAndSucceeds) {
  it::ScratchFolder folder;
  std::string image = folder.Path("two.mbh");
  MakeImage(image, 2);
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [](const host::WcxEntry&) {
    host::WcxAction action;
    // Testing names no target, so the action carries only the operation.
    action.operation = PK_TEST;
    return action;
  });
  EXPECT_EQ(walk.processResults, (std::vector<int>{0, 0}));
  EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
}

TEST(LumeckExtract, AnExistingTargetGives16StaysUntouchedAndTheWalkGoesOn) {
  it::ScratchFolder folder;
  std::string image = folder.Path("two.mbh");
  MakeImage(image, 2);
  std::string existing = folder.Path("existing.mbd");
  it::WriteFileBytes(existing, {1, 2, 3});
  // An old time set by hand makes any write to the target visible, even one that put the same
  // three bytes back.
  uint64_t existingTime = it::LocalToFileTime(2010, 1, 2, 3, 4, 6);
  it::SetLastWrite(existing, existingTime);

  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry& entry) {
    // The first disk meets the existing file and the second a free name, so a single walk shows
    // both the refusal and the recovery from it.
    return Extract(entry.name == "0.mbd" ? existing : folder.Path("second.mbd"));
  });
  EXPECT_EQ(walk.processResults, (std::vector<int>{E_ECREATE, 0}));
  ASSERT_EQ(walk.entries.size(), 2u);
  EXPECT_EQ(walk.entries[1].name, "1.mbd");  // the failed extraction still advanced
  EXPECT_EQ(it::ReadFileBytes(existing), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(it::GetTimes(existing).lastWrite, existingTime);
  EXPECT_EQ(it::ReadFileBytes(folder.Path("second.mbd")), SlotBytes(1));
  EXPECT_TRUE(log.boxes.empty());
}

TEST(LumeckExtract, ANonNullDestPathIsRefusedWithoutAdvancing) {
  it::ScratchFolder folder;
  std::string image = folder.Path("one.mbh");
  MakeImage(image, 1);
  host::BoxLog log;
  int call = 0;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry&) {
    // `call` tells the two visits to disk 0 apart: the first asks for refused.mbd and, on the next
    // line, gets a destPath; the second asks for taken.mbd without one. Separate names show which
    // of the calls wrote a file.
    host::WcxAction action = Extract(folder.Path(call == 0 ? "refused.mbd" : "taken.mbd"));
    if (call++ == 0) action.destPath = folder.path();
    return action;
  });
  // The refused call leaves the plug-in on disk 0: the next call extracts it.
  EXPECT_EQ(walk.processResults, (std::vector<int>{E_NOT_SUPPORTED, 0}));
  ASSERT_EQ(walk.entries.size(), 2u);
  // Unlike a target that exists or cannot be created, which moves the walk on to the next disk,
  // this refusal lists the same disk again.
  EXPECT_EQ(walk.entries[1].name, "0.mbd");
  EXPECT_FALSE(it::FileExists(folder.Path("refused.mbd")));
  EXPECT_EQ(it::ReadFileBytes(folder.Path("taken.mbd")), SlotBytes(0));
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].caption, "Lumeck error");
  EXPECT_EQ(log.boxes[0].text, kDestPathMessage);
  EXPECT_TRUE(log.boxes[0].ownedByHostWindow);
}

TEST(LumeckExtract, ATargetThatCannotBeCreatedGives16) {
  it::ScratchFolder folder;
  std::string image = folder.Path("one.mbh");
  MakeImage(image, 1);
  host::BoxLog log;
  host::WcxWalk walk = Walk(image, log, [&](const host::WcxEntry&) {
    // The parent folder does not exist, and the plug-in is expected to fail and not to create it.
    return Extract(folder.Path("no-such-folder\\0.mbd"));
  });
  EXPECT_EQ(walk.processResults, (std::vector<int>{E_ECREATE}));
  // The failure still moved past the only disk, so the walk ends normally and does not see 0.mbd
  // again.
  EXPECT_EQ(walk.endCode, E_END_ARCHIVE);
}

TEST(LumeckEntryPoints, CapabilitiesAndTheSingleByteRefusal) {
  const host::WcxPlugin& lumeck = Lumeck();
  // The value is compared as a whole, so a capability bit that is added or dropped fails here.
  EXPECT_EQ(lumeck.GetPackerCaps(), 23);
  // Functions that only refuse or do nothing must still be exported. The calls further down go
  // through some of these pointers, so they are checked first.
  for (auto* exported : {reinterpret_cast<void*>(lumeck.SetProcessDataProcW), reinterpret_cast<void*>(lumeck.PackFilesW),
                         reinterpret_cast<void*>(lumeck.DeleteFilesW), reinterpret_cast<void*>(lumeck.ConfigurePacker),
                         reinterpret_cast<void*>(lumeck.PackFiles), reinterpret_cast<void*>(lumeck.DeleteFiles),
                         reinterpret_cast<void*>(lumeck.SetChangeVolProc), reinterpret_cast<void*>(lumeck.SetChangeVolProcW),
                         reinterpret_cast<void*>(lumeck.SetProcessDataProc)})
    EXPECT_NE(exported, nullptr);

  it::ScratchFolder folder;
  std::string image = folder.Path("one.mbh");
  MakeImage(image, 1);
  const std::vector<uint8_t> before = it::ReadFileBytes(image);
  host::BoxLog log;
  host::WalkOptions options;
  // Switches the walk to the single-byte functions, whose open call refuses before any disk is
  // listed.
  options.ansi = true;
  host::WcxWalk walk = host::Walk(lumeck, image, options, log);
  EXPECT_EQ(walk.openResult, E_NOT_SUPPORTED);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].caption, "Lumeck error");
  EXPECT_EQ(log.boxes[0].text, "Total Commander version 7.50 or later is REQUIRED");
  EXPECT_TRUE(log.boxes[0].ownedByHostWindow);

  // Packing and deleting through the single-byte forms say the same, once each,
  // and change nothing; the rest answer 24 or nothing, silently.
  it::WriteFileBytes(folder.Path("0.mbd"), std::vector<uint8_t>(1024, 0x11));
  host::BoxLog packLog;
  host::PackRequest request;
  request.image = image;
  request.srcPath = folder.path() + "\\";
  request.names = {"0.mbd"};
  request.ansi = true;
  EXPECT_EQ(host::Pack(lumeck, request, packLog).result, E_NOT_SUPPORTED);
  host::BoxLog deleteLog;
  // The `true` chooses the single-byte form of the delete call; the wide form is called directly
  // below and gives the same code without a box.
  EXPECT_EQ(host::Delete(lumeck, image, {"0.mbd"}, true, deleteLog).result, E_NOT_SUPPORTED);
  for (const host::BoxLog* caught : {&packLog, &deleteLog}) {
    ASSERT_EQ(caught->boxes.size(), 1u);
    EXPECT_EQ(caught->boxes[0].text, "Total Commander version 7.50 or later is REQUIRED");
  }
  host::BoxLog quiet;
  // Starting from zero matters: if the worker stopped before a call, its result would stay 0 and
  // fail the comparison with E_NOT_SUPPORTED.
  int results[3] = {};
  host::RunOnWorker(
      [&] {
        std::wstring path = host::FromUtf8(image), names = L"0.mbd";
        // The list of names ends with an empty name, that is, with two terminators. The string
        // supplies one itself and the pushed zero is the other.
        names.push_back(0);
        results[0] = lumeck.DeleteFilesW(&path[0], &names[0]);
        // Null arguments are enough here because these forms have to answer without looking at
        // them.
        results[1] = lumeck.ReadHeader(nullptr, nullptr);
        results[2] = lumeck.ProcessFile(nullptr, PK_EXTRACT, nullptr, nullptr);
        // These return nothing, so the test can only check that they come back and that no box
        // appears.
        lumeck.SetChangeVolProc(nullptr, nullptr);
        lumeck.SetChangeVolProcW(nullptr, nullptr);
        lumeck.SetProcessDataProc(nullptr, nullptr);
      },
      quiet);
  EXPECT_EQ(results[0], E_NOT_SUPPORTED);
  EXPECT_EQ(results[1], E_NOT_SUPPORTED);
  EXPECT_EQ(results[2], E_NOT_SUPPORTED);
  EXPECT_TRUE(quiet.boxes.empty());
  // Compares against the bytes read before the first call, so it covers every open, pack and
  // delete attempt in this test.
  EXPECT_EQ(it::ReadFileBytes(image), before);
}

// Any file at all may be handed to OpenArchiveW: it answers with a code, never
// crashes, and leaves the file as it was, closed.
TEST(LumeckBadInput, AnyFileGetsACodeAndIsLeftClosedAndUnchanged) {
  it::ScratchFolder folder;
  // The seed is fixed and the generator's output is defined by the C++ standard, so a failure
  // comes back with the same bytes on the next run.
  std::mt19937 random(20261214);
  // Of these only 0, kSlot and 2 * kSlot are whole numbers of slots; the others sit just beside a
  // boundary or far below one slot.
  const uint64_t sizes[] = {0, 1, 2, 17, 1023, 1024, kSlot - 1, kSlot, kSlot + 1, 2 * kSlot, 5 * kSlot + 3};
  for (uint64_t size : sizes) {
    std::string path = folder.Path("any" + std::to_string(size) + ".bin");
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    it::WriteFileBytes(path, bytes);
    uint64_t time = it::GetTimes(path).lastWrite;

    host::BoxLog log;
    host::WcxWalk walk = Walk(path, log, [&](const host::WcxEntry&) {
      host::WcxAction action;
      action.operation = PK_TEST;
      return action;
    });
    EXPECT_FALSE(walk.call.threadEnded);
    // The length alone decides, so even random bytes count as an image when they fill whole slots:
    // 2 * kSlot lists two disks, while 5 * kSlot + 3 is refused and lists none.
    bool image = size % kSlot == 0;
    EXPECT_EQ(walk.openResult, image ? 0 : E_UNKNOWN_FORMAT) << size;
    EXPECT_EQ(walk.entries.size(), image ? size / kSlot : 0) << size;
    EXPECT_TRUE(log.boxes.empty());

    // Closed again: the file can be opened without sharing and deleted.
    HANDLE exclusive = CreateFileW(host::FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE) << size;
    // The handle shares nothing, so it has to be closed before the file is read back on the next
    // line.
    CloseHandle(exclusive);
    EXPECT_EQ(it::ReadFileBytes(path), bytes) << size;
    // Equal bytes would not reveal a rewrite with the same contents; the last-write time does.
    EXPECT_EQ(it::GetTimes(path).lastWrite, time) << size;
    EXPECT_TRUE(DeleteFileW(host::FromUtf8(path).c_str()));
  }
}

}  // namespace

/*
 * Resolves host paths against the directory view of an open volume and creates the directories and
 * files they call for. PackIntoVolume runs one Packer for a single call: Run builds the view,
 * checks that the volume can be written, walks subPath to a target node and then takes the addList
 * entries one by one from that target. Path components go through FindOrCreate, file data through
 * PackFile. The created_ list links the entries: it records the directories made so far, so that
 * later entries with the same path reuse them. The first failed Status stops the loops and is
 * returned.
 */
#include "parvel_wcx/pack_volume.h"

#include <cstring>

#include "bsdos/view.h"
#include "bsdos/volume_write.h"
#include "common/legacy_texts.h"
#include "common/string.h"
#include "common/wcx.h"

namespace parvel {

namespace {

using bsdos::DirNode;

const char kNotFound[] = "Destination directory not found";
const char kNoName[] = "..noname..";

// Trailing bytes below "!" do not count when stored names are compared.
size_t TrimmedLength(const uint8_t* bytes, size_t length) {
  while (length > 0 && bytes[length - 1] < '!') --length;
  // "GAMES" followed by three spaces gives 5, the same as an unpadded "GAMES"; a name made only of
  // such bytes gives 0.
  return length;
}

// One directory made during this call; neither pointer is owned. The search node is kept because
// Tree view may make the same name under different parents, and only the pair tells them apart.
struct Created {
  DirNode* node;
  DirNode* under;  // the search node it was created for
};

class Packer {
 public:
  Packer(bsdos::Volume& volume, const ParvelConfig& config, PackSources& sources)
      : volume_(volume), options_(ViewOptionsOf(config)), sources_(sources),
        plain_(config.DirStructViewMode == kDirStructPlain) {}

  // Frees the records made by Remember; the nodes they point to are left alone.
  ~Packer() {
    for (uint32_t i = 0; i < created_.Count(); ++i) Delete(created_.At(i));
  }

  Status Run(const char* subPath, const char* addList, int flags) {
    // The view comes first because the start node, the duplicate numbering and the later lookups
    // work on its nodes.
    Status status = bsdos::buildView(volume_, options_.mode, options_.showDeleted);
    if (status.ok()) status = bsdos::CheckWritable(volume_);
    if (status.failed()) return status;
    start_ = bsdos::startNode(volume_.root, options_);
    status = bsdos::numberDuplicates(*start_, options_);
    if (status.failed()) return status;
    // Read once, so that the directories made in this call carry the same time.
    now_ = sources_.Now();

    if (plain_ && (subPath == nullptr || subPath[0] == 0) && IsNumberedRequest(addList))
      return MakeNumberedDirectory(addList);
    // Tested before SubPath is walked, so an empty list creates no directories.
    if (addList[0] == 0) return Status::Success();

    // SubPath names the same node for every entry: directories it creates are
    // found again by the name they were created under.
    DirNode* target = start_;
    // Empty components are skipped, so leading, doubled and trailing separators make no
    // difference. A null or empty subPath leaves the target at start_.
    for (const char* at = subPath; at != nullptr && *at != 0 && status.ok();) {
      size_t length = 0;
      while (at[length] != 0 && !IsPathSeparator(at[length])) ++length;
      if (length != 0) status = FindOrCreate(target, at, length, true, true);
      at += length;
      if (*at != 0) ++at;
    }
    // PackEntry takes target by value, so the directories one entry walks into do not move the
    // starting point of the next.
    for (const char* entry = addList; *entry != 0 && status.ok(); entry += strlen(entry) + 1)
      status = PackEntry(target, entry, (flags & PK_PACK_SAVE_PATHS) != 0);
    return status;
  }

 private:
  // The host's request to make a directory by number at the top: a lone entry
  // of three digits, a separator, a name and a final separator.
  static bool IsNumberedRequest(const char* addList) {
    size_t length = strlen(addList);
    // A second NUL right after the first entry's shows that it is the only one; the test for zero
    // length comes first so that this read stays inside an empty list. Six is the shortest form:
    // three digits, two separators and a name of one character.
    if (length == 0 || addList[length + 1] != 0 || length < 6) return false;
    for (int i = 0; i < 3; ++i)
      if (addList[i] < '0' || addList[i] > '9') return false;
    if (!IsPathSeparator(addList[3]) || !IsPathSeparator(addList[length - 1])) return false;
    for (size_t i = 4; i + 1 < length; ++i)
      if (IsPathSeparator(addList[i])) return false;
    return true;
  }

  Status MakeNumberedDirectory(const char* entry) {
    // For "012\Games\" the number is 12, the name starts at offset 4 and its length is 10 - 5 = 5,
    // which leaves out the digits and both separators.
    uint32_t number = (entry[0] - '0') * 100u + (entry[1] - '0') * 10u + (entry[2] - '0');
    if (number >= bsdos::DirTable::kDirectories) return Status::Message(kNotFound);
    const char* name = entry + 4;
    size_t length = strlen(entry) - 5;
    DirNode* node = volume_.dirNodes[number];
    Status status = bsdos::createDirectoryAt(*node, name, length, name, length, now_);
    if (status.ok()) status = Remember(node, start_);
    return status;
  }

  // Splits the entry after its last separator. "a\b\c.txt" has last = 4: a and b are found or
  // created, then c.txt is packed. "a\b\" has last equal to its length, so nothing is left to do
  // after the directories. Without savePaths the leading components are skipped, and an entry of
  // the second kind does nothing.
  Status PackEntry(DirNode* current, const char* entry, bool savePaths) {
    size_t length = strlen(entry);
    size_t last = length;
    while (last > 0 && !IsPathSeparator(entry[last - 1])) --last;  // the last component starts here
    Status status;
    for (size_t from = 0; from < last && status.ok();) {
      size_t end = from;
      while (end < last && !IsPathSeparator(entry[end])) ++end;
      if (savePaths && end > from) status = FindOrCreate(current, entry + from, end - from, false, true);
      from = end + 1;
    }
    if (status.failed() || last == length) return status;
    // A directory may also come without a final separator, so the source is asked before the entry
    // is taken for a file.
    if (sources_.IsDirectory(entry)) return FindOrCreate(current, entry + last, length - last, false, true);
    return PackFile(current, entry, entry + last, length - last);
  }

  Status PackFile(DirNode* current, const char* entry, const char* name, size_t length) {
    if (!current->isDirectory || bsdos::isDeleted(*current)) return Status::Message(legacy_text::kPackTargetNotDirectory);
    DirNode* directory = current;
    if (current == volume_.root) {
      // Files at the root go into directory 0, or into "..noname.." when there
      // is no directory 0 to take them.
      DirNode* zero = volume_.dirNodes[0];
      if (zero == nullptr || zero->dirHeader == nullptr || bsdos::isDeleted(*zero)) {
        // FindOrCreate changes the pointer it is given, so it gets a local copy and volume_.root
        // keeps its value.
        DirNode* root = volume_.root;
        Status found = FindOrCreate(root, kNoName, sizeof kNoName - 1, false, false);
        if (found.failed()) return found;
        directory = root;
      } else {
        directory = zero;
      }
    } else if (!current->inImage) {
      return Status::Message("Invalid target directory");
    }
    PackSources::File file;
    Status status = sources_.Open(entry, &file);
    if (status.failed()) return status;
    status = bsdos::createFile(*directory, name, length, file.bytes, file.size, file.dateTime, options_.naming);
    // The source's bytes are valid only until Close, so it follows createFile. It also runs when
    // createFile failed, and that earlier failure is the one returned.
    KeepFirstFailure(status, sources_.Close());
    return status;
  }

  // The directory `name` (`length` bytes) under `current`, created when there
  // is none; `current` becomes it. SubPath components (`fromSubPath`) are only
  // looked up in Tree view.
  Status FindOrCreate(DirNode*& current, const char* name, size_t length, bool fromSubPath, bool strip) {
    // Plain view has its directories on one level, so the lookup is made at start_ whatever
    // `current` is; Tree view looks among the children of `current`.
    DirNode* search = plain_ ? start_ : current;
    bool byCreation = plain_ || !fromSubPath;
    if (byCreation) {
      // Matches the text a directory was asked for, byte for byte. The filters given to FindChild
      // and FindByStoredName both pass over nodes with a createdName, so this loop is where such
      // directories are found again.
      for (uint32_t i = 0; i < created_.Count(); ++i) {
        const Created& made = *created_.At(i);
        String& text = made.node->createdName;
        if (made.under == search && text.Length() == length && memcmp(text.CStr(), name, length) == 0) {
          current = made.node;
          return Status::Success();
        }
      }
    }

    DirNode* found = nullptr;
    Status status = bsdos::FindChild(*search, true, name, length, options_,
                                     plain_ ? AcceptInPlainView : AcceptInTreeView, &found);
    if (status.failed()) return status;
    if (found != nullptr) {
      // AcceptInTreeView refuses deleted nodes, so this case arises in Plain view alone.
      if (bsdos::isDeleted(*found)) {
        // A missing Plain-view slot, named by its number: made there.
        status = bsdos::createDirectoryAt(*found, kNoName, sizeof kNoName - 1, name, length, now_);
        if (status.ok()) status = Remember(found, search);
        if (status.failed()) return status;
      }
      current = found;
      return Status::Success();
    }

    if (byCreation) {
      found = FindByStoredName(*search, name, length, strip);
      if (found != nullptr) {
        current = found;
        return Status::Success();
      }
    }
    // In Tree view SubPath must already exist; in Plain view a missing component is created below.
    if (!plain_ && fromSubPath) return Status::Message(kNotFound);

    DirNode* made = nullptr;
    status = bsdos::createDirectory(*current, name, length, name, length, strip, now_, &made);
    // In Tree view `search` and `current` are the same node, so the new directory joins its
    // parent's children. In Plain view it is reached through created_ instead.
    if (status.ok() && !plain_) status = search->children.Add(made);
    if (status.ok()) status = Remember(made, search);
    if (status.ok()) current = made;
    return status;
  }

  // Deleted nodes pass, since FindOrCreate turns such a slot into a directory.
  static bool AcceptInPlainView(DirNode& node, const bsdos::ViewOptions&) {
    return node.createdName.Length() == 0;
  }
  static bool AcceptInTreeView(DirNode& node, const bsdos::ViewOptions&) {
    return node.createdName.Length() == 0 && !bsdos::isDeleted(node);
  }

  // The first existing directory among the children whose stored name is the
  // component's. Directories and groups come before a node's files, and the
  // ones created in this call (after the files) are not looked at.
  DirNode* FindByStoredName(DirNode& search, const char* name, size_t length, bool strip) {
    uint8_t wanted[bsdos::kDirNameLength];
    ParseDirHostName(name, length, wanted, strip);
    // Both names are compared without their trailing padding, and the lengths first, so memcmp
    // sees only names of equal length.
    size_t wantedLength = TrimmedLength(wanted, sizeof wanted);
    for (uint32_t i = 0; i < search.children.Count(); ++i) {
      DirNode* child = search.children.At(i);
      if (!child->isDirectory) break;
      if (!child->inImage || child->dirHeader == nullptr || child->createdName.Length() != 0) continue;
      const uint8_t* stored = child->dirHeader + bsdos::DirHeader::kDirName;
      if (TrimmedLength(stored, bsdos::kDirNameLength) == wantedLength && memcmp(stored, wanted, wantedLength) == 0)
        return child;
    }
    return nullptr;
  }

  // created_ holds the record once Add succeeds; after a failed Add the destructor would not see
  // it, so it is freed here.
  Status Remember(DirNode* node, DirNode* under) {
    Created* made = New<Created>();
    if (made == nullptr) return Status::OutOfMemory();
    made->node = node;
    made->under = under;
    Status added = created_.Add(made);
    if (added.failed()) Delete(made);
    return added;
  }

  bsdos::Volume& volume_;
  const bsdos::ViewOptions options_;
  PackSources& sources_;
  const bool plain_;
  // Set by Run before the first lookup. PackFile compares with volume_.root, not with this node.
  DirNode* start_ = nullptr;
  uint32_t now_ = 0;
  List<Created> created_;
};

}  // namespace

Status PackIntoVolume(bsdos::Volume& volume, const ParvelConfig& config, const char* subPath, const char* addList,
                      int flags, PackSources& sources) {
  Packer packer(volume, config, sources);
  return packer.Run(subPath, addList, flags);
}

}  // namespace parvel

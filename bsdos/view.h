// The directory view over a volume: the tree of nodes that the host browses.
//
// Plain view lists all 256 directory slots under the root, in number order.
// Tree view hangs each directory under its parent; a directory whose parent is
// missing sits at the root, and directories whose parent links form a loop are
// gathered under a virtual "CYCLE<n>" group at the root. The order of the
// root's and every directory's subdirectories is the completion order of the
// strongly connected components of the parent links (see buildView), followed
// by the directory's files in their on-disk order.
#pragma once
#include <cstdint>

#include "bsdos/child_index.h"
#include "bsdos/view_options.h"
#include "bsdos/volume.h"
#include "common/list.h"
#include "common/status.h"
#include "common/string.h"

namespace bsdos {

constexpr uint32_t kVirtualNameSize = 20;  // at most 19 characters


// A node of the view, made zeroed by makeNode and owned by its volume's `nodes`.
// Kinds: the root (virtual, empty name); "CYCLE" groups (virtual, isGroup);
// directories (inImage, isDirectory); files (inImage, not isDirectory).
struct DirNode {
  Volume* volume;
  bool inImage;      // a directory or file of the image; false for virtual nodes
  bool isDirectory;  // directories and virtual nodes
  bool isGroup;      // a "CYCLE" group
  bool inCycle;      // a directory inside a "CYCLE" group
  int32_t dirNumber;     // 0..255 for directory nodes, else -1
  uint8_t* fileEntry;    // file nodes: the 32-byte FileEntry in the image
  uint8_t* dirHeader;    // directories that exist: the DirHeader in the image
  List<DirNode> children;  // not owning: subdirectories, then files
  String createdName;    // the host name a running packing created it under
  int32_t dupIndex;      // earlier siblings of the same kind and display name
  char virtualName[kVirtualNameSize];
  bool virtualDeleted;
  // Writing: where the search for a free entry slot goes on (0: at the
  // directory's first sector), and the chain steps taken to get there; every
  // slot before it is known to be taken.
  uint32_t slotSector;
  uint32_t slotOffset;
  uint32_t slotSteps;
  ChildIndex names;  // the children by display name, made at the first lookup
};

// A zeroed node with dirNumber -1, appended to the volume's nodes.
Status makeNode(Volume& volume, DirNode** out);
// Resets `node` into the directory node of number `d` (0..255); dirHeader
// points to the first sector of an existing directory (13 when that sector is
// outside the image) and stays null for a missing one.
Status setDirectory(DirNode& node, uint32_t d);
// Resets `node` into a virtual node; a name of 20 characters or more is refused.
Status setVirtual(DirNode& node, const char* name);

// Builds the whole view in `mode` (kDirStructPlain or kDirStructTree; any
// other is fatal) and stores its root in the volume. A second build over one
// volume is refused. On failure dirNodes is cleared; nodes made so far stay
// owned by the volume.
Status buildView(Volume& volume, uint32_t mode, bool showDeleted);
// Appends a directory node's file nodes: live entries, and with `showDeleted`
// deleted ones too (never all-zero slots). 13 for an unreadable directory.
Status loadEntries(DirNode& node, bool showDeleted);

// A file node's host name (AppendFileHostName), a directory's escaped name
// (in Plain view after " NNN ", or "NNN" alone for a missing one), or a virtual
// node's name; with `withSuffix` the duplicate suffix "[n]" follows.
Status displayName(String& out, const DirNode& node, const ViewOptions& options, bool withSuffix);
// Sets dupIndex of every child of every node in the subtree below `node`.
Status numberDuplicates(DirNode& node, const ViewOptions& options);
// The node whose children the host sees at the archive's top: directory 0 when
// AutoEnterDir0 is on in Tree view and it is the root's only child, else the root.
DirNode* startNode(DirNode* root, const ViewOptions& options);

// The first child of `parent` of the kind asked for (directories and groups,
// or files) whose display name with its duplicate suffix is `name`, compared
// byte for byte, and that `accept` takes; null when there is none. The names
// are formatted once per node, at its first lookup, so a lookup costs the same
// however many siblings there are. Nodes added to `parent` after that first
// lookup are not found (packing finds those by the name it created them under).
Status FindChild(DirNode& parent, bool directories, const char* name, size_t length, const ViewOptions& options,
                 bool (*accept)(DirNode&, const ViewOptions&), DirNode** out);

bool isDeleted(const DirNode& node);
// The data length of a file node, -1 when its chain is invalid. Fatal for a
// node outside the image ("Not an mbd file") and for a directory ("Not a file").
int32_t fileLength(const DirNode& node);
// The sanitised date and time of the node's FileEntry or DirHeader; 1980-01-01
// 00:00:00 for a node that has neither.
uint32_t entryDateTime(const DirNode& node);

}  // namespace bsdos

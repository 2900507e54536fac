/*
 * Builds the node tree through which a disk image's directories and files are browsed, and names
 * and finds nodes in it. buildView makes the directory nodes, links them flat or by parent, then
 * adds the file entries; only a complete tree becomes volume.root. numberDuplicates must run on
 * the tree before names with suffixes are asked for, since displayName reads dupIndex and
 * FindChild indexes the names it returns. Nodes point into the image, so they are of use only
 * while it stays in memory.
 */
#include "bsdos/view.h"

#include <cstring>

#include "common/counting_set.h"
#include "common/fatal.h"
#include "common/heap.h"
#include "common/legacy_texts.h"
#include "common/naming.h"

namespace bsdos {
namespace {

const char kInvalidEdge[] = "Invalid edge in graph";
const char kGroupName[] = "CYCLE";

constexpr uint32_t kVertices = DirTable::kDirectories;
constexpr uint32_t kStackCapacity = 261;
// Larger than any visit number, which run from 0 to kVertices - 1, so taking the smaller lowlink
// never picks a finished vertex.
constexpr int32_t kFinished = static_cast<int32_t>(kVertices);

// The parent links as a graph: a vertex per directory number, and at most one
// edge per vertex (an existing directory to its parent), so each vertex's edge
// list is made once, with its only edge. Components are numbered in the order
// in which Tarjan's search completes them; that order is the listing order.
// Its guards cannot fire with 256 vertices of one edge each.
class ParentGraph {
 public:
  Status Create() {
    if (created_) return Status::Message(legacy_text::kStackCreatedTwice);
    created_ = true;
    for (uint32_t v = 0; v < kVertices; ++v) edge_[v] = -1;
    return Status::Success();
  }

  Status AddEdge(uint32_t from, uint32_t to) {
    if (from >= kVertices || to >= kVertices) return Status::Message(kInvalidEdge);
    // A second edge would overwrite the first, since there is one slot per vertex.
    if (edge_[from] >= 0) FatalError("already initialized");
    edge_[from] = static_cast<int32_t>(to);
    return Status::Success();
  }

  Status FindComponents() {
    // Visit numbers, stack depth and component count are not reset, so one graph allows one
    // search.
    if (searched_) return Status::Unshown(legacy_text::kSearchRestarted);
    searched_ = true;
    for (uint32_t v = 0; v < kVertices; ++v) index_[v] = lowlink_[v] = component_[v] = -1;
    for (uint32_t v = 0; v < kVertices; ++v) {
      if (component_[v] != -1) continue;
      Status visited = Visit(v);
      if (visited.failed()) return visited;
    }
    return Status::Success();
  }

  uint32_t Component(uint32_t v) const { return static_cast<uint32_t>(component_[v]); }
  uint32_t ComponentCount() const { return static_cast<uint32_t>(components_); }

 private:
  // Recursion depth is at most the number of vertices: each visit pushes one.
  Status Visit(uint32_t v) {
    index_[v] = lowlink_[v] = visits_++;
    Status pushed = Push(v);
    if (pushed.failed()) return pushed;
    int32_t low = lowlink_[v];
    // Take directory 0 with parent 1 and directory 1 with parent 0. Vertex 0 gets number 0 and
    // visits 1, which gets number 1, finds lowlink 0 at its parent and returns unfinished. Back in
    // 0 nothing is lower, so 1 and 0 are popped into one component.
    if (edge_[v] >= 0) {
      uint32_t w = static_cast<uint32_t>(edge_[v]);
      if (index_[w] == -1) {
        Status visited = Visit(w);
        if (visited.failed()) return visited;
      }
      if (lowlink_[w] < low) low = lowlink_[w];
    }
    if (low < lowlink_[v]) {
      // v belongs to a component rooted further down the stack and stays there until that root
      // pops it.
      lowlink_[v] = low;
      return Status::Success();
    }
    // v roots a component; finished vertices can no longer lower a lowlink.
    for (;;) {
      uint32_t w = Pop();
      component_[w] = components_;
      lowlink_[w] = kFinished;
      if (w == v) break;
    }
    // A parent outside v's component was finished before v, so it has the lower component number
    // and PlaceTree reaches it first.
    ++components_;
    return Status::Success();
  }

  Status Push(uint32_t v) {
    if (depth_ >= kStackCapacity) return Status::Message("Capacity of stack is too large");
    stack_[depth_++] = v;
    return Status::Success();
  }

  uint32_t Pop() {
    if (depth_ == 0) FatalError("No elements in stack");
    return stack_[--depth_];
  }

  bool created_ = false;
  bool searched_ = false;
  int32_t edge_[kVertices];
  // Order of visit, -1 while unvisited.
  int32_t index_[kVertices];
  // Lowest visit number found so far, or kFinished once the vertex has its component.
  int32_t lowlink_[kVertices];
  int32_t component_[kVertices];
  uint32_t stack_[kStackCapacity];
  uint32_t depth_ = 0;
  int32_t visits_ = 0;
  int32_t components_ = 0;
};

// Clears a node but leaves `volume` set, which setDirectory reads right afterwards.
void ResetNode(DirNode& node) {
  node.inImage = false;
  node.isDirectory = false;
  node.isGroup = false;
  node.inCycle = false;
  node.dirNumber = -1;
  node.fileEntry = nullptr;
  node.dirHeader = nullptr;
  node.children.Clear();
  node.createdName.Clear();
  node.dupIndex = 0;
  memset(node.virtualName, 0, sizeof node.virtualName);
  node.virtualDeleted = false;
  node.slotSector = node.slotOffset = node.slotSteps = 0;
  node.names.Clear();
}

// The parent link is a single byte, 0 to 255, so it is always a valid vertex; dirHeader must not
// be null.
uint32_t ParentOf(const DirNode& directory) { return directory.dirHeader[DirHeader::kParentDir]; }

// A directory that does not exist (a Plain-view slot, or one deleted while the
// view is in use) has no name of its own: it is shown by its number.
Status AppendDirectoryName(String& out, const DirNode& node, bool plainView) {
  if (plainView && node.dirHeader != nullptr) {
    Status space = out.AppendChar(' ');
    if (space.failed()) return space;
  }
  if (plainView || node.dirHeader == nullptr) {
    // A missing slot ends after its number; in Plain view an existing directory reads as space,
    // number, space, name.
    Status number = AppendNumber(out, static_cast<uint32_t>(node.dirNumber), 3, true);
    if (number.failed() || node.dirHeader == nullptr) return number;
    Status space = out.AppendChar(' ');
    if (space.failed()) return space;
  }
  return AppendDirHostName(out, node.dirHeader + DirHeader::kDirName);
}

Status MakeGroup(Volume& volume, uint32_t groupNumber, DirNode** out) {
  Status made = makeNode(volume, out);
  if (made.failed()) return made;
  // At most 128 groups, so the name never comes near the limit.
  char name[kVirtualNameSize] = {};
  // The five letters of CYCLE are copied without their terminator and the digits follow at offset
  // 5, so group 1 becomes CYCLE1.
  memcpy(name, kGroupName, sizeof kGroupName - 1);
  WriteDecimal(name + sizeof kGroupName - 1, groupNumber);
  Status named = setVirtual(**out, name);
  if (named.failed()) return named;
  (*out)->isGroup = true;
  return Status::Success();
}

// Tree view: each component in completion order, a lone directory under its
// parent (or at the root), a loop of directories in a group of its own.
Status PlaceTree(Volume& volume, DirNode& root) {
  ParentGraph graph;
  Status status = graph.Create();
  for (uint32_t d = 0; d < kVertices && status.ok(); ++d)
    if (volume.dirNodes[d] != nullptr) status = graph.AddEdge(d, ParentOf(*volume.dirNodes[d]));
  if (status.ok()) status = graph.FindComponents();
  if (status.failed()) return status;

  // The existing directories of each component, in increasing number:
  // members[q + 1] counts component q, so that start[q] is where it begins.
  uint32_t members[kVertices + 1] = {};
  uint32_t ordered[kVertices];
  for (uint32_t d = 0; d < kVertices; ++d)
    if (volume.dirNodes[d] != nullptr) ++members[graph.Component(d) + 1];
  // With directory 0 in component 0 and directories 1 and 2 in component 1, members[1] is 1 and
  // members[2] is 2, giving start[0] = 0, start[1] = 1 and ordered = 0, 1, 2.
  uint32_t start[kVertices + 1] = {};
  for (uint32_t q = 1; q <= kVertices; ++q) start[q] = start[q - 1] + members[q];
  // A moving copy of start: each directory takes the next place of its component, while start
  // keeps the beginnings.
  uint32_t fill[kVertices];
  memcpy(fill, start, sizeof fill);
  for (uint32_t d = 0; d < kVertices; ++d)
    if (volume.dirNodes[d] != nullptr) ordered[fill[graph.Component(d)]++] = d;

  uint32_t groups = 0;
  // Components of directories that do not exist have a count of 0 and are passed over.
  for (uint32_t q = 0; q < graph.ComponentCount() && status.ok(); ++q) {
    uint32_t count = members[q + 1];
    const uint32_t* first = ordered + start[q];
    if (count == 1) {
      DirNode* node = volume.dirNodes[first[0]];
      uint32_t parent = ParentOf(*node);
      // A directory that names itself or a missing directory as its parent goes to the root.
      DirNode* under = parent != first[0] && volume.dirNodes[parent] != nullptr ? volume.dirNodes[parent] : &root;
      status = under->children.Add(node);
    } else if (count > 1) {
      DirNode* group = nullptr;
      status = MakeGroup(volume, ++groups, &group);
      if (status.ok()) status = root.children.Add(group);
      for (uint32_t i = 0; i < count && status.ok(); ++i) {
        DirNode* node = volume.dirNodes[first[i]];
        // The loop's members are linked to the group and not to one another, so the result is a
        // tree and NumberSubtree's recursion ends.
        node->inCycle = true;
        status = group->children.Add(node);
      }
    }
  }
  return status;
}

Status BuildNodes(Volume& volume, uint32_t mode, bool showDeleted, DirNode** rootOut) {
  DirNode* root = nullptr;
  Status status = makeNode(volume, &root);
  if (status.ok()) status = setVirtual(*root, "");
  if (status.failed()) return status;

  // All directory nodes are made before any is linked, because a parent may have a higher number
  // than its child.
  for (uint32_t d = 0; d < kVertices; ++d) {
    const uint8_t* descriptor = DescriptorOf(volume, d);
    if (descriptor == nullptr) return Status::Refused(E_BAD_ARCHIVE, kTableOutsideImage);
    // Plain view keeps every slot, so its loop below can add all of dirNodes; Tree view leaves
    // missing directories null.
    if (mode != kDirStructPlain && !DirDescriptor::Exists(descriptor)) continue;
    DirNode* node = nullptr;
    status = makeNode(volume, &node);
    if (status.ok()) status = setDirectory(*node, d);
    if (status.failed()) return status;
    volume.dirNodes[d] = node;
  }

  if (mode == kDirStructPlain) {
    for (uint32_t d = 0; d < kVertices && status.ok(); ++d) status = root->children.Add(volume.dirNodes[d]);
  } else {
    status = PlaceTree(volume, *root);
  }
  // Files after every directory link, so that a directory lists its
  // subdirectories first.
  for (uint32_t d = 0; d < kVertices && status.ok(); ++d) {
    DirNode* node = volume.dirNodes[d];
    if (node != nullptr && !isDeleted(*node)) status = loadEntries(*node, showDeleted);
  }
  if (status.ok()) *rootOut = root;
  return status;
}

Status NumberChildren(DirNode& node, const ViewOptions& options, String& name) {
  CountingSet seen;
  for (uint32_t i = 0; i < node.children.Count(); ++i) {
    DirNode* child = node.children.At(i);
    name.Clear();
    // Names are compared without suffix, since the suffix is what is being worked out.
    Status status = displayName(name, *child, options, false);
    uint32_t earlier = 0;
    // Files and directories are counted apart, so a file and a directory of the same name both
    // stay without a suffix.
    if (status.ok())
      status = seen.Add(child->isDirectory ? 1 : 0, reinterpret_cast<const uint8_t*>(name.CStr()), name.Length(),
                        &earlier);
    if (status.failed()) return status;
    child->dupIndex = static_cast<int32_t>(earlier);
  }
  return Status::Success();
}

Status NumberSubtree(DirNode& node, const ViewOptions& options, String& name) {
  if (node.children.Count() == 0) return Status::Success();
  Status status = NumberChildren(node, options, name);
  for (uint32_t i = 0; i < node.children.Count() && status.ok(); ++i)
    status = NumberSubtree(*node.children.At(i), options, name);
  return status;
}

}  // namespace

Status makeNode(Volume& volume, DirNode** out) {
  *out = nullptr;
  DirNode* node = New<DirNode>();
  if (node == nullptr) return Status::OutOfMemory();
  node->volume = &volume;
  node->dirNumber = -1;
  // Once added, the node stays in volume.nodes: code that fails later does not delete it, and only
  // a failed Add frees it here.
  Status added = volume.nodes.Add(node);
  if (added.failed()) {
    Delete(node);
    return added;
  }
  *out = node;
  return Status::Success();
}

Status setDirectory(DirNode& node, uint32_t d) {
  ResetNode(node);
  node.inImage = true;
  node.isDirectory = true;
  node.dirNumber = static_cast<int32_t>(d);
  const Volume& volume = *node.volume;
  const uint8_t* descriptor = DescriptorOf(volume, d);
  if (descriptor == nullptr) return Status::Refused(E_BAD_ARCHIVE, kTableOutsideImage);
  // A missing slot is accepted with a null dirHeader, which Plain view relies on.
  if (!DirDescriptor::Exists(descriptor)) return Status::Success();
  uint32_t firstSector = DirDescriptor::FirstSector(descriptor);
  // Checked before the pointer is formed, so that a sector beyond the addressable ones never
  // becomes a header address.
  if (firstSector >= AddressableSectors(volume)) return Status::Refused(E_BAD_ARCHIVE, kDirectoryOutsideDisk);
  node.dirHeader = volume.image + size_t{firstSector} * kSectorSize;
  return Status::Success();
}

Status setVirtual(DirNode& node, const char* name) {
  ResetNode(node);
  node.isDirectory = true;
  size_t length = strlen(name);
  if (length >= kVirtualNameSize) return Status::Message(legacy_text::kVirtualNameTooLong);
  memcpy(node.virtualName, name, length + 1);
  return Status::Success();
}

Status buildView(Volume& volume, uint32_t mode, bool showDeleted) {
  if (volume.root != nullptr) return Status::Message(legacy_text::kViewBuiltTwice);
  if (mode != kDirStructPlain && mode != kDirStructTree) FatalError("unknown DirStructView");
  for (DirNode*& node : volume.dirNodes) node = nullptr;
  DirNode* root = nullptr;
  Status built = BuildNodes(volume, mode, showDeleted, &root);
  if (built.failed()) {
    // The nodes made so far stay in volume.nodes, but dirNodes must not point to a half-linked
    // tree; root is still null, so another attempt is allowed.
    for (DirNode*& node : volume.dirNodes) node = nullptr;
    return built;
  }
  volume.root = root;
  return Status::Success();
}

Status loadEntries(DirNode& node, bool showDeleted) {
  if (!node.inImage || !node.isDirectory) return Status::Message(legacy_text::kNotADirectory);
  Volume& volume = *node.volume;
  ChainReader reader;
  Status status = openDirectory(reader, volume, static_cast<uint32_t>(node.dirNumber), showDeleted);
  while (status.ok()) {
    const uint8_t* entry = NextDirEntry(reader);
    if (entry == nullptr) break;
    DirNode* file = nullptr;
    status = makeNode(volume, &file);
    if (status.failed()) break;
    file->inImage = true;
    // The same address as entry, formed from volume.image so that it has that pointer's type and
    // no cast is needed.
    file->fileEntry = volume.image + (entry - volume.image);
    status = node.children.Add(file);
  }
  return status;
}

Status displayName(String& out, const DirNode& node, const ViewOptions& options, bool withSuffix) {
  Status status;
  if (!node.inImage)
    status = out.Append(node.virtualName);
  else if (!node.isDirectory)
    status = AppendFileHostName(out, node.fileEntry, options.naming);
  else
    status = AppendDirectoryName(out, node, options.mode == kDirStructPlain);
  // The first of several equal names has dupIndex 0 and stays plain; dupIndex 1 is shown as [2].
  if (status.failed() || !withSuffix || node.dupIndex <= 0) return status;
  status = out.AppendChar('[');
  if (status.ok()) status = AppendDecimal(out, static_cast<uint32_t>(node.dupIndex) + 1);
  if (status.ok()) status = out.AppendChar(']');
  return status;
}

Status numberDuplicates(DirNode& node, const ViewOptions& options) {
  String name;
  return NumberSubtree(node, options, name);
}

DirNode* startNode(DirNode* root, const ViewOptions& options) {
  if (!options.autoEnterDir0 || options.mode != kDirStructTree || root->children.Count() != 1)
    return root;
  DirNode* only = root->children.At(0);
  // A group as the only child has dirNumber -1 and no header, so the root stays the start.
  return only->dirHeader != nullptr && only->dirNumber == 0 ? only : root;
}

Status FindChild(DirNode& parent, bool directories, const char* name, size_t length, const ViewOptions& options,
                 bool (*accept)(DirNode&, const ViewOptions&), DirNode** out) {
  *out = nullptr;
  String text;
  ChildIndex& index = parent.names;
  // The index is built on the first lookup and kept, with the names as they read at that time;
  // later lookups need the same options, children and dupIndex values.
  if (!index.Ready()) {
    Status status = index.Prepare(parent.children.Count());
    for (uint32_t i = 0; i < parent.children.Count() && status.ok(); ++i) {
      const DirNode& child = *parent.children.At(i);
      text.Clear();
      status = displayName(text, child, options, true);
      if (status.ok()) index.Add(ChildIndex::Key(child.isDirectory, text.CStr(), text.Length()), i);
    }
    // Clearing lets the next lookup build the index again instead of using a half-filled one.
    if (status.failed()) {
      index.Clear();
      return status;
    }
  }
  uint64_t key = ChildIndex::Key(directories, name, length);
  for (uint32_t at = index.First(key); at != ChildIndex::kNone; at = index.Next(key, at)) {
    DirNode& child = *parent.children.At(index.Child(at));
    if (child.isDirectory != directories || !accept(child, options)) continue;
    // Equal keys are all but certainly equal names; the name decides.
    text.Clear();
    Status status = displayName(text, child, options, true);
    if (status.failed()) return status;
    if (text.Length() == length && memcmp(text.CStr(), name, length) == 0) {
      *out = &child;
      return Status::Success();
    }
  }
  // No match is a success with a null *out, so callers must test the pointer as well as the
  // status.
  return Status::Success();
}

bool isDeleted(const DirNode& node) {
  if (!node.inImage) return node.virtualDeleted;
  if (!node.isDirectory) return !FileEntry::IsLive(node.fileEntry);
  const uint8_t* descriptor = DescriptorOf(*node.volume, static_cast<uint32_t>(node.dirNumber));
  // A directory whose descriptor cannot be reached counts as deleted too.
  return descriptor == nullptr || !DirDescriptor::Exists(descriptor);
}

int32_t fileLength(const DirNode& node) {
  if (!node.inImage) FatalError("Not an mbd file");
  if (node.isDirectory) FatalError("Not a file");
  return FileEntryLength(*node.volume, node.fileEntry);
}

uint32_t entryDateTime(const DirNode& node) {
  // Files carry fileEntry and existing directories dirHeader; one of the two must be set.
  return entryDateTime(node.fileEntry != nullptr ? node.fileEntry : node.dirHeader);
}

}  // namespace bsdos

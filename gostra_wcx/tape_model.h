// A tape image as the Gostra plug-in lists it: its blocks grouped into entries
// (a header block with the data block that follows it, a header alone, or a
// lone data block), with every value the host is told computed once. A TAP
// file is nothing but such blocks; a TZX file holds them in its data blocks,
// among blocks of other kinds that are not listed.
#pragma once
#include <cstdint>

#include "common/list.h"
#include "common/status.h"
#include "gostra_wcx/gostra_config.h"
#include "gostra_wcx/tape_format.h"

namespace gostra {

constexpr uint32_t kMaxTapeEntries = 100000;
extern const char kTooManyTapeEntries[];  // "Too many files in TAP image."

// A file that starts with the TZX signature is a TZX tape, whatever its name;
// every other file is a TAP tape.
enum class TapeForm : uint8_t { Tap, Tzx };
TapeForm TapeFormOf(const uint8_t* bytes, uint64_t size);

struct TapeEntry {
  const uint8_t* dataBlock = nullptr;    // flag byte of the data block in the image
  const uint8_t* headerBlock = nullptr;  // flag byte of the header block in the image
  uint8_t dataPrefix = 0;                // bytes of the data block's image block before its flag
  uint8_t headerPrefix = 0;              // the same for the header block (a TAP length word: 2)
  uint32_t dataBlockLength = 0;          // L of the data block
  bool dataComplete = false;             // L >= 2 and the block lies inside the image
  uint32_t packedSize = 0;               // the bytes of its blocks in the image
  uint32_t unpackedSize = 0;             // exactly what extraction writes
  uint32_t index = ~0u;
  uint32_t headerlessNumber = 0;         // 1, 2, 3, ... among entries without header
  uint32_t duplicateCount = 0;           // earlier entries listed under the same name
  uint32_t trdosParams = 0;              // low word TR-DOS start, high word length
  bool hasHeader = false;
  bool headerless = false;
  uint32_t trailerLength = 0;            // 4 when the autostart trailer follows
  uint8_t trailer[kTrailerSize] = {};
  uint32_t hobetaPadding = 0;
  bool writeHobetaHeader = false;
  bool fitsHobeta = false;
  uint8_t hobetaHeader[trdos::HobetaHeader::kSize] = {};
  bool inParvelForm = false;
  uint8_t bsdosEntry[32] = {};           // a BS-DOS FileEntry (Parvel-compatible form)

  // The 17 header bytes, the payload and its length P.
  const uint8_t* header() const { return headerBlock + 1; }
  const uint8_t* payload() const { return dataBlock + 1; }
  uint32_t payloadLength() const { return dataBlock && dataBlockLength >= 2 ? dataBlockLength - 2 : 0; }
};

// The entries of one image; owns them. They are made in blocks of many
// entries: a tape of 100,000 entries then costs a hundred allocations, not
// 100,000, which is what its open time would be made of.
class TapeEntries {
 public:
  TapeEntries() = default;
  TapeEntries(const TapeEntries&) = delete;
  TapeEntries& operator=(const TapeEntries&) = delete;
  ~TapeEntries();

  uint32_t Count() const { return list_.Count(); }
  TapeEntry* At(uint32_t index) const { return list_.At(index); }
  // A new entry at the end, as freshly made (zero-filled, no index yet); fails
  // beyond kMaxTapeEntries.
  Status Append(TapeEntry** added);

  static constexpr uint32_t kBlockEntries = 1024;

 private:
  List<TapeEntry> list_;   // every entry, in order
  List<TapeEntry> blocks_; // the blocks they live in
  uint32_t usedInBlock_ = kBlockEntries;
};

// The listed image: what the entries are derived from, and the entries.
struct TapeModel {
  GostraConfig config = GostraDefaults();  // the copy taken when the image was opened
  TapeForm form = TapeForm::Tap;
  uint32_t dosTime = 0;           // the image's last write, MS-DOS date << 16 | time
  TapeEntries entries;
  uint32_t headerlessCount = 0;
  uint32_t headerlessDigits = 0;  // decimal digits of headerlessCount
  uint32_t outlinedCount = 0;     // a tape outlined for deleting: its entries, not kept
};

// One tape block as a TAP file holds it: its flag byte, its length L (flag,
// payload and checksum), and how many bytes before the flag belong to it in
// the image (a TAP length word; a TZX block's ID and fields).
struct TapeBlock {
  const uint8_t* flag = nullptr;
  uint32_t length = 0;
  uint32_t prefix = 0;
  bool header = false;    // flag 0x00 and L = 19
  bool complete = false;  // all L bytes lie inside the image
};

// The tape blocks of an image in order: in a TAP file every block, in a TZX
// file the ones its data blocks carry (0x10, 0x11, 0x14); its other blocks are
// walked past by the lengths the format gives them.
class TapeBlockReader {
 public:
  TapeBlockReader(const uint8_t* bytes, uint64_t size);
  // The next tape block; false at the end of the image, and when the image is
  // broken here, with `status` 13 (no room for a TAP block's length and flag, a
  // TAP header block cut short, a length of 0) or 12 (a wrong header checksum).
  // A TAP data block that runs past the end is the last block, not complete. A
  // TZX block that runs past the end of the file, or an ID the format does not
  // define, ends the walk there, before it (stoppedEarly).
  bool Next(TapeBlock& block, Status& status);

  TapeForm form() const { return form_; }
  // The walk of a TZX file ended before the end of the file: what follows
  // cannot be told apart from damage.
  bool stoppedEarly() const { return stoppedEarly_; }
  // A block that names other blocks by their distance was walked past.
  bool sawPositionDependent() const { return positionDependent_; }

 private:
  bool NextTap(TapeBlock& block, Status& status);
  bool NextTzx(TapeBlock& block, Status& status);

  const uint8_t* bytes_;
  uint64_t size_;
  uint64_t offset_ = 0;
  TapeForm form_;
  bool stoppedEarly_ = false;
  bool positionDependent_ = false;
};

// The blocks of an image grouped into entries, one entry at a time: a header
// block with the data block right after it, a header block alone (another
// header follows, or the image ends), or a lone data block. A walk that must
// not keep every entry (deleting) goes through the image with this as
// parseImage does.
class TapeBlockWalk {
 public:
  TapeBlockWalk(const uint8_t* bytes, uint64_t size) : reader_(bytes, size) {}
  // Sets the blocks of the next entry (headerBlock, dataBlock, their prefixes,
  // dataBlockLength, dataComplete) in a fresh `entry`; false at the end of the
  // image, and when it is broken here, with the reader's `status`.
  bool Next(TapeEntry& entry, Status& status);
  const TapeBlockReader& reader() const { return reader_; }

 private:
  bool Take(TapeBlock& block, Status& status);

  TapeBlockReader reader_;
  // The block read after a header to see whether it belongs to it.
  bool ahead_ = false;
  bool aheadRead_ = false;
  TapeBlock aheadBlock_;
  Status aheadStatus_;
};

// The values of one entry that listing reports, from its blocks, its position
// (`index`, and `headerlessNumber` for an entry without header) and the
// model's configuration, dosTime and headerlessDigits.
void DeriveEntry(TapeEntry& entry, const TapeModel& model);

// Groups the blocks of `bytes` (size below 2^31) into entries and derives every
// entry's values from `config` and `dosTime`. 13 for a broken block structure,
// 12 for a wrong header checksum, a shown message beyond 100,000 entries. The
// entries point into `bytes`, which must outlive the model.
Status parseImage(TapeModel& model, const uint8_t* bytes, uint64_t size);

}  // namespace gostra

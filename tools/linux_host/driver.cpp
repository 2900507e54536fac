/*
 * Plays the Linux file manager towards packer and content plug-ins: loads the shared library,
 * lists, packs and deletes through it, and reads field values. Plugin::Load looks up the exports
 * and can run ExtensionInitialize, which hands over CatchBox as the message box; the boxes shown
 * gather in Boxes(). WalkArchive, Pack and Delete then call the plug-in on a worker thread and
 * wait for it, so a plug-in that ends its thread does not take the caller along, while GetValue
 * stays on the caller's thread. Progress goes through one global pointer, so only one Pack may run
 * at a time.
 */
#include "tools/linux_host/driver.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "common/host_extension.h"

namespace linux_host {
namespace {

using archive_walk::kCanary;
// Keeps the log and the printed lines whole when boxes come from several threads.
std::mutex gBoxLock;

// The host's message box: caught, printed when asked, answered with OK.
int CatchBox(char* text, char* caption, int32_t flags) {
  std::lock_guard<std::mutex> hold(gBoxLock);
  CaughtBox box{caption ? caption : "", text ? text : "", flags};
  Boxes().boxes.push_back(box);
  if (Boxes().echo) {
    std::string line = FormatBox(box) + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
    // Flushed at once, so the box is in the output even if the plug-in crashes next.
    fflush(stdout);
  }
  return 1;
}

template <typename F>
void Find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<uint8_t>(text[i]);
    uint32_t c = lead;
    // The lead byte gives the length. For C3 A9 that is 2, the mask 0x3F >> 1 leaves 3 of the
    // lead, and 3 << 6 joined with 0x29 makes U+00E9.
    int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > 1) c = lead & (0x3F >> (length - 1));
    // A sequence cut short by the end of the text uses the bytes that are there and reads no
    // further.
    for (int k = 1; k < length && i + k < text.size(); ++k) c = (c << 6) | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    i += length;
    if (c >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten,
      // 0x200, give DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    uint32_t c = *text;
    // Reading text[1] is possible because *text is not 0: at worst it is the terminator, which
    // fails the range test.
    if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// What a plug-in may not have done to the host's record: write CmtState
// (which the host set) or beyond the record.
template <typename Record>
std::string RecordProblem(const Record& record) {
  // Looks at single bytes, so a write to part of the field counts as well; kCanary and 0 both
  // pass.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record.CmtState);
  for (size_t k = 0; k < sizeof record.CmtState; ++k)
    if (bytes[k] != kCanary && bytes[k] != 0) return "CmtState was written";
  return "";
}

std::string ModeProblem(const Entry& entry) {
  bool directory = S_ISDIR(entry.attr);
  // The whole mode has to match, permission bits included: 0100600 is reported just as 0 is.
  int expected = directory ? (S_IFDIR | 0755) : (S_IFREG | 0644);
  if (entry.attr == expected) return "";
  char text[64];
  snprintf(text, sizeof text, "FileAttr 0%o is no st_mode of a file or directory", static_cast<unsigned>(entry.attr));
  return text;
}

template <typename Record>
void Fill(Entry& entry, const Record& record, const std::string& name, int64_t packSize, int64_t unpSize) {
  entry.name = name;
  entry.packSize = packSize;
  entry.unpSize = unpSize;
  entry.fileTime = record.FileTime;
  entry.attr = record.FileAttr;
  entry.cmtState = record.CmtState;
  entry.problem = RecordProblem(record);
  // Only the first problem is kept. ModeProblem reads entry.attr, so it has to run after the copy
  // above.
  if (entry.problem.empty()) entry.problem = ModeProblem(entry);
}

// The callbacks get no context argument, so Pack leaves its Progress here for the length of the
// call.
Progress* gProgress = nullptr;

int ProgressCall(int size) {
  Progress& progress = *gProgress;
  progress.sizes.push_back(size);
  if (progress.echo) printf("progress: (null) %d\n", size), fflush(stdout);
  // stopAt counts calls from 1, and 0 never stops: with 3, the first two calls return 1 and the
  // third returns 0, the request to cancel.
  return progress.stopAt != 0 && int(progress.sizes.size()) == progress.stopAt ? 0 : 1;
}
int ProgressA(char*, int size) { return ProgressCall(size); }
int ProgressW(char16_t*, int size) { return ProgressCall(size); }

template <typename Ch>
std::basic_string<Ch> NameList(const std::vector<std::string>& names) {
  std::basic_string<Ch> list;
  for (const std::string& name : names) {
    if constexpr (sizeof(Ch) == 1)
      list += name;
    else
      list += Utf16(name);
    list.push_back(0);
  }
  // A second 0 ends the list: the names a and b become a, 0, b, 0, 0.
  list.push_back(0);
  return list;
}

// The host passes an invalid handle when it sets the callback for a packing call.
void* const kNoArchive = reinterpret_cast<void*>(~uintptr_t{0});

}  // namespace

BoxLog& Boxes() {
  static BoxLog log;
  return log;
}

std::string FormatBox(const CaughtBox& box) {
  std::string line = "[" + box.caption + "] ";
  // Line feeds become a visible \n and carriage returns vanish, so a text of several lines still
  // prints as one.
  for (char c : box.text) {
    if (c == '\n')
      line += "\\n";
    else if (c != '\r')
      line += c;
  }
  return line;
}

bool Plugin::Load(const std::string& path, const LoadOptions& options, std::string* error) {
  // RTLD_NOW makes an unresolved function fail here instead of at a later call; RTLD_LOCAL keeps
  // this plug-in's symbols from resolving those of another.
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *error = std::string("cannot load ") + path + " (" + dlerror() + ")";
    return false;
  }
  Find(library, "OpenArchive", OpenArchive);
  Find(library, "OpenArchiveW", OpenArchiveW);
  Find(library, "ReadHeader", ReadHeader);
  Find(library, "ReadHeaderExW", ReadHeaderExW);
  Find(library, "ProcessFile", ProcessFile);
  Find(library, "ProcessFileW", ProcessFileW);
  Find(library, "CloseArchive", CloseArchive);
  Find(library, "PackFiles", PackFiles);
  Find(library, "PackFilesW", PackFilesW);
  Find(library, "DeleteFiles", DeleteFiles);
  Find(library, "DeleteFilesW", DeleteFilesW);
  Find(library, "GetPackerCaps", GetPackerCaps);
  Find(library, "ConfigurePacker", ConfigurePacker);
  Find(library, "SetChangeVolProc", SetChangeVolProc);
  Find(library, "SetChangeVolProcW", SetChangeVolProcW);
  Find(library, "SetProcessDataProc", SetProcessDataProc);
  Find(library, "SetProcessDataProcW", SetProcessDataProcW);
  Find(library, "ContentGetDetectString", ContentGetDetectString);
  Find(library, "ContentGetSupportedField", ContentGetSupportedField);
  Find(library, "ContentGetValue", ContentGetValue);
  Find(library, "ContentGetValueW", ContentGetValueW);
  tExtensionInitializeProc initialize = nullptr;
  Find(library, "ExtensionInitialize", initialize);
  bool packer = OpenArchive && ReadHeader && ProcessFile && CloseArchive;
  bool content = ContentGetSupportedField && (ContentGetValue || ContentGetValueW);
  if (options.initialize && initialize != nullptr && packer) {
    // Zeroed, with space for 4096 more pointers behind the known members, so a plug-in that
    // expects a longer record reads null there. StructSize includes that space. The memory is
    // freed at the end of this block, so the plug-in has to copy what it wants to keep.
    auto info = std::make_unique<uint8_t[]>(sizeof(tExtensionStartupInfo) + 4096 * sizeof(void*));
    auto* record = reinterpret_cast<tExtensionStartupInfo*>(info.get());
    record->StructSize = sizeof(tExtensionStartupInfo) + 4096 * sizeof(void*);
    // /opt/p/x.so gives /opt/p/. Without a slash find_last_of returns npos, adding 1 wraps to 0,
    // and the folder is empty.
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    snprintf(record->PluginDir, sizeof record->PluginDir, "%s", folder.c_str());
    // The host hands over its configuration folder ending in "/", as PluginDir.
    std::string configFolder = options.configFolder;
    if (!configFolder.empty() && configFolder.back() != '/') configFolder += '/';
    snprintf(record->PluginConfDir, sizeof record->PluginConfDir, "%s", configFolder.c_str());
    record->MessageBox = CatchBox;
    initialize(record);
  }
  if (!packer && !content) {
    *error = "not a plug-in: neither the packer nor the content exports are there";
    return false;
  }
  return true;
}

bool RunOnWorker(const std::function<void()>& call) {
  // Lives on the caller's stack, which works because pthread_join below waits until the thread is
  // done with it.
  struct Start {
    const std::function<void()>* call;
    bool finished;
  } start{&call, false};
  pthread_t thread;
  auto run = [](void* context) -> void* {
    auto* s = static_cast<Start*>(context);
    (*s->call)();
    // Reached only when the call returns; a plug-in that ends the thread with pthread_exit leaves
    // finished false.
    s->finished = true;
    return nullptr;
  };
  if (pthread_create(&thread, nullptr, run, &start) != 0) return false;
  pthread_join(thread, nullptr);
  return start.finished;
}

namespace {

// How the Linux host takes part in the walk (tools/archive_walk.h).
class WalkSide {
 public:
  using Char16 = char16_t;
  using Entry = linux_host::Entry;
  using Action = linux_host::Action;

  // Keeps references, not copies, so both arguments have to outlive the walk; WalkArchive ensures
  // this by waiting for the worker.
  WalkSide(const Plugin& plugin, const std::function<Action(const Entry&)>& decide)
      : plugin_(plugin), decide_(decide) {}

  std::string AnsiText(const std::string& utf8) { return utf8; }
  std::u16string WideText(const std::string& utf8) { return Utf16(utf8); }
  // DestPath is null and DestName the whole target; a skip gets an empty
  // DestName, never a null one, as the host passes them.
  bool HasDestPath(const Action& action) { return action.destPath; }
  std::string DestPath(const Action& action) { return action.destPath ? "/" : ""; }
  bool HasDestName(const Action&) { return true; }
  // The host sets no progress callback for listing.
  void Opened(void* handle, int) {
    if (handle == nullptr) return;
    // A plug-in in Unicode mode that lacks SetProcessDataProcW is reset through the 8-bit setter.
    if (plugin_.Unicode() && plugin_.SetProcessDataProcW) plugin_.SetProcessDataProcW(handle, nullptr);
    else if (plugin_.SetProcessDataProc) plugin_.SetProcessDataProc(handle, nullptr);
  }
  Entry Take(const tHeaderDataExW& record) {
    Entry entry;
    // The high halves are widened before the shift: high 1 and low 5 make 4294967301.
    Fill(entry, record, Utf8(reinterpret_cast<const char16_t*>(record.FileName)),
         int64_t(uint64_t{record.PackSizeHigh} << 32 | record.PackSize),
         int64_t(uint64_t{record.UnpSizeHigh} << 32 | record.UnpSize));
    return entry;
  }
  Entry Take(const tHeaderData& record) {
    Entry entry;
    Fill(entry, record, record.FileName, record.PackSize, record.UnpSize);
    return entry;
  }
  // Without a decide function each entry gets the default Action.
  Action Decide(const Entry& entry) { return decide_ ? decide_(entry) : Action{}; }
  void Processed(const Entry&, const Action&, int) {}

 private:
  const Plugin& plugin_;
  const std::function<Action(const Entry&)>& decide_;
};

}  // namespace

Walk WalkArchive(const Plugin& plugin, const std::string& image, int openMode,
                 const std::function<Action(const Entry&)>& decide) {
  Walk walk;
  WalkSide side(plugin, decide);
  // The worker fills walk by reference, so what was gathered before the thread ended is still
  // returned.
  walk.threadEnded =
      !RunOnWorker([&] { archive_walk::Run(plugin, side, image, openMode, plugin.Unicode(), 1, walk); });
  return walk;
}

int Pack(const Plugin& plugin, const std::string& image, const std::string& srcPath, const char* subPath,
         const std::vector<std::string>& names, int flags, Progress* progress, bool eightBit) {
  bool unicode = plugin.PackFilesW != nullptr && !eightBit;
  // -1 says that the needed export is not there, -2 below that the worker did not finish;
  // otherwise the plug-in's own code comes back.
  if (!unicode && plugin.PackFiles == nullptr) return -1;
  int result = -1;
  // Set before the worker starts and cleared after it has been joined, so the pointer does not
  // change during the call.
  gProgress = progress;
  bool ended = !RunOnWorker([&] {
    // Without progress the callback is set to null, so that one left from an earlier Pack is not
    // called while gProgress is null.
    if (unicode && plugin.SetProcessDataProcW) plugin.SetProcessDataProcW(kNoArchive, progress ? ProgressW : nullptr);
    else if (plugin.SetProcessDataProc) plugin.SetProcessDataProc(kNoArchive, progress ? ProgressA : nullptr);
    if (unicode) {
      std::u16string wideImage = Utf16(image), wideSrc = Utf16(srcPath);
      // A null subPath must reach the plug-in as null, not as an empty string, so this copy is
      // passed only when there was one.
      std::u16string wideSub = subPath ? Utf16(subPath) : u"";
      std::u16string list = NameList<char16_t>(names);
      result = plugin.PackFilesW(&wideImage[0], subPath ? &wideSub[0] : nullptr, &wideSrc[0], &list[0], flags);
    } else {
      std::string narrowImage = image, src = srcPath, sub = subPath ? subPath : "";
      std::string list = NameList<char>(names);
      result = plugin.PackFiles(&narrowImage[0], subPath ? &sub[0] : nullptr, &src[0], &list[0], flags);
    }
  });
  gProgress = nullptr;
  return ended ? -2 : result;
}

int Delete(const Plugin& plugin, const std::string& image, const std::vector<std::string>& names,
           bool eightBit) {
  // eightBit picks the 8-bit export even when the wide one exists; -1 and -2 mean the same as in
  // Pack.
  bool unicode = plugin.DeleteFilesW != nullptr && !eightBit;
  if (!unicode && plugin.DeleteFiles == nullptr) return -1;
  int result = -1;
  bool ended = !RunOnWorker([&] {
    if (unicode) {
      std::u16string wideImage = Utf16(image), list = NameList<char16_t>(names);
      result = plugin.DeleteFilesW(&wideImage[0], &list[0]);
    } else {
      std::string narrowImage = image, list = NameList<char>(names);
      result = plugin.DeleteFiles(&narrowImage[0], &list[0]);
    }
  });
  return ended ? -2 : result;
}

FieldValue GetValue(const Plugin& plugin, const std::string& file, int field, int maxlen, bool ansi) {
  FieldValue value;
  // The 16 bytes beyond maxlen show overruns and hold an eight-byte number even when maxlen is 0.
  std::vector<uint8_t> buffer(size_t(maxlen > 0 ? maxlen : 0) + 16, kCanary);
  if (!ansi && plugin.ContentGetValueW) {
    std::u16string wide = Utf16(file);
    value.result = plugin.ContentGetValueW(&wide[0], field, 0, buffer.data(), maxlen, 0);
  } else {
    std::string narrow = file;
    value.result = plugin.ContentGetValue(&narrow[0], field, 0, buffer.data(), maxlen, 0);
  }
  if (value.result == ft_numeric_32) {
    int32_t number;
    memcpy(&number, buffer.data(), sizeof number);
    value.text = std::to_string(number);
  } else if (value.result == ft_numeric_64) {
    int64_t number;
    memcpy(&number, buffer.data(), sizeof number);
    value.text = std::to_string(number);
  } else if (value.result == ft_string) {
    value.text = "\"" + std::string(reinterpret_cast<const char*>(buffer.data()), strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size())) + "\"";
  }
  // An empty string from the plug-in already has its two quotes here, so it is not taken for a
  // missing value.
  if (value.text.empty()) value.text = "-";  // no value, as the Windows host shows it
  for (size_t k = size_t(maxlen > 0 ? maxlen : 0); k < buffer.size(); ++k)
    if (buffer[k] != kCanary) value.text += "   !! written past maxlen";
  return value;
}

std::string FormatTime(int unixTime) {
  time_t seconds = unixTime;
  tm local;
  // The question mark stays when the time cannot be converted. The result is local time, so it
  // depends on the time zone.
  char text[32] = "?";
  if (localtime_r(&seconds, &local) != nullptr) strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string EntryLine(const Entry& entry) {
  // Enough even for two sizes of 20 characters: 20 + 1 + 20 + 2 + 19 + 2 + 4 + 2 is 70. The name
  // is added afterwards, so its length is not limited here.
  char line[96];
  snprintf(line, sizeof line, "%12lld %12lld  %s  0x%02X  ", static_cast<long long>(entry.unpSize),
           static_cast<long long>(entry.packSize), FormatTime(entry.fileTime).c_str(), S_ISDIR(entry.attr) ? 0x10 : 0);
  std::string text = line + entry.name;
  if (!entry.problem.empty()) text += "   !! " + entry.problem;
  return text;
}

}  // namespace linux_host

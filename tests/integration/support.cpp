/*
 * Gives the integration tests their surroundings: plug-in DLLs loaded from beside the test
 * program, temporary folders, and files with chosen bytes, sizes and times. Paths travel as UTF-8
 * strings and become wide strings just before a Windows call. Plug-ins come in two ways: one
 * shared instance per name for the whole process, or a private copy with its own settings that
 * lives as long as its object. Most failures are reported through the test framework, while the
 * reading helpers return empty or zero values instead.
 */
#include "tests/integration/support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

namespace it {

// The result has no trailing backslash, so callers add their own separator.
std::string BinFolder() {
  wchar_t path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return host::ToUtf8(folder.substr(0, folder.find_last_of(L'\\')).c_str());
}

std::string ThisWidth(const std::string& fileName) {
  // The suffix is cut and then added again by build: "Lumeck.wcx64" becomes "Lumeck.wcx", and
  // IT_DLL("") appends "64" or nothing.
  bool wide = fileName.size() > 2 && fileName.compare(fileName.size() - 2, 2, "64") == 0;
  std::string base = wide ? fileName.substr(0, fileName.size() - 2) : fileName;
  return base + IT_DLL("");
}

const host::WcxPlugin& LoadWcx(const std::string& fileName) {
  static std::map<std::string, std::unique_ptr<host::WcxPlugin>> loaded;
  // Keyed by the adjusted name, so both spellings of a plug-in share one instance.
  auto& slot = loaded[ThisWidth(fileName)];
  if (!slot) {
    // The slot is filled before loading, so a failed load is reported once and later calls return
    // the same object without another try.
    slot = std::make_unique<host::WcxPlugin>();
    std::string error;
    if (!slot->Load(host::FromUtf8(BinFolder() + "\\" + ThisWidth(fileName)), &error)) {
      ADD_FAILURE() << error;
    }
  }
  return *slot;
}

namespace {
// Works depth first, because RemoveDirectoryW removes only empty folders. A folder that does not
// exist is no problem: the search finds nothing and the final call simply fails.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      // Following these two entries would recurse into the folder itself or climb to its parent.
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // DeleteFileW refuses read-only files, so the attribute is cleared first.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // An open search handle keeps the folder in use, so it must be closed before the removal
    // below.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

std::wstring Wide(const std::string& path) { return host::FromUtf8(path); }

// Asking for attribute access rather than GENERIC_WRITE lets times be set on read-only files too.
// The caller closes the handle.
HANDLE OpenForTimes(const std::string& path) {
  return CreateFileW(Wide(path).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

FILETIME ToFileTime(uint64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(value);
  time.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return time;
}
uint64_t FromFileTime(const FILETIME& time) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}
}  // namespace

ScratchFolder::ScratchFolder() {
  static int counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id separates test programs running at once, the counter the folders within one.
  // GetTempPathW already ends its result with a backslash.
  std::wstring folder = std::wstring(temp) + L"zxit-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(++counter);
  // Process ids are reused, so an interrupted earlier run may have left a folder of this name.
  RemoveTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  path_ = host::ToUtf8(folder.c_str());
}

ScratchFolder::~ScratchFolder() { RemoveTree(Wide(path_)); }

std::string ScratchFolder::Path(const std::string& name) const { return path_ + "\\" + name; }

// Lengths count UTF-8 bytes. A length equal to the scratch path's returns that path itself; a
// shorter one, or one just a single character longer, fails the test.
std::string FolderOfLength(const ScratchFolder& scratch, size_t length) {
  std::string folder = scratch.path();
  while (folder.size() < length) {
    size_t remaining = length - folder.size();  // a separator and a name
    // Stopping the 100-character steps at 120 leaves enough for a last separator and name. From 40
    // to 250: 210 remain, so 101 are added; then 109 remain and are filled by a separator and 108
    // letters.
    folder += "\\" + std::string(remaining > 120 ? 100 : remaining - 1, 'd');
    EXPECT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr)) << folder;
  }
  EXPECT_EQ(folder.size(), length);
  return folder;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  // An empty vector still creates or empties the file, and written stays 0, which matches its
  // size.
  if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Closed before the check, because a failing ASSERT_EQ returns from the function at once.
  CloseHandle(file);
  ASSERT_EQ(written, bytes.size());
}

// A file that cannot be opened gives the same empty result as an empty one; FileExists tells them
// apart.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  GetFileSizeEx(file, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD read = 0;
  if (!bytes.empty()) ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  // Keeps only the bytes that were really read, so a failed read yields an empty vector.
  bytes.resize(read);
  return bytes;
}

// True for folders as well as files.
bool FileExists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeSparseFile(const std::string& path, uint64_t size) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD returned = 0;
  // The result is ignored on purpose: without sparse support the file still gets its length, which
  // is all that is checked at the end.
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  CloseHandle(file);
  ASSERT_EQ(FileSize(path), size);
}

// Asks for the attributes without opening the file. A missing file gives 0, like an empty one.
uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

Times GetTimes(const std::string& path) {
  Times times;
  HANDLE file = OpenForTimes(path);
  // Times that cannot be read stay 0, the defaults of the structure.
  if (file == INVALID_HANDLE_VALUE) return times;
  FILETIME c, a, w;
  if (GetFileTime(file, &c, &a, &w)) {
    times.creation = FromFileTime(c);
    times.lastAccess = FromFileTime(a);
    times.lastWrite = FromFileTime(w);
  }
  CloseHandle(file);
  return times;
}

// Call this after the contents are written, since a later write moves the time again. The null
// arguments leave the other two times as they are.
void SetLastWrite(const std::string& path, uint64_t fileTime) {
  HANDLE file = OpenForTimes(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME time = ToFileTime(fileTime);
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

void SetCreation(const std::string& path, uint64_t fileTime) {
  HANDLE file = OpenForTimes(path);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  FILETIME time = ToFileTime(fileTime);
  EXPECT_TRUE(SetFileTime(file, &time, nullptr, nullptr));
  CloseHandle(file);
}

uint64_t LocalToFileTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME system = {};
  system.wYear = static_cast<WORD>(year);
  system.wMonth = static_cast<WORD>(month);
  system.wDay = static_cast<WORD>(day);
  system.wHour = static_cast<WORD>(hour);
  system.wMinute = static_cast<WORD>(minute);
  system.wSecond = static_cast<WORD>(second);
  FILETIME local, utc;
  SystemTimeToFileTime(&system, &local);
  // Uses the time zone offset in force now, not the one on the given date. FileTimeToLocalDos
  // converts back by the same rule, so the two agree.
  LocalFileTimeToFileTime(&local, &utc);
  return FromFileTime(utc);
}

uint32_t FileTimeToLocalDos(uint64_t fileTime) {
  FILETIME utc = ToFileTime(fileTime), local;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return 0;
  // Noon on 1 January 1980 gives date 0x0021 and time 0x6000, so 0x00216000. A valid date is never
  // 0, as its day and month start at 1.
  return (uint32_t{date} << 16) | time;
}

void WriteSettingsFile(const std::string& path, const std::string& section, const std::vector<std::string>& lines) {
  std::string text = "[" + section + "]\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::vector<std::string> lines;
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) {
    // getline splits at the line feed and leaves the carriage return. Blank lines are dropped, so
    // an index into the result counts only lines with text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string ProfileStruct(const void* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  uint8_t sum = 0;
  // One pass more than there are bytes: the last writes the sum. Bytes 12 F0 add up to 0x102, cut
  // to 02, giving "12F002"; a size of 0 gives "00" without touching data.
  for (size_t k = 0; k <= size; ++k) {
    uint8_t b = k < size ? bytes[k] : sum;
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
    sum = static_cast<uint8_t>(sum + b);
  }
  return text;
}

std::string ProfileRecord(const char* key, const void* data, size_t size) {
  return std::string(key) + "=" + ProfileStruct(data, size);
}

PluginCopy::PluginCopy(const std::string& folder, const std::string& dll, const std::string& section,
                       const std::vector<std::string>& settings)
    : path_(folder + "\\" + ThisWidth(dll)) {
  if (!settings.empty()) {
    // Cut at the first dot, so "Parvel.wcx" and "Parvel.wcx64" both use "Parvel.cfg". It must be
    // in place before the load below for start-up code to find it.
    std::string name = dll.substr(0, dll.find('.')) + ".cfg";
    WriteSettingsFile(folder + "\\" + name, section, settings);
  }
  EXPECT_TRUE(CopyFileW(Wide(BinFolder() + "\\" + ThisWidth(dll)).c_str(), Wide(path_).c_str(), FALSE)) << path_;
  std::string error;
  bool loaded = false;
  host::RunHere([&] { loaded = plugin_.Load(Wide(path_), &error); }, loadLog_);
  EXPECT_TRUE(loaded) << error;
}

PluginCopy::~PluginCopy() {
  // A failed load may leave no module to free. Declare the scratch folder before this object, so
  // that the DLL is released before the folder is deleted; Windows does not delete a loaded DLL.
  if (plugin_.module != nullptr) FreeLibrary(plugin_.module);
}

// Only calls through this module's import table are diverted, and only the first match is changed.
// The replacement needs the same signature and calling convention; passing the returned pointer
// back in restores the import.
void* RedirectImport(HMODULE module, const char* function, void* replacement) {
  auto* base = reinterpret_cast<uint8_t*>(module);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
    // Two parallel tables: this one keeps the function names, the other holds the addresses the
    // loader filled in, so both advance together.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<const char*>(name->Name), function) != 0) continue;
      DWORD protection;
      // The address table may be read-only once the module is loaded, so its page is opened for
      // the write and then given its old protection back.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
      void* original = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
      return original;
    }
  }
  return nullptr;
}

std::string EnvironmentPath(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || *value == 0) return "";
  std::string path = value;
  // Only a path starting with a slash is converted: "/home/x" becomes "Z:\home\x". Others are
  // returned unchanged.
  if (path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

}  // namespace it

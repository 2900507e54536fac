/*
 * Loads a content plug-in DLL, asks it for its detect string, its fields and single values, and
 * turns the answers into strings and plain structs. WdxPlugin::Load has to succeed first, since
 * the other functions call the mandatory exports through its pointers without checking them again.
 * GetValue lends the plug-in a marked buffer and reports writes beyond it next to the value, and
 * FormatWdxValue renders what GetValue decoded.
 */
#include "tools/host/wdx_session.h"

#include <cstring>

#include "tools/host/driver.h"

namespace host {
namespace {

constexpr uint8_t kMark = 0xA5;
// The guard bytes also give a number room when maxlen is smaller than its width: with maxlen 0 an
// eight-byte value still lands inside the buffer.
constexpr size_t kGuardBytes = 64;

template <typename F>
void Find(HMODULE module, const char* name, F& out) {
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool WdxPlugin::Load(const std::wstring& path, std::string* error) {
  module = LoadLibraryW(path.c_str());
  if (module == nullptr) {
    *error = "cannot load " + ToUtf8(path.c_str()) + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  Find(module, "ContentGetDetectString", ContentGetDetectString);
  Find(module, "ContentGetSupportedField", ContentGetSupportedField);
  Find(module, "ContentGetValue", ContentGetValue);
  Find(module, "ContentGetValueW", ContentGetValueW);
  if (!ContentGetSupportedField || !ContentGetValue) {
    *error = "not a content plug-in: ContentGetSupportedField or ContentGetValue is missing";
    return false;
  }
  return true;
}

std::string DetectString(const WdxPlugin& plugin, int maxlen) {
  if (!plugin.ContentGetDetectString) return "";
  // The extra zeroed byte ends the string even when the plug-in fills all maxlen bytes and writes
  // no terminator.
  std::vector<char> buffer(static_cast<size_t>(maxlen) + 1, 0);
  plugin.ContentGetDetectString(buffer.data(), maxlen);
  return std::string(buffer.data());
}

std::vector<WdxField> SupportedFields(const WdxPlugin& plugin, int maxlen) {
  std::vector<WdxField> fields;
  // The file manager stops at the first 0; a plug-in that never says so is cut off.
  for (int index = 0; index < 1000; ++index) {
    // Fresh zeroed buffers for each index keep one field's units from showing up under the next
    // when the plug-in leaves them alone.
    std::vector<char> name(static_cast<size_t>(maxlen) + 1, 0), units(static_cast<size_t>(maxlen) + 1, 0);
    int type = plugin.ContentGetSupportedField(index, name.data(), units.data(), maxlen);
    if (type == ft_nomorefields) break;
    fields.push_back(WdxField{index, name.data(), units.data(), type});
  }
  return fields;
}

WdxValue GetValue(const WdxPlugin& plugin, const std::string& file, int field,
                  const ValueOptions& options) {
  std::vector<uint8_t> buffer(static_cast<size_t>(options.maxlen > 0 ? options.maxlen : 0) +
                                  kGuardBytes, kMark);
  WdxValue value;
  if (options.ansi || !plugin.ContentGetValueW) {
    std::string name = AnsiFromUtf8(file);
    value.result = plugin.ContentGetValue(&name[0], field, 0, buffer.data(), options.maxlen, 0);
  } else {
    std::wstring name = FromUtf8(file);
    value.result = plugin.ContentGetValueW(reinterpret_cast<char16_t*>(&name[0]), field, 0,
                                           buffer.data(), options.maxlen, 0);
  }
  size_t room = buffer.size() - kGuardBytes;
  size_t allowed = room;  // a number takes its own width whatever maxlen says
  if (value.result == ft_numeric_32) {
    int32_t number;
    memcpy(&number, buffer.data(), sizeof number);
    value.number = number;
    // With maxlen 2 the buffer has 66 bytes and room is 2; a 32-bit number raises allowed to 4, so
    // bytes 4 to 65 are still checked.
    if (allowed < sizeof number) allowed = sizeof number;
  } else if (value.result == ft_numeric_64) {
    memcpy(&value.number, buffer.data(), sizeof value.number);
    if (allowed < sizeof value.number) allowed = sizeof value.number;
  } else if (value.result == ft_string) {
    // The search ends at room, so a terminator among the guard bytes does not count: with maxlen
    // 4, "abcd" and its 0 take five bytes and are reported.
    const void* end = memchr(buffer.data(), 0, room);
    if (end == nullptr)
      value.overrun = "text without a terminator within maxlen";
    else
      value.text.assign(reinterpret_cast<const char*>(buffer.data()),
                        static_cast<const uint8_t*>(end) - buffer.data());
  }
  // Runs for error codes too. It stops at the first changed byte, and a missing terminator found
  // above keeps its message; the number reported counts from the start of the buffer.
  for (size_t i = allowed; i < buffer.size() && value.overrun.empty(); ++i)
    if (buffer[i] != kMark) value.overrun = "byte " + std::to_string(i) + " past maxlen was written";
  return value;
}

std::string WdxCodeName(int code) {
  switch (code) {
    case ft_nomorefields: return "ft_nomorefields";
    case ft_numeric_32: return "ft_numeric_32";
    case ft_numeric_64: return "ft_numeric_64";
    case ft_numeric_floating: return "ft_numeric_floating";
    case ft_date: return "ft_date";
    case ft_time: return "ft_time";
    case ft_boolean: return "ft_boolean";
    case ft_multiplechoice: return "ft_multiplechoice";
    case ft_string: return "ft_string";
    case ft_fulltext: return "ft_fulltext";
    case ft_datetime: return "ft_datetime";
    case ft_stringw: return "ft_stringw";
    case ft_nosuchfield: return "ft_nosuchfield";
    case ft_fileerror: return "ft_fileerror";
    case ft_fieldempty: return "ft_fieldempty";
    case ft_ondemand: return "ft_ondemand";
    case ft_notsupported: return "ft_notsupported";
    case ft_setcancel: return "ft_setcancel";
    default: return std::to_string(code);
  }
}

std::string FormatWdxValue(const WdxValue& value) {
  switch (value.result) {
    case ft_numeric_32:
    case ft_numeric_64: return std::to_string(value.number);
    case ft_string: return "\"" + value.text + "\"";
    // Types that GetValue does not decode end up here together with the error codes.
    default: return "-";
  }
}

}  // namespace host

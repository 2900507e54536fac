// Driving a content plug-in's exports the way the file manager does.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/wdx.h"

namespace host {

// The content plug-in's exports, looked up by name as the host does.
struct WdxPlugin {
  HMODULE module = nullptr;
  tContentGetDetectString ContentGetDetectString = nullptr;
  tContentGetSupportedField ContentGetSupportedField = nullptr;
  tContentGetValue ContentGetValue = nullptr;
  tContentGetValueW ContentGetValueW = nullptr;

  // Loads the DLL; false (with `error` set) when it or a mandatory export is missing.
  bool Load(const std::wstring& path, std::string* error);
};

struct WdxField {
  int index = 0;
  std::string name;
  std::string units;
  int type = 0;
};

// The detect string, asked with a buffer of `maxlen` bytes.
std::string DetectString(const WdxPlugin& plugin, int maxlen = 2048);
// The fields, asked for index 0, 1, 2, ... until the plug-in answers 0.
std::vector<WdxField> SupportedFields(const WdxPlugin& plugin, int maxlen = 256);

// One value as ContentGetValue(W) gave it.
struct WdxValue {
  int result = 0;        // the field type written, or the (negative) result code
  int64_t number = 0;    // ft_numeric_32 (sign-extended) and ft_numeric_64
  std::string text;      // ft_string: the bytes up to the terminator
  // The plug-in wrote past `maxlen` bytes, or a text without a terminator;
  // empty when it kept to its buffer.
  std::string overrun;
};

struct ValueOptions {
  bool ansi = false;  // ContentGetValue with an ANSI name instead of ContentGetValueW
  int maxlen = 2048;  // the size of the value buffer
};

// One ContentGetValue(W) call on the calling thread; `file` is a Windows path
// (UTF-8). The buffer is filled with a mark first, to see what was written.
WdxValue GetValue(const WdxPlugin& plugin, const std::string& file, int field,
                  const ValueOptions& options = {});

// "ft_numeric_32", "ft_nosuchfield", ... or the number.
std::string WdxCodeName(int code);
// The value as text: the number, the quoted text, or "-" when none was written.
std::string FormatWdxValue(const WdxValue& value);

}  // namespace host

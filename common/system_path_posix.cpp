/*
 * Keeps the path as UTF-8: UTF-16 input is converted, 8-bit input is taken unchanged. Each change
 * to plain_ ends in Finish, which copies it whole into system_.
 */
#include "common/system_path.h"
#include "common/utf.h"

Status SystemPath::Assign(const char* path) {
  plain_.Clear();
  Status result = plain_.Append(path);
  return result.ok() ? Finish() : result;
}

Status SystemPath::Assign(const char16_t* path) {
  plain_.Clear();
  Status result = AppendUtf8(plain_, path);
  return result.ok() ? Finish() : result;
}

Status SystemPath::Append(const char* ascii) {
  Status result = plain_.Append(ascii);
  return result.ok() ? Finish() : result;
}

Status SystemPath::Finish() {
  system_.Clear();
  return system_.Append(plain_.CStr(), plain_.Length());
}

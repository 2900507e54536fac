// A settings file in memory for the unit tests of the plug-ins' load and save
// routines: it holds given values and remembers every write, failing the keys
// it is told to.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/settings.h"

class MemorySettings : public Settings {
 public:
  std::map<std::string, int> ints;
  std::map<std::string, std::vector<uint8_t>> records;
  std::vector<std::string> written;          // "key=value" or "key=<size> bytes", in order
  std::map<std::string, uint32_t> failures;  // key -> OS error

  int ReadIntOr(const char* key, int missing) override {
    auto found = ints.find(key);
    return found == ints.end() ? missing : found->second;
  }
  bool ReadRecord(const char* key, void* buffer, uint32_t size) override {
    auto found = records.find(key);
    if (found == records.end() || found->second.size() != size) return false;
    memcpy(buffer, found->second.data(), size);
    return true;
  }
  Status WriteUInt(const char* key, uint32_t value) override { return Note(key, std::to_string(value)); }
  Status WriteBool(const char* key, bool value) override { return Note(key, value ? "1" : "0"); }

 protected:
  Status WriteRecordBytes(const char* key, const void* data, uint32_t size) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    records[key].assign(bytes, bytes + size);
    return Note(key, std::to_string(size) + " bytes");
  }

 private:
  Status Note(const char* key, const std::string& value) {
    written.push_back(std::string(key) + "=" + value);
    auto failure = failures.find(key);
    if (failure != failures.end()) return Status::OsError(failure->second, kSettingsSaveFailed);
    return Status::Success();
  }
};

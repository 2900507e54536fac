// A plug-in's process-wide configuration record. It is only ever copied whole, in
// or out, under a spin lock held just for the copy; every operation works on its
// own snapshot. Each plug-in instantiates one with its record type, built-in
// defaults and save routine.
#pragma once
#include <type_traits>

#include "common/error_display.h"
#include "common/spin_lock.h"
#include "common/status.h"

template <typename Record>
class ConfigStore {
  static_assert(std::is_trivially_copyable<Record>::value, "records are copied as bytes");

 public:
  // Writes a private copy of a record to the settings file in the plug-in's fixed
  // key order and, with `show`, shows the first failure over `owner`.
  using SaveRoutine = Status (*)(Record& copy, bool show, WindowHandle owner);

  constexpr ConfigStore(const Record& defaults, SaveRoutine save) : record_(defaults), save_(save) {}
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // GetConfig: a snapshot of the whole record.
  Record& Get(Record& out) {
    SpinLockHold hold(lock_);
    out = record_;
    return out;
  }

  // SetConfig: replaces the whole record; with `save` then writes it, outside the
  // lock. The record stays replaced in memory whatever the save gives.
  Status Set(const Record& record, bool save, bool show, WindowHandle owner) {
    {
      SpinLockHold hold(lock_);
      record_ = record;
    }
    if (!save) return Status::Success();
    Record copy = record;
    return save_(copy, show, owner);
  }

 private:
  SpinLock lock_;
  Record record_;
  SaveRoutine save_;
};

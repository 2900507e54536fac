// A plug-in's process-wide configuration record. It is only ever copied whole, in
// or out, under a spin lock held just for the copy; every operation works on its
// own snapshot. Each plug-in instantiates one with its record type, built-in
// defaults and save routine.
//
// Two writers must not undo each other's options: a change that touches some
// fields (the configuration dialog's, the new-image choices of packing) is made
// with Change, which applies it to the current record under one hold of the lock,
// rather than as a snapshot changed outside the lock and stored back whole.
// Saves run one at a time and each writes the record as it is when its turn
// comes, so the settings file always ends with the latest record.
#pragma once
#include <type_traits>

#include "common/error_display.h"
#include "common/spin_lock.h"
#include "common/status.h"

// A change to a configuration record: any callable taking `Record&`, passed by
// reference for the duration of one call. It runs under the configuration lock,
// so it only copies fields: no file access, no dialog, no message box.
template <typename Record>
class ConfigChange {
 public:
  template <typename F, typename = std::enable_if_t<!std::is_same<std::decay_t<F>, ConfigChange>::value &&
                                                    std::is_invocable<const F&, Record&>::value>>
  ConfigChange(const F& change)  // NOLINT: made implicitly from a lambda at the call
      : context_(&change), apply_([](const void* context, Record& record) {
          (*static_cast<const F*>(context))(record);
        }) {}
  void operator()(Record& record) const { apply_(context_, record); }

 private:
  const void* context_;
  void (*apply_)(const void* context, Record& record);
};

template <typename Record>
class ConfigStore {
  static_assert(std::is_trivially_copyable<Record>::value, "records are copied as bytes");

 public:
  // Writes a private copy of a record to the settings file in the plug-in's fixed
  // key order and, with `show`, shows the first failure over `owner`.
  using SaveRoutine = Status (*)(Record& copy, bool show, WindowHandle owner);
  // Shows a save's result over `owner` (ShowError). With one, a failed save is
  // shown after the next save may start, never while saves wait for the user.
  using ShowRoutine = void (*)(Status status, WindowHandle owner);

  using Defaults = const Record& (*)();

  constexpr ConfigStore(const Record& defaults, SaveRoutine save, ShowRoutine show = nullptr)
      : record_(defaults), save_(save), show_(show) {}
  // The defaults are taken at the first use, so that a store among a library's
  // globals is whole before that library's start-up runs, in whatever order the
  // library's globals are set up: the store itself needs no setting up.
  constexpr ConfigStore(Defaults defaults, SaveRoutine save, ShowRoutine show = nullptr)
      : record_(), defaults_(defaults), save_(save), show_(show) {}
  ConfigStore(const ConfigStore&) = delete;
  ConfigStore& operator=(const ConfigStore&) = delete;

  // GetConfig: a snapshot of the whole record.
  Record& Get(Record& out) {
    SpinLockHold hold(lock_);
    TakeDefaults();
    out = record_;
    return out;
  }

  // SetConfig: replaces the whole record; with `save` then writes it, outside the
  // lock. The record stays replaced in memory whatever the save gives.
  Status Set(const Record& record, bool save, bool show, WindowHandle owner) {
    return Change([&record](Record& current) { current = record; }, save, show, owner);
  }

  // Applies `change` to the current record under one hold of the lock; with
  // `save` then writes the record (the latest, which includes this change)
  // and, with `show`, shows a failure over `owner`. The change stays in memory
  // whatever the save gives.
  Status Change(ConfigChange<Record> change, bool save, bool show, WindowHandle owner) {
    {
      SpinLockHold hold(lock_);
      TakeDefaults();
      change(record_);
    }
    if (!save) return Status::Success();
    Status result;
    {
      // Whichever save comes last copies the record after every change that
      // asked for a save, so the file ends with all of them.
      SpinLockHold saving(saveLock_);
      Record copy;
      Get(copy);
      result = save_(copy, show && show_ == nullptr, owner);
    }
    if (show && show_ != nullptr) show_(result, owner);
    return result;
  }

 private:
  // Under lock_.
  void TakeDefaults() {
    if (defaults_ == nullptr) return;
    record_ = defaults_();
    defaults_ = nullptr;
  }

  SpinLock lock_;
  // Held for the whole of one save. Taken only while lock_ is free; lock_ is
  // then taken inside it just for the copy.
  SpinLock saveLock_;
  Record record_;
  Defaults defaults_ = nullptr;
  SaveRoutine save_;
  ShowRoutine show_;
};

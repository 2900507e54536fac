// The dialogs where Double Commander draws them: each dialog is a form in
// Lazarus form text (dialog_forms.h) that the host shows with DialogBoxLFM; its
// controls are reached with SendDlgMsg by their names, which carry the ids of
// the Windows templates and say what the control is:
//   b<id> a button, x<id> a check box, e<id> an edit, l<id> a list box,
//   t<id> a label, g<first>_<last> a radio group whose items are the radio
//   buttons first..last in order.
// Forms live on the host's main thread. Double Commander 1.0.10 builds the form
// on the thread that asks for it, and a packing call runs on a worker thread,
// where building a window takes the host down; such a call hands the dialog to
// the main thread through the toolkit's main loop (GLib's idle queue, which
// the host's GTK build runs, and its Qt build unless QT_NO_GLIB is set) and
// waits for its answer; a dialog the main loop does not take is given up, with
// a box that says so. The dialog procedure therefore finds its dialog by the
// host's handle, not by thread.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/dialog_forms.h"
#include "common/dialog_logic.h"
#include "common/error_display.h"
#include "common/heap.h"
#include "common/host_services.h"
#include "common/string.h"
#include "common/utf.h"

const char kHostProductName[] = "Double Commander";

namespace {

constexpr int kMaxItems = 64;
constexpr size_t kNameSize = 24;
constexpr intptr_t kModalOk = 1, kModalCancel = 2;  // the host's mrOK, mrCancel

struct Item {
  char name[kNameSize];
  char kind;  // b, x, e, l, t, g
  int first, last;
};

// The controls of one form, read from its text: every "object <name>: <class>".
struct ItemTable {
  Item items[kMaxItems];
  int count = 0;

  void Read(const char* form) {
    for (const char* at = strstr(form, "object "); at != nullptr && count < kMaxItems; at = strstr(at, "object ")) {
      at += 7;
      size_t length = strcspn(at, ": \n");
      if (length == 0 || length >= kNameSize) continue;
      Item& item = items[count];
      memcpy(item.name, at, length);
      item.name[length] = 0;
      item.kind = item.name[0];
      char* end = nullptr;
      item.first = static_cast<int>(strtol(item.name + 1, &end, 10));
      item.last = item.kind == 'g' && end != nullptr && *end == '_' ? static_cast<int>(strtol(end + 1, nullptr, 10))
                                                                    : item.first;
      if (end != item.name + 1 && strchr("bxeltg", item.kind) != nullptr) ++count;
    }
  }

  const Item* ById(int id) const {
    for (int i = 0; i < count; ++i)
      if (id >= items[i].first && id <= items[i].last) return &items[i];
    return nullptr;
  }

  const Item* ByName(const char* name) const {
    for (int i = 0; name != nullptr && i < count; ++i)
      if (strcmp(items[i].name, name) == 0) return &items[i];
    return nullptr;
  }
};

class FormDialog : public DialogControls {
 public:
  FormDialog(DialogLogic& logic, const char* form) : logic_(logic) { items_.Read(form); }

  uintptr_t handle = 0;  // the host's dialog, from its first event on
  bool closed = false;
  int code = kDialogCancel;

  // One event of the host's form. Events that the dialog's own changes cause
  // (a check box set, a radio item chosen) come back while it is busy and are
  // not passed on, as a program's changes send no commands on Windows.
  void Event(const char* name, intptr_t message) {
    if (busy_) return;
    busy_ = true;
    if (message == kDnInitDialog) {
      if (!ready_) logic_.Init(*this);
      ready_ = true;
    } else if (ready_ && (message == kDnClick || message == kDnChange)) {
      Dispatch(items_.ByName(name), message);
    }
    busy_ = false;
  }

  // DialogControls
  void SetText(int id, const char* text) override { Send(id, kDmSetText, reinterpret_cast<intptr_t>(text), 0); }
  void SetText(int id, const char16_t* text) override {
    String utf8;
    if (AppendUtf8(utf8, text).ok()) SetText(id, utf8.CStr());
  }
  size_t ReadText(int id, char* field, size_t size) override {
    if (size != 0) memset(field, 0, size);
    const char* text = Text(id);
    size_t length = strlen(text);
    if (size != 0) memcpy(field, text, length < size - 1 ? length : size - 1);
    return length;
  }
  size_t ReadText(int id, char16_t* field, size_t size) override {
    if (size != 0) memset(field, 0, size * sizeof(char16_t));
    WString wide;
    if (AppendUtf16(wide, Text(id)).failed()) return 0;
    size_t length = wide.Length();
    if (size != 0) memcpy(field, wide.CStr(), (length < size - 1 ? length : size - 1) * sizeof(char16_t));
    return length;
  }
  void Enable(int id, bool enabled) override { Send(id, kDmEnable, enabled ? 1 : 0, 0); }
  void SetVisible(int id, bool visible) override { Send(id, kDmShowItem, visible ? 1 : 0, 0); }
  bool IsChecked(int id) override {
    const Item* item = items_.ById(id);
    if (item == nullptr) return false;
    if (item->kind == 'g') return Send(id, kDmListGetItemIndex, 0, 0) == id - item->first;
    return Send(id, kDmGetCheck, 0, 0) == 1;
  }
  void SetChecked(int id, bool checked) override {
    const Item* item = items_.ById(id);
    if (item == nullptr) return;
    if (item->kind != 'g') {
      Send(id, kDmSetCheck, checked ? 1 : 0, 0);
    } else if (checked) {
      Send(id, kDmListSetItemIndex, id - item->first, 0);
    } else if (IsChecked(id)) {
      Send(id, kDmListSetItemIndex, -1, 0);
    }
  }
  void LimitText(int id, size_t characters) override {
    Send(id, kDmSetMaxTextLength, static_cast<intptr_t>(characters), 0);
  }
  int ListAdd(int id, const char* line) override {
    return static_cast<int>(Send(id, kDmListAddStr, reinterpret_cast<intptr_t>(line), 0));
  }
  void ListSelect(int id, int line) override { Send(id, kDmListSetItemIndex, line, 0); }
  int ListSelection(int id) override {
    intptr_t line = Send(id, kDmListGetItemIndex, 0, 0);
    return line >= 0 && line <= INT32_MAX ? static_cast<int>(line) : -1;
  }
  bool ListLine(int id, int line, char* field, size_t size) override {
    if (size != 0) memset(field, 0, size);
    if (line < 0 || line >= Send(id, kDmListGetCount, 0, 0)) return false;
    const char* text = reinterpret_cast<const char*>(Send(id, kDmListGetItem, line, 0));
    if (text == nullptr || size == 0) return false;
    size_t length = strlen(text);
    memcpy(field, text, length < size - 1 ? length : size - 1);
    return true;
  }
  // The host's forms have no message for a list's horizontal scroll range: a
  // line wider than its list is cut at the list's edge.
  bool FitListWidth(int) override { return false; }
  // The host cannot focus a control before its form is on screen, which is
  // when the dialog fills it: each form names its first control itself.
  void Focus(int) override {}
  void ErrorBox(const char* text) override { ShowErrorBox(text, nullptr); }
  void Error(const Status& status) override { ShowError(status, nullptr); }
  intptr_t Nested(int templateId, DialogLogic& logic) override { return ShowDialog(templateId, logic, nullptr, nullptr); }
  void Close(int endCode) override {
    closed = true;
    code = endCode;
    Send(0, kDmClose, endCode == kDialogCancel ? kModalCancel : kModalOk, 0);
  }

 private:
  void Dispatch(const Item* item, intptr_t message) {
    if (item == nullptr) return;
    switch (item->kind) {
      case 'b':
        if (message == kDnClick) logic_.Command(*this, item->first, DialogNotice::Clicked);
        break;
      case 'g': {
        // The item chosen; the one left reports nothing.
        intptr_t index = Send(item->first, kDmListGetItemIndex, 0, 0);
        if (message == kDnClick && index >= 0 && index <= item->last - item->first)
          logic_.Command(*this, item->first + static_cast<int>(index), DialogNotice::Clicked);
        break;
      }
      case 'e':
        if (message == kDnChange) logic_.Command(*this, item->first, DialogNotice::Changed);
        break;
      case 'x':
      case 'l':
        if (message == kDnChange) logic_.Command(*this, item->first, DialogNotice::Clicked);
        break;
      default:
        break;
    }
  }

  // A message to control `id` (0: the form itself); -1 when there is no such control.
  intptr_t Send(int id, intptr_t message, intptr_t wParam, intptr_t lParam) {
    tDlgProc send = host_services::SendDlgMsg();
    if (send == nullptr || handle == 0) return -1;
    char* name = nullptr;
    if (id != 0) {
      const Item* item = items_.ById(id);
      if (item == nullptr) return -1;
      name = const_cast<char*>(item->name);
    }
    return send(handle, name, message, wParam, lParam);
  }

  const char* Text(int id) {
    intptr_t text = Send(id, kDmGetText, 0, 0);
    return text == 0 || text == -1 ? "" : reinterpret_cast<const char*>(text);
  }

  DialogLogic& logic_;
  ItemTable items_;
  bool ready_ = false;
  bool busy_ = false;
};

// The dialogs on screen (a nested one above its owner) and the one waiting for
// its first event.
std::mutex gLock;
FormDialog* gDialogs[8];
int gDialogCount = 0;

FormDialog* Find(uintptr_t handle, intptr_t message) {
  std::lock_guard<std::mutex> hold(gLock);
  for (int i = gDialogCount - 1; i >= 0; --i)
    if (gDialogs[i]->handle == handle) return gDialogs[i];
  if (message != kDnInitDialog) return nullptr;
  for (int i = gDialogCount - 1; i >= 0; --i)
    if (gDialogs[i]->handle == 0) {
      gDialogs[i]->handle = handle;
      return gDialogs[i];
    }
  return nullptr;
}

intptr_t FormProc(uintptr_t handle, char* itemName, intptr_t message, intptr_t, intptr_t) {
  FormDialog* dialog = Find(handle, message);
  if (dialog != nullptr) dialog->Event(itemName, message);
  return 0;
}

// The dialog on this thread, which must be the host's main thread.
intptr_t ShowHere(int templateId, DialogLogic& logic) {
  tDialogBoxLFMProc show = host_services::DialogBoxLFM();
  const char* form = PluginDialogForm(templateId);
  if (show == nullptr || host_services::SendDlgMsg() == nullptr || form == nullptr) return 0;
  FormDialog dialog(logic, form);
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (gDialogCount == sizeof gDialogs / sizeof gDialogs[0]) return 0;
    gDialogs[gDialogCount++] = &dialog;
  }
  show(reinterpret_cast<intptr_t>(form), static_cast<uint32_t>(strlen(form)), FormProc);
  {
    std::lock_guard<std::mutex> hold(gLock);
    for (int i = 0; i < gDialogCount; ++i)
      if (gDialogs[i] == &dialog) {
        memmove(&gDialogs[i], &gDialogs[i + 1], sizeof gDialogs[0] * size_t(gDialogCount - i - 1));
        --gDialogCount;
        break;
      }
  }
  if (dialog.handle == 0) return 0;  // the form never opened
  return dialog.closed ? dialog.code : kDialogCancel;
}

// A dialog asked for on another thread, shown by the main thread. Both threads
// hold it: a worker that stops waiting for a main loop that never takes the
// call leaves it behind, and the call, should it run after all, only lets go.
struct MainThreadDialog {
  int templateId = 0;
  DialogLogic* logic = nullptr;
  intptr_t result = 0;
  bool started = false;
  bool done = false;
  bool abandoned = false;
  int holders = 2;
  std::mutex lock;
  std::condition_variable changed;
};

void Release(MainThreadDialog* call) {
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(call->lock);
    last = --call->holders == 0;
  }
  if (last) Delete(call);
}

int ShowOnMainThread(void* data) {
  auto* call = static_cast<MainThreadDialog*>(data);
  bool show = false;
  {
    std::lock_guard<std::mutex> hold(call->lock);
    show = call->started = !call->abandoned;
    call->changed.notify_all();
  }
  if (show) {
    intptr_t result = ShowHere(call->templateId, *call->logic);
    std::lock_guard<std::mutex> hold(call->lock);
    call->result = result;
    call->done = true;
    call->changed.notify_all();
  }
  Release(call);
  return 0;  // once
}

// How long a worker waits for the host's main loop to take its dialog: the GTK
// build, and the Qt build on GLib's event loop (Qt's default), take it at once;
// the Qt build without it (QT_NO_GLIB set) never does, and the host's operation
// would wait for ever.
constexpr auto kMainLoopWait = std::chrono::seconds(10);
const char kMainLoopSilent[] =
    "Double Commander did not show the dialog: its main loop runs no GLib events "
    "(is QT_NO_GLIB set?).";

using IdleAddProc = unsigned (*)(int (*)(void*), void*);

}  // namespace

bool HostDrawsDialogs() {
  return host_services::DialogBoxLFM() != nullptr && host_services::SendDlgMsg() != nullptr;
}

intptr_t ShowDialog(int templateId, DialogLogic& logic, WindowHandle, ModuleHandle) {
  if (!HostDrawsDialogs()) return 0;
  if (gettid() == getpid()) return ShowHere(templateId, logic);
  auto idleAdd = reinterpret_cast<IdleAddProc>(dlsym(RTLD_DEFAULT, "g_idle_add"));
  if (idleAdd == nullptr) return 0;  // no main loop we can reach: not shown
  auto* call = New<MainThreadDialog>();
  if (call == nullptr) return 0;
  call->templateId = templateId;
  call->logic = &logic;
  idleAdd(ShowOnMainThread, call);
  intptr_t result = 0;
  bool taken = false;
  {
    std::unique_lock<std::mutex> hold(call->lock);
    taken = call->changed.wait_for(hold, kMainLoopWait, [call] { return call->started; });
    if (taken) {
      call->changed.wait(hold, [call] { return call->done; });
      result = call->result;
    } else {
      call->abandoned = true;
    }
  }
  Release(call);
  if (!taken) ShowErrorBox(kMainLoopSilent, nullptr);
  return result;
}

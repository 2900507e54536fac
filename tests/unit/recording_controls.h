// A dialog's controls without a window: what the dialog logic sets is kept per
// control, a test acts as a person would (types into an edit, clicks a button,
// selects a list line) and reads back what the dialog shows. Message boxes,
// nested dialogs, the focus and the end code are recorded.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/dialog_logic.h"

namespace dialog_test {

struct Control {
  std::string text;  // 8-bit text; UTF-16 texts are kept as their ASCII
  bool enabled = true, visible = true, checked = false;
  size_t limit = 0;  // the typing limit; 0: none set
  std::vector<std::string> lines;
  int selection = -1;
};

class RecordingControls final : public DialogControls {
 public:
  explicit RecordingControls(DialogLogic& logic) : logic_(logic) {}

  std::map<int, Control> controls;
  std::vector<std::string> boxes;  // every message box's text, in order
  std::vector<int> nested;         // the templates of nested dialogs
  std::vector<std::map<int, Control>> nestedControls;  // as each showed them
  int focus = 0;
  int closedWith = 0;  // 0 while open

  // Opens the dialog: the logic fills the controls.
  void Open() { logic_.Init(*this); }

  Control& At(int id) { return controls[id]; }
  const std::string& Text(int id) { return controls[id].text; }
  bool Enabled(int id) { return controls[id].enabled; }
  bool Checked(int id) { return controls[id].checked; }
  bool IsOpen() const { return closedWith == 0; }

  // A person's actions. Each is refused (false) on a disabled control, as a
  // disabled control takes no clicks and no typing.
  bool Click(int id) {
    if (!controls[id].enabled) return false;
    // Check boxes toggle; radio buttons are left to the dialog.
    if (checkBoxes_.count(id)) controls[id].checked = !controls[id].checked;
    logic_.Command(*this, id, DialogNotice::Clicked);
    return true;
  }
  bool Select(int id, int line) {
    if (!controls[id].enabled) return false;
    controls[id].selection = line;
    logic_.Command(*this, id, DialogNotice::Clicked);
    return true;
  }
  // Typed: cut to the typing limit.
  bool Type(int id, const std::string& text) {
    if (!controls[id].enabled) return false;
    size_t limit = controls[id].limit;
    controls[id].text = limit != 0 && text.size() > limit ? text.substr(0, limit) : text;
    logic_.Command(*this, id, DialogNotice::Changed);
    return true;
  }
  // Set by a program past any typing limit, as another process could.
  void Set(int id, const std::string& text) {
    controls[id].text = text;
    logic_.Command(*this, id, DialogNotice::Changed);
  }
  // Which ids toggle on a click.
  void CheckBoxes(std::initializer_list<int> ids) {
    for (int id : ids) checkBoxes_[id] = true;
  }

  // DialogControls
  void SetText(int id, const char* text) override { controls[id].text = text; }
  void SetText(int id, const char16_t* text) override {
    std::string ascii;
    for (; *text != 0; ++text) ascii += *text < 0x80 ? static_cast<char>(*text) : '?';
    controls[id].text = ascii;
  }
  size_t ReadText(int id, char* field, size_t size) override {
    const std::string& text = controls[id].text;
    std::fill(field, field + size, 0);
    if (size != 0) text.copy(field, std::min(text.size(), size - 1));
    return text.size();
  }
  size_t ReadText(int id, char16_t* field, size_t size) override {
    const std::string& text = controls[id].text;
    std::fill(field, field + size, 0);
    for (size_t i = 0; size != 0 && i < text.size() && i < size - 1; ++i)
      field[i] = static_cast<unsigned char>(text[i]);
    return text.size();
  }
  void Enable(int id, bool enabled) override { controls[id].enabled = enabled; }
  void SetVisible(int id, bool visible) override { controls[id].visible = visible; }
  bool IsChecked(int id) override { return controls[id].checked; }
  void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
  void LimitText(int id, size_t characters) override { controls[id].limit = characters; }
  int ListAdd(int id, const char* line) override {
    controls[id].lines.push_back(line);
    return static_cast<int>(controls[id].lines.size()) - 1;
  }
  void ListSelect(int id, int line) override {
    Control& list = controls[id];
    list.selection = line >= 0 && size_t(line) < list.lines.size() ? line : -1;
  }
  int ListSelection(int id) override { return controls[id].selection; }
  bool ListLine(int id, int line, char* field, size_t size) override {
    Control& list = controls[id];
    if (line < 0 || size_t(line) >= list.lines.size()) return false;
    std::fill(field, field + size, 0);
    if (size != 0) list.lines[line].copy(field, std::min(list.lines[line].size(), size - 1));
    return true;
  }
  bool FitListWidth(int) override { return true; }
  void Focus(int id) override { focus = id; }
  void ErrorBox(const char* text) override { boxes.push_back(text); }
  void Error(const Status& status) override {
    boxes.push_back(status.message ? status.text() : "OS error " + std::to_string(status.osError));
  }
  intptr_t Nested(int templateId, DialogLogic& logic) override {
    nested.push_back(templateId);
    RecordingControls inner(logic);
    inner.Open();
    nestedControls.push_back(inner.controls);
    inner.Click(kDialogOk);
    return inner.closedWith;
  }
  void Close(int code) override { closedWith = code; }

 private:
  DialogLogic& logic_;
  std::map<int, bool> checkBoxes_;
};

}  // namespace dialog_test

// Models of a window's controls. A window's state lives in them; views mirror them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid.h"

namespace kf {

enum class ControlKind { Button, CheckBox, TextBox, Label, ComboBox, Timer, Frame, Grid };

// Position and size in twips (15 twips a pixel).
struct Geometry {
  int left = 0, top = 0, width = 0, height = 0;
};

struct Control {
  explicit Control(ControlKind k, std::string n) : kind(k), name(std::move(n)) {}
  virtual ~Control() = default;
  ControlKind kind;
  std::string name;
  bool visible = true;
  bool enabled = true;
  Geometry geo;
  std::string fontName = "MS Sans Serif";
  bool bold = false;
  std::string container;  // the frame that holds it, if any
};

struct Button : Control {
  explicit Button(std::string n) : Control(ControlKind::Button, std::move(n)) {}
  std::string caption;
  std::function<void()> onClick;
};

struct CheckBox : Control {
  explicit CheckBox(std::string n) : Control(ControlKind::CheckBox, std::move(n)) {}
  std::string caption;
  int value = 0;
  std::function<void()> onClick;
  // Setting a new value fires the click, as the runtime does.
  void SetValue(int v) {
    if (v == value) return;
    value = v;
    if (onClick) onClick();
  }
};

struct TextBox : Control {
  explicit TextBox(std::string n) : Control(ControlKind::TextBox, std::move(n)) {}
  bool multiLine = false;
  bool locked = false;
  // A multi-line box shows its last lines after a change (a log follows what was added);
  // false: its first lines (a text read from the top, such as a preview or a record).
  bool showEnd = true;
  // Called for each typed character; returns the character to insert (0 refuses it).
  std::function<char(char)> onKeyPress;
  std::function<void()> onChange;
  const std::string& Text() const { return text_; }
  void SetText(const std::string& t) {
    text_ = t;
    if (onChange) onChange();
  }
  // Adds to the end in place: a log that grows all session is not copied whole per line.
  void Append(std::string_view t) {
    text_ += t;
    if (onChange) onChange();
  }

 private:
  std::string text_;
};

struct Label : Control {
  explicit Label(std::string n) : Control(ControlKind::Label, std::move(n)) {}
  std::string caption;
  // The text box the label names: the label's access letter takes the agent there.
  std::string buddy;
};

struct ComboBox : Control {
  explicit ComboBox(std::string n) : Control(ControlKind::ComboBox, std::move(n)) {}
  std::vector<std::string> items;
  int listIndex = -1;
  std::function<void()> onClick;
  std::string Text() const {
    return listIndex >= 0 && listIndex < static_cast<int>(items.size()) ? items[static_cast<size_t>(listIndex)] : text_;
  }
  void Clear() {
    items.clear();
    listIndex = -1;
    text_.clear();
  }
  void AddItem(const std::string& s) { items.push_back(s); }
  // Choosing an item by index fires the click.
  void SetListIndex(int i) {
    listIndex = i;
    if (onClick) onClick();
  }

 private:
  std::string text_;
};

struct Timer : Control {
  explicit Timer(std::string n) : Control(ControlKind::Timer, std::move(n)) { visible = false; }
  int interval = 0;  // ms
  std::function<void()> onTimer;
};

struct Frame : Control {
  explicit Frame(std::string n) : Control(ControlKind::Frame, std::move(n)) {}
  std::string caption;
};

struct GridControl : Control {
  explicit GridControl(std::string n) : Control(ControlKind::Grid, std::move(n)) {}
  Grid grid;
};

}  // namespace kf

// The Qt view of a window: one generic top-level widget for any kf::Form. It builds a real
// widget for every control model at the control's geometry (twips / 15), forwards the
// agent's actions to the control events through Form::Fire, and refreshes itself from the
// models after each event.
#pragma once
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "forms/form.h"

class QTimer;

namespace kf::view {

class GridView;

class FormView : public QWidget {
 public:
  // afterEvent refreshes the views after an event (this view alone when empty);
  // programEnded is called when an event ended the program and the desktop let it return.
  explicit FormView(Form& form, std::function<void()> afterEvent = {}, std::function<void()> programEnded = {});

  Form& form() const { return form_; }

  // Shows the models as they now are: window caption, size and position, and each
  // control's visibility, state, text and geometry; timers started or stopped.
  void Refresh();
  // Starts or stops the timers only (for a window that is not shown).
  void RefreshTimers();
  // Runs an event handler as the window's event (Form::Fire), then refreshes.
  void Run(const std::function<void()>& handler);
  // Places the window in the middle of the primary screen and records that in its geometry.
  void CentreOnScreen();

  // The widget that shows a control (nullptr for a timer or an unknown name).
  QWidget* WidgetFor(const std::string& controlName) const;
  GridView* GridFor(const std::string& controlName) const;
  QTimer* TimerFor(const std::string& controlName) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    Control* control = nullptr;
    QWidget* widget = nullptr;
    QTimer* timer = nullptr;
    std::string shownText;  // multi-line text boxes: the model text last shown
  };
  void Build();
  void RefreshItem(Item& item);
  void RefreshTimer(Item& item);
  bool ContainerVisible(const Control& c) const;
  bool ContainerEnabled(const Control& c) const;
  void TypeCharacter(Item& item, char c);
  void SyncTextFromWidget(Item& item);
  Item* ItemOfWidget(QObject* w);

  Form& form_;
  std::function<void()> afterEvent_;
  std::function<void()> programEnded_;
  std::vector<Item> items_;
  Geometry applied_{-1, -1, -1, -1};
  bool syncing_ = false;
};

}  // namespace kf::view

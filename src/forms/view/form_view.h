// The Qt view of a window: one generic top-level widget for any kf::Form. It builds a real
// widget for every control model at the control's geometry (twips / 15), forwards the
// agent's actions to the control events through Form::Fire, and refreshes itself from the
// models after each event.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "forms/form.h"

class QLabel;
class QTimer;

namespace kf::view {

class GridView;

class FormView : public QWidget {
 public:
  // afterEvent refreshes the views after an event (this view alone when empty);
  // programEnded is called when an event ended the program and the desktop let it return.
  // eventBounds is called with +1 before and -1 after each event the view runs.
  explicit FormView(Form& form, std::function<void()> afterEvent = {}, std::function<void()> programEnded = {},
                    std::function<void(int)> eventBounds = {});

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

  // While the host works: command buttons and grids disabled, the window not closable, the
  // status line saying what goes on. Input is discarded by the desktop meanwhile.
  void SetBusy(bool busy);
  bool Busy() const { return busy_; }
  // While a message box waits for the agent the status line does not say the host works.
  void SetAskingAgent(bool asking);
  // The progress text of the status line ("" clears it).
  void SetProgress(const std::string& text);
  // The status line below the controls.
  QLabel* StatusLine() const { return status_; }
  // The window's size as designed (its model's), without the status line.
  QSize DesignedSize() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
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
  // The geometry of a control in pixels, with the room the agent added by enlarging the
  // window given to the window's growing grid and the controls beside and below it moved.
  QRect PlacedRect(const Control& c) const;
  // "&" before each command button's access letter, no letter twice in the window.
  void AssignMnemonics();
  // The keyboard order of the controls: top to bottom, left to right, as they are seen.
  void ApplyTabOrder();
  void RefreshStatus();
  bool PressDefaultButton();
  // Gives the control the window asked for the focus (Form::focusRequest), once it is shown.
  void ApplyFocusRequest();
  // The height the status line takes under the controls (none for a window without one).
  int StatusRoom() const;
  // Tells the window's growing grid the width the agent added to the window (other grids none).
  void GiveAddedWidth(Item& item);

  Form& form_;
  std::function<void()> afterEvent_;
  std::function<void()> programEnded_;
  std::vector<Item> items_;
  Geometry applied_{-1, -1, -1, -1};
  bool syncing_ = false;
  std::function<void(int)> eventBounds_;
  QLabel* status_ = nullptr;
  std::string progress_;
  bool busy_ = false;
  bool asking_ = false;
  QPointer<QWidget> focusBeforeBusy_;
  std::map<const Control*, QString> mnemonicText_;
  std::string tabOrderKey_;
};

}  // namespace kf::view

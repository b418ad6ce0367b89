// What a window tells the session recorder about a write action: which window and action,
// the fields of each fare sheet it sends (as loaded and as sent), and how the action ended.
// The entries themselves are seen by the recorder as they go to the host.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kf {

class Sheet;
struct Context;

// One changed field of a fare sheet: where it is, and its loaded and sent values.
struct FieldChange {
  std::string row;    // "seg N" for a segment row, else the row's label ("FARE", "ENDORSEMENTS", ...)
  int col = 0;        // the visible column
  std::string field;  // a name for people: "Fare basis, seg 1", "FARE tax slot 3"
  std::string before, after;
};

struct SheetChanges {
  std::string sheet;      // the sheet's name (the passenger)
  std::string fare;       // the sheet's tag, e.g. "FF1"
  std::string passenger;  // the passenger's number in the booking
  std::string ticket;     // an exchange sheet: the old ticket it exchanges ("" otherwise)
  std::string newFare;    // an exchange sheet: the new fare it files ("USD850.00"; "" otherwise)
  std::vector<FieldChange> fields;
};

// An exchange the fare history holds for a booking: when its fare was written, and the sheet.
struct EarlierExchange {
  std::string time;  // as the history keeps it: "2026-12-12T10:00:00"
  SheetChanges sheet;
};

class ActionLog {
 public:
  virtual ~ActionLog() = default;
  // locator: the booking's record locator when the window knows it (else the recorder's guess).
  virtual void BeginAction(const std::string& window, const std::string& action, const std::string& locator) = 0;
  virtual void RecordSheet(const SheetChanges& sheet) = 0;
  // outcome "done"; "stopped" with the host's text (empty: the last answer) and the entry that
  // got it (empty: the last one); "" when it ended otherwise (the agent stopped it, or an
  // entry's host object failed, which the recorder saw); "abandon" when the program is ending
  // or an error unwinds the action: the record then stays open (it reads as not completed)
  // unless the host object failed, which stops it.
  virtual void EndAction(const std::string& outcome, const std::string& text, const std::string& entry) = 0;
  // The record locator of the booking the host traffic showed last ("" when none seen).
  virtual std::string SeenLocator() const = 0;
  // The file the session is recorded into ("" when not recording).
  virtual std::string SessionTapeFile() const { return {}; }
  // The host in use as the history names it ("training", "tape", ...).
  virtual std::string HostKind() const { return {}; }
  // The tickets whose new fare an exchange wrote on this booking (locator) on the host in use,
  // oldest first; none on a host that keeps nothing (a tape) or without a history.
  virtual std::vector<EarlierExchange> ExchangedTickets(const std::string& locator) const {
    (void)locator;
    return {};
  }
};

// One write action of a window: begun when made, ended as told, or as stopped otherwise when
// it goes out of scope. Does nothing when the context has no action log.
class ActionScope {
 public:
  ActionScope(Context& ctx, const std::string& window, const std::string& action);
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
  void Sheet(const SheetChanges& changes);
  void Done();
  // Stopped on the host's answer text to entry (empty: the last answer, the last entry).
  void Stopped(const std::string& hostText = "", const std::string& entry = "");

 private:
  ActionLog* log_;
  bool open_ = true;
  int exceptions_;  // uncaught exceptions when the action began
};

// A fare sheet's layout as far as its changed fields are read: each window describes its own.
struct FieldLayout {
  int firstRow = 1;  // the first row that may hold a field
  int lastCol = 0;   // the last visible column
  // The hidden column holding the loaded value of visible column col on row (0: none).
  std::function<int(int col, int row)> loaded;
  // The row's key in the record: "seg N" for a segment row, else the row's label; "" for a row
  // that holds no field.
  std::function<std::string(const Sheet& s, int row)> rowKey;
  // The field's name for people ("Fare basis, seg 2", "New taxes, item 3"); "" for a cell that
  // is no field.
  std::function<std::string(const Sheet& s, int col, int row, const std::string& rowKey)> fieldName;
};

// The fields of a fare sheet whose visible value differs from the loaded one, rows from the
// layout's first down to the "APPLY TO" row; shaded, label and button cells are no fields. The
// record's sheet name is the sheet's; its fare, passenger and ticket are the caller's to fill.
SheetChanges ChangedFields(const Sheet& s, const FieldLayout& layout);

}  // namespace kf

/*
 * Records agent actions in the optional ctx.actions log. An ActionScope begins one action when it
 * is built and ends it once, by Done, Stopped or its destructor; sheet changes are recorded in
 * between. ChangedFields finds those changes by comparing each editable cell with the loaded copy
 * the FieldLayout points to.
 */
#include "forms/action_log.h"

#include <algorithm>
#include <exception>

#include "common/number.h"
#include "common/text.h"
#include "forms/form.h"
#include "grid/grid.h"

namespace kf {

ActionScope::ActionScope(Context& ctx, const std::string& window, const std::string& action)
    : log_(ctx.actions), exceptions_(std::uncaught_exceptions()) {
  if (log_) log_->BeginAction(window, action, ctx.shared.BookingRecordLocator);
}

ActionScope::~ActionScope() {
  // More uncaught exceptions than at construction means the scope is being left by unwinding, so
  // the action ends as abandoned; a normal exit without Done or Stopped ends it with an empty
  // reason.
  if (log_ && open_) log_->EndAction(std::uncaught_exceptions() > exceptions_ ? "abandon" : "", "", "");
}

void ActionScope::Sheet(const SheetChanges& changes) {
  if (log_ && open_) log_->RecordSheet(changes);
}

void ActionScope::Done() {
  if (log_ && open_) log_->EndAction("done", "", "");
  // Clearing open_ keeps the destructor and any later call from ending the action a second time.
  open_ = false;
}

void ActionScope::Stopped(const std::string& hostText, const std::string& entry) {
  if (log_ && open_) log_->EndAction("stopped", hostText, entry);
  open_ = false;
}

SheetChanges ChangedFields(const Sheet& s, const FieldLayout& layout) {
  SheetChanges out;
  out.sheet = s.name;
  for (int r = std::max(layout.firstRow, 1); r <= s.MaxRows(); ++r) {
    if (s.At(1, r).type == CellType::Button) break;  // the "APPLY TO" rows hold no fare field
    const std::string rowKey = layout.rowKey(s, r);
    if (rowKey.empty()) continue;
    for (int k = 1; k <= layout.lastCol; ++k) {
      const Cell& c = s.At(k, r);
      if (c.back == kShade || c.back == kLabel || c.type == CellType::Button) continue;
      const int loaded = layout.loaded(k, r);
      if (loaded <= 0 || loaded > s.MaxCols()) continue;
      // Check boxes are compared by value as number text, so a box ticked since loading records
      // before "0" and now "1".
      const std::string now = c.type == CellType::CheckBox ? std::to_string(s.Value(k, r)) : s.Text(k, r);
      const std::string before = c.type == CellType::CheckBox ? std::to_string(s.Value(loaded, r)) : s.Text(loaded, r);
      if (now == before) continue;
      const std::string name = layout.fieldName(s, k, r, rowKey);
      if (!name.empty()) out.fields.push_back({rowKey, k, name, before, now});
    }
  }
  return out;
}

}  // namespace kf

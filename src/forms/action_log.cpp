#include "forms/action_log.h"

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
  if (log_ && open_) log_->EndAction(std::uncaught_exceptions() > exceptions_ ? "abandon" : "", "", "");
}

void ActionScope::Sheet(const SheetChanges& changes) {
  if (log_ && open_) log_->RecordSheet(changes);
}

void ActionScope::Done() {
  if (log_ && open_) log_->EndAction("done", "", "");
  open_ = false;
}

void ActionScope::Stopped(const std::string& hostText, const std::string& entry) {
  if (log_ && open_) log_->EndAction("stopped", hostText, entry);
  open_ = false;
}

SheetChanges ChangedFields(const Sheet& s, int loadedOffset, int lastCol, int segmentCol) {
  SheetChanges out;
  out.sheet = s.name;
  out.fare = s.Text(loadedOffset + 1, 0);
  out.passenger = Mid(s.Text(1, 1), 3, 1);
  for (int r = 2; r <= s.MaxRows(); ++r) {
    if (s.At(1, r).type == CellType::Button) break;  // the "APPLY TO" rows hold no fare field
    const std::string label = Trim(s.Text(1, r));
    long seg = segmentCol > 0 ? ValInt(s.Text(segmentCol, r)) : 0;
    const std::string rowKey = seg > 0         ? "seg " + std::to_string(seg)
                               : label.empty() ? "row " + std::to_string(r)
                                               : label;
    for (int k = 2; k <= lastCol && k + loadedOffset <= s.MaxCols(); ++k) {
      const Cell& c = s.At(k, r);
      if (c.back == kShade || c.back == kLabel || c.type == CellType::Button) continue;
      std::string now, loaded;
      if (c.type == CellType::CheckBox) {
        if (label.empty() && seg <= 0) continue;
        now = std::to_string(s.Value(k, r));
        loaded = std::to_string(s.Value(k + loadedOffset, r));
      } else {
        now = s.Text(k, r);
        loaded = s.Text(k + loadedOffset, r);
      }
      if (now == loaded) continue;
      std::string name;
      const std::string header = Trim(s.Text(k, 0));
      if (seg > 0)
        name = (header.empty() ? "column " + std::to_string(k) : header) + ", " + rowKey;
      else if (k == 2)
        name = rowKey;
      else if ((label == "FARE" || label == "EQUI" || label == "ROE") && k >= 5)
        name = "tax slot " + std::to_string((label == "FARE" ? 0 : label == "EQUI" ? 7 : 14) + k - 4);
      else
        name = rowKey + " column " + std::to_string(k);
      out.fields.push_back({rowKey, k, name, loaded, now});
    }
  }
  return out;
}

}  // namespace kf

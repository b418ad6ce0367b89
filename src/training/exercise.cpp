/*
 * Reads a training exercise from the scenario JSON and judges the trainee's work against it.
 * ExerciseFromJson takes the "exercise" object, which holds a title, instructions and a non-empty
 * list of checks, and ReadCheck validates each check. Complaints are thrown as runtime errors
 * naming the file and the JSON path. Evaluate then runs every check against the current
 * TrainingState and returns one CheckResult per check, in order, as pending, passed, failed or
 * cannot check, with a reason. Fare checks compare each fare with the starting scenario to find
 * fares filed or changed since. Exchange and queue checks read TrainingState::extra, remark checks
 * read the remarks, and the half-update check reads the fare update in progress.
 */
#include "training/exercise.h"

#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>

#include "common/codepage.h"
#include "common/files.h"
#include "common/number.h"
#include "common/text.h"
#include "training/json_reader.h"

namespace kf::training {

namespace {

using json = nlohmann::json;
using State = CheckResult::State;

// Check kinds are looked up by exact, case-sensitive name.
const std::map<std::string, ExerciseCheck::Kind> kKinds = {{"fare", ExerciseCheck::Kind::Fare},
                                                           {"exchange", ExerciseCheck::Kind::Exchange},
                                                           {"remark", ExerciseCheck::Kind::Remark},
                                                           {"queued", ExerciseCheck::Kind::Queued},
                                                           {"noHalfUpdate", ExerciseCheck::Kind::NoHalfUpdate}};

// The fields each kind takes besides "label" and "kind".
const std::map<ExerciseCheck::Kind, std::set<std::string>> kFields = {
    {ExerciseCheck::Kind::Fare, {"passenger", "fareBasis", "currency", "amount", "tax", "endorsement"}},
    {ExerciseCheck::Kind::Exchange, {"ticket", "addCollect"}},
    {ExerciseCheck::Kind::Remark, {"text"}},
    {ExerciseCheck::Kind::Queued, {"queue"}},
    {ExerciseCheck::Kind::NoHalfUpdate, {}}};

ExerciseCheck ReadCheck(const JsonReader& r, const json& c, const std::string& path, const std::string& file) {
  r.NeedObject(c, path);
  ExerciseCheck check;
  // A check named by its label in every complaint, once the label is known.
  const json* labelValue = JsonReader::Get(c, "label");
  std::string where = path;
  if (labelValue && labelValue->is_string() && !Trim(labelValue->get<std::string>()).empty())
    where += " (" + Utf8ToCp1252(labelValue->get<std::string>()) + ")";
  auto fail = [&](const std::string& what) -> void {
    throw std::runtime_error((file.empty() ? std::string() : file + ": ") + where + " " + what);
  };
  check.label = Trim(r.Str(c, path, "label", true));
  if (check.label.empty()) fail("has an empty label");
  std::string kind = r.Str(c, path, "kind", true);
  auto k = kKinds.find(kind);
  if (k == kKinds.end()) fail("has an unknown check kind \"" + kind + "\"");
  check.kind = k->second;
  const std::set<std::string>& fields = kFields.at(check.kind);
  // Keys that the kind does not take are rejected, such as "text" on a fare check.
  for (const auto& [key, value] : c.items())
    if (key != "label" && key != "kind" && !fields.count(key)) fail("has an unknown field \"" + key + "\"");
  switch (check.kind) {
    case ExerciseCheck::Kind::Fare: {
      check.passenger = r.Int(c, path, "passenger", true);
      // Codes are upper-cased here, so scenario files may write them in any case.
      check.fareBasis = UCase(r.Str(c, path, "fareBasis", false));
      check.currency = UCase(r.Str(c, path, "currency", false));
      check.amount = r.Amount(c, path, "amount", false);
      if (const json* tax = r.Get(c, path, "tax", false)) {
        std::string p = JsonReader::Path(path, "tax");
        r.NeedObject(*tax, p);
        check.taxCode = UCase(r.Str(*tax, p, "code", true));
        check.taxAmount = r.Amount(*tax, p, "amount");
      }
      check.endorsement = r.Str(c, path, "endorsement", false);
      // A fare check must ask for at least one thing, and a currency is accepted only together
      // with an amount.
      if (check.fareBasis.empty() && check.amount.empty() && check.taxCode.empty() && check.endorsement.empty())
        fail("names nothing the fare must hold (fareBasis, amount, tax or endorsement)");
      if (!check.currency.empty() && check.amount.empty()) fail("has a currency without an amount");
      break;
    }
    case ExerciseCheck::Kind::Exchange:
      check.ticket = r.Str(c, path, "ticket", true);
      check.addCollect = r.Amount(c, path, "addCollect");
      break;
    case ExerciseCheck::Kind::Remark:
      check.text = r.Str(c, path, "text", true);
      if (Trim(check.text).empty()) fail("has an empty text");
      break;
    case ExerciseCheck::Kind::Queued:
      // An empty or absent queue means that queuing anywhere passes (see CheckQueued).
      check.queue = UCase(Trim(r.Str(c, path, "queue", false)));
      break;
    case ExerciseCheck::Kind::NoHalfUpdate:
      break;
  }
  return check;
}

// Compares numerically when both sides parse, so "100" equals "100.00". Otherwise the texts must
// match exactly, and two empty strings are equal.
bool SameAmount(const std::string& a, const std::string& b) {
  auto x = Decimal::TryParse(a, false), y = Decimal::TryParse(b, false);
  return x && y ? *x == *y : a == b;
}

std::string FareBasisOf(const FareSegment& s) {
  return s.ticketDesignator.empty() ? s.fareBasis : s.fareBasis + "/" + s.ticketDesignator;
}

// What the trainee may have changed in a filed fare.
bool SameFare(const FiledFare& a, const FiledFare& b) {
  // Compares only the fields listed below. The equivalent currency, the rate of exchange and the
  // fare calculation are not compared, so changes to them alone do not count as a new fare.
  if (a.segments.size() != b.segments.size() || a.taxes.size() != b.taxes.size()) return false;
  for (size_t i = 0; i < a.segments.size(); ++i)
    if (FareBasisOf(a.segments[i]) != FareBasisOf(b.segments[i])) return false;
  for (size_t i = 0; i < a.taxes.size(); ++i)
    if (a.taxes[i].code != b.taxes[i].code || a.taxes[i].amount != b.taxes[i].amount) return false;
  return a.base.currency == b.base.currency && a.base.amount == b.base.amount &&
         a.equivalent.amount == b.equivalent.amount && a.endorsement == b.endorsement && a.filedDate == b.filedDate &&
         a.passengers == b.passengers && a.ticketNumber == b.ticketNumber;
}

bool ForPassenger(const FiledFare& f, int passenger, const Scenario& s) {
  // A fare without a passenger list is matched for passenger 1, or for any passenger when the
  // booking has a single one.
  if (f.passengers.empty()) return s.PassengerCount() == 1 || passenger == 1;
  for (int p : f.passengers)
    if (p == passenger) return true;
  return false;
}

// Why the fare does not hold what the check asks ("" when it does).
std::string FareMismatch(const ExerciseCheck& c, const FiledFare& f) {
  std::string head = "fare " + std::to_string(f.number) + ": ";
  // Every segment that has a fare basis must match. The designator is compared only when the
  // check's basis contains '/', so a check for "YOW" accepts a segment filed as "YOW/CH".
  if (!c.fareBasis.empty()) {
    for (const auto& s : f.segments) {
      if (s.fareBasis.empty()) continue;
      std::string basis = c.fareBasis.find('/') != std::string::npos ? FareBasisOf(s) : s.fareBasis;
      if (basis != c.fareBasis) return head + "fare basis " + basis + ", not " + c.fareBasis;
    }
  }
  if (!c.amount.empty()) {
    std::string have = f.base.currency + " " + f.base.amount;
    // The message borrows the fare's currency when the check names none, and a missing check
    // currency also accepts any fare currency.
    std::string want = (c.currency.empty() ? f.base.currency : c.currency) + " " + c.amount;
    if ((!c.currency.empty() && c.currency != f.base.currency) || !SameAmount(f.base.amount, c.amount))
      return head + "fare " + have + ", not " + want;
  }
  if (!c.taxCode.empty()) {
    const TaxItem* found = nullptr;
    for (const auto& t : f.taxes)
      if (t.code == c.taxCode) found = &t;
    if (!found) return head + "no " + c.taxCode + " tax, " + c.taxCode + " " + c.taxAmount + " expected";
    if (!SameAmount(found->amount, c.taxAmount))
      return head + "tax " + c.taxCode + " " + found->amount + ", not " + c.taxAmount;
  }
  // The endorsement passes when it contains the check's text in any case; a result of 0 from
  // InStrNoCase means the text was not found.
  if (!c.endorsement.empty() && InStrNoCase(f.endorsement, c.endorsement) == 0)
    return head + "endorsement \"" + f.endorsement + "\" lacks \"" + c.endorsement + "\"";
  return {};
}

CheckResult Result(State s, std::string reason = {}) { return CheckResult{s, std::move(reason)}; }

CheckResult CheckFare(const ExerciseCheck& c, const Scenario& start, const TrainingState& now) {
  const Scenario& s = now.scenario;
  // A passenger number outside the booking cannot be judged at all.
  if (c.passenger < 1 || c.passenger > s.PassengerCount())
    return Result(State::CannotCheck, "the booking has no passenger " + std::to_string(c.passenger));
  std::vector<const FiledFare*> changed;
  for (const auto& f : s.fares) {
    if (!ForPassenger(f, c.passenger, s)) continue;
    const FiledFare* before = start.FindFare(f.number);
    // Only fares that are new since the start, or that differ from their starting version, are
    // candidates. A fare left unchanged never counts, even when it would match.
    if (!before || !SameFare(*before, f)) changed.push_back(&f);
  }
  if (changed.empty()) return Result(State::Pending, "no fare filed yet for passenger " + std::to_string(c.passenger));
  std::string why;
  for (const FiledFare* f : changed) {
    std::string m = FareMismatch(c, *f);
    // One matching candidate is enough.
    if (m.empty()) return Result(State::Passed);
    why = m;  // the last fare filed says why
  }
  return Result(State::Failed, why);
}

CheckResult CheckExchange(const ExerciseCheck& c, const TrainingState& now) {
  // A check is judged only against a ticket that is in the booking.
  if (!now.scenario.FindTicket(c.ticket)) return Result(State::CannotCheck, "the booking has no ticket " + c.ticket);
  const json* last = nullptr;
  auto list = now.extra.find("exchanges");
  if (list != now.extra.end() && list->is_array())
    for (const auto& e : *list)
      if (e.is_object() && e.value("ticket", std::string()) == c.ticket) last = &e;
  if (!last) return Result(State::Pending, "no exchange filed yet for ticket " + c.ticket);
  std::string have = last->value("addCollect", std::string());
  if (SameAmount(have, c.addCollect)) return Result(State::Passed);
  return Result(State::Failed, "ticket " + c.ticket + ": additional collection " + have + ", not " + c.addCollect);
}

CheckResult CheckRemark(const ExerciseCheck& c, const TrainingState& now) {
  if (now.remarks.empty()) return Result(State::Pending, "no remark added yet");
  // Passes when any remark contains the text in any case.
  for (const auto& r : now.remarks)
    if (InStrNoCase(r, c.text) > 0) return Result(State::Passed);
  return Result(State::Failed, "no remark holds \"" + c.text + "\"");
}

CheckResult CheckQueued(const ExerciseCheck& c, const TrainingState& now) {
  auto queued = now.extra.find("queued");
  // A missing, non-array or empty "queued" list means the booking has not been queued yet.
  if (queued == now.extra.end() || !queued->is_array() || queued->empty())
    return Result(State::Pending, "the booking is not queued yet");
  if (c.queue.empty()) return Result(State::Passed);
  std::string last;
  // Any queue entry matching the check passes. Non-string entries are skipped, and the failure
  // reports the last string entry.
  for (const auto& q : *queued) {
    if (!q.is_string()) continue;
    last = Utf8ToCp1252(q.get<std::string>());
    if (UCase(last) == c.queue) return Result(State::Passed);
  }
  return Result(State::Failed, "queued to " + last + ", not " + c.queue);
}

CheckResult CheckHalfUpdate(const TrainingState& now) {
  // Fails while the fare update in progress holds changes that have not been filed.
  if (now.current && now.current->changed)
    return Result(State::Failed, "fare " + std::to_string(now.current->fareNumber) +
                                     " has update items not filed (FBU without FBF or FBI)");
  return Result(State::Passed);
}

}  // namespace

const char* StateName(CheckResult::State s) {
  switch (s) {
    case State::Pending:
      return "pending";
    case State::Passed:
      return "passed";
    case State::Failed:
      return "failed";
    case State::CannotCheck:
      return "cannot check";
  }
  // A value outside the four named states is reported as "pending".
  return "pending";
}

std::optional<Exercise> ExerciseFromJson(const json& scenario, const std::string& file) {
  // Scenarios that have no "exercise" object give nullopt instead of an error.
  if (!scenario.is_object()) return std::nullopt;
  const json* e = JsonReader::Get(scenario, "exercise");
  if (!e) return std::nullopt;
  JsonReader r(file);
  r.NeedObject(*e, "exercise");
  // Only "title", "instructions" and "checks" are allowed in the exercise object.
  for (const auto& [key, value] : e->items())
    if (key != "title" && key != "instructions" && key != "checks")
      r.Fail("exercise", "has an unknown field \"" + key + "\"");
  Exercise x;
  x.title = Trim(r.Str(*e, "exercise", "title", true));
  x.instructions = r.Str(*e, "exercise", "instructions", true);
  if (x.title.empty()) r.Fail("exercise.title", "is empty");
  // The checks array must be non-empty, and each check is read with its indexed path for the
  // complaints.
  const json& checks = r.Array(*e, "exercise", "checks", true);
  if (checks.empty()) r.Fail("exercise.checks", "is empty");
  for (size_t i = 0; i < checks.size(); ++i)
    x.checks.push_back(ReadCheck(r, checks[i], JsonReader::Index("exercise.checks", i), file));
  return x;
}

std::optional<Exercise> LoadExerciseFile(const std::string& path) {
  std::string file = std::filesystem::path(path).filename().string();
  std::string text, reason;
  // A read failure names the full path, while a JSON syntax error names only the file name.
  if (!TryReadFileText(path, text, reason))
    throw std::runtime_error(path + ": the scenario file cannot be read: " + reason);
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(file + ": not valid JSON (" + e.what() + ")");
  }
  return ExerciseFromJson(j, file);
}

std::vector<CheckResult> Evaluate(const Exercise& e, const Scenario& start, const TrainingState& now) {
  std::vector<CheckResult> out;
  out.reserve(e.checks.size());
  // Results keep the order of the checks, so caller index i matches check i.
  for (const auto& c : e.checks) {
    switch (c.kind) {
      case ExerciseCheck::Kind::Fare:
        out.push_back(CheckFare(c, start, now));
        break;
      case ExerciseCheck::Kind::Exchange:
        out.push_back(CheckExchange(c, now));
        break;
      case ExerciseCheck::Kind::Remark:
        out.push_back(CheckRemark(c, now));
        break;
      case ExerciseCheck::Kind::Queued:
        out.push_back(CheckQueued(c, now));
        break;
      case ExerciseCheck::Kind::NoHalfUpdate:
        out.push_back(CheckHalfUpdate(now));
        break;
    }
  }
  return out;
}

}  // namespace kf::training

// The filed fare update entries: "*FB" makes a filed fare current, "FBU" items change the
// working copy, "FBF" files it back into the booking, "FBI" abandons it.
#include <cctype>

#include "common/dates.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/answers.h"

namespace kf::training {

namespace {

// Accepts letters and digits of any case, and returns true for an empty string, unlike AllLetters,
// so callers that need a value check emptiness themselves.
bool AllAlnum(const std::string& s) {
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}
// Only the upper-case letters A to Z count; an empty string is refused, which is what keeps the
// place and currency codes parsed below at exactly three letters.
bool AllLetters(const std::string& s) {
  for (char c : s)
    if (!IsUpperAZ(c)) return false;
  return !s.empty();
}

// Reads the leading digits of s from position pos; -1 when there are none.
int ReadNumber(const std::string& s, size_t& pos) {
  // At most four digits are taken: "12345" yields 1234 and leaves pos on the 5, so the caller's
  // next check sees a digit and refuses the entry. When no digit is read, pos is left where it
  // was.
  size_t start = pos;
  while (pos < s.size() && IsDigit(s[pos]) && pos - start < 4) ++pos;
  if (pos == start) return -1;
  return std::stoi(s.substr(start, pos - start));
}

// ddMONyy -> yyyymmdd; empty when it is not a date.
std::string HostDateToYmd(const std::string& t) {
  // The year is always taken as 2000 plus the two digits, so "05MAR27" gives "20270305"; a day the
  // month lacks, such as 31 in February, is refused by Valid().
  if (t.size() != 7 || !IsDigit(t[0]) || !IsDigit(t[1]) || !IsDigit(t[5]) || !IsDigit(t[6])) return {};
  int month = 0;
  for (int m = 1; m <= 12; ++m)
    if (t.substr(2, 3) == MonthNames[static_cast<size_t>(m)]) month = m;
  if (month == 0) return {};
  Date d{2000 + std::stoi(t.substr(5, 2)), month, std::stoi(t.substr(0, 2))};
  if (!d.Valid()) return {};
  return std::to_string(d.year) + TwoDigits(d.month) + TwoDigits(d.day);
}

// "SFO4.50DEN4.50" -> places and amounts; false when the text does not have that form.
bool ParsePlaceList(const std::string& text, std::vector<PlaceAmount>& out) {
  // An empty text gives an empty list and true, which is how an empty PFC or ZP item clears the
  // list. Each place must be exactly three upper-case letters, followed by the digits and dots of
  // its amount.
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    if (i + 3 > text.size() || !AllLetters(text.substr(i, 3))) return false;
    PlaceAmount p;
    p.place = text.substr(i, 3);
    i += 3;
    size_t start = i;
    while (i < text.size() && (IsDigit(text[i]) || text[i] == '.')) ++i;
    p.amount = text.substr(start, i - start);
    if (!IsAmountText(p.amount)) return false;
    out.push_back(p);
  }
  return true;
}

// The position of the first "END" that stands as a word at its end (followed by the end of
// the text or a blank); npos when there is none.
size_t EndMark(const std::string& fc) {
  // "END" inside a longer word, as in "ENDORSE", is skipped by moving past it; the calculation
  // text before this mark is kept and its summary is rebuilt.
  size_t p = 0;
  while ((p = fc.find("END", p)) != std::string::npos) {
    if (p + 3 == fc.size() || fc[p + 3] == ' ') return p;
    p += 3;
  }
  return std::string::npos;
}

std::string ShortAmount(const std::string& a) {
  return PlainNumText(Decimal::Parse(a));  // 4.50 -> 4.5, as fare calculations write it
}

// The fare calculation rebuilt after its text or the rate of exchange changed: the text up to
// its END mark, then "END ROE" & rate, or the ZP and PFC summary, or END alone.
std::string ComposeFareCalculation(const FiledFare& f) {
  // For example, a fare calculation "SFO UA DEN 100.00 USD100.00END ZP SFO" with zp SFO, pfc SFO
  // 4.50 and no ROE becomes "SFO UA DEN 100.00 USD100.00END ZP SFO XF SFO4.5". A set ROE replaces
  // the whole ZP and XF summary.
  std::string body = f.fareCalculation;
  size_t end = EndMark(body);
  if (end != std::string::npos) body = body.substr(0, end);
  // A blank is added unless the text already ends in one or in a digit, so "USD100.00END" stays
  // joined as fare calculations write it.
  if (!body.empty() && body.back() != ' ' && !IsDigit(body.back())) body += " ";
  if (!f.roe.empty()) return body + "END ROE" + f.roe;
  std::string tail = "END";
  if (!f.zp.empty()) {
    tail += " ZP ";
    for (const auto& z : f.zp) tail += z.place;
  }
  if (!f.pfc.empty()) {
    tail += " XF ";
    for (const auto& p : f.pfc) tail += p.place + ShortAmount(p.amount);
  }
  return body + tail;
}

// When both fields are empty, the item was applied to the working copy.
struct ItemResult {
  std::string error;  // a host error line; empty when accepted
  std::string note;   // an answer line of its own ("PFC ITEMS DO NOT EXIST")
};

// Holds references to the scenario and to a working fare, so both must outlive it. Update gives it
// a copy, so that a refused item leaves the current fare untouched.
class Updater {
 public:
  Updater(const Scenario& s, FareInUpdate& work) : s_(s), w_(work) {}

  ItemResult Apply(const std::string& item) {
    // Prefixes that the scenario refuses are tested before any item is parsed, so they win even
    // over well-formed items; empty prefixes are ignored because they would match everything.
    for (const auto& refused : s_.refuse.updateItems)
      if (!refused.empty() && StartsWith(item, refused)) return Err(std::string(hosterr::kItemNotAccepted), item);
    if (StartsWith(item, "NVB")) return Date(item, 3, true);
    if (StartsWith(item, "NVA")) return Date(item, 3, false);
    if (StartsWith(item, "FB")) return FareBasis(item);
    if (StartsWith(item, "BG")) return Baggage(item);
    if (StartsWith(item, "FC/")) {
      // Only the text is replaced here; the END summary is recomposed when the fare is filed,
      // because the flag is set.
      w_.fare.fareCalculation = item.substr(3);
      w_.fareCalculationChanged = true;
      return {};
    }
    if (StartsWith(item, "ROE/")) {
      std::string v = item.substr(4);
      // An empty value is accepted and clears the rate, so filing falls back to the ZP and XF
      // summary.
      if (!v.empty() && !IsAmountText(v)) return Err("INVALID ROE", item);
      w_.fare.roe = v;
      w_.fareCalculationChanged = true;
      return {};
    }
    if (StartsWith(item, "TAX")) return Tax(item);
    if (StartsWith(item, "FARE/")) return Base(item);
    if (StartsWith(item, "EQ/")) return Equivalent(item);
    if (StartsWith(item, "EB/")) {
      w_.fare.endorsement = item.substr(3);
      return {};
    }
    if (StartsWith(item, "PFC/")) return Pfc(item);
    if (StartsWith(item, "TB1/")) return Breakdown(item);
    // Changes nothing; Update sees the TTL prefix and adds the total line.
    if (item == "TTL/" || item == "TTL") return {};
    if (StartsWith(item, "X") && item.size() > 1 && IsDigit(item[1])) return Connection(item);
    return Err(kInvalidFormatLine, item);
  }

 private:
  const Scenario& s_;
  FareInUpdate& w_;

  static ItemResult Err(const std::string& what, const std::string& item) { return {what + " - " + item, {}}; }

  // Reads "<prefix><seg>/" and returns the fare segment it names by the fare's own segment
  // number (see RelativeSegmentNumber), or nullptr.
  FareSegment* Segment(const std::string& item, size_t prefixLength, std::string& value) {
    // The number is the fare's own segment number, not the index. For "FB2/YLOW" it reads 2, and
    // value becomes "YLOW". The value may be empty, and several handlers treat an empty value as
    // clearing the field.
    size_t pos = prefixLength;
    int seg = ReadNumber(item, pos);
    if (seg < 1 || pos >= item.size() || item[pos] != '/') return nullptr;
    value = item.substr(pos + 1);
    for (size_t i = 0; i < w_.fare.segments.size(); ++i)
      if (RelativeSegmentNumber(s_, w_.fare, i) == seg) return &w_.fare.segments[i];
    return nullptr;
  }

  ItemResult Date(const std::string& item, size_t prefix, bool before) {
    std::string v;
    FareSegment* fs = Segment(item, prefix, v);
    if (!fs) return Err("INVALID SEGMENT NUMBER", item);
    std::string ymd;
    // An empty value leaves ymd empty, which removes that validity date.
    if (!v.empty()) {
      ymd = HostDateToYmd(v);
      if (ymd.empty()) return Err("INVALID DATE", item);
    }
    (before ? fs->notValidBefore : fs->notValidAfter) = ymd;
    return {};
  }

  ItemResult FareBasis(const std::string& item) {
    std::string v;
    FareSegment* fs = Segment(item, 2, v);
    if (!fs) return Err("INVALID SEGMENT NUMBER", item);
    // For "FB1/YLOW/CH50" the basis is "YLOW" and the designator "CH50". Without a slash, the
    // designator is cleared. A second slash lands in the designator and fails AllAlnum.
    std::string basis = v, designator;
    auto slash = v.find('/');
    if (slash != std::string::npos) {
      basis = v.substr(0, slash);
      designator = v.substr(slash + 1);
      if (designator.empty() || designator.size() > 10 || !AllAlnum(designator)) return Err("INVALID FARE BASIS", item);
    }
    // The 16-character limit counts the basis, the slash and the designator together.
    if (basis.empty() || basis.size() > 8 || !AllAlnum(basis) || basis.size() + 1 + designator.size() > 16)
      return Err("INVALID FARE BASIS", item);
    fs->fareBasis = basis;
    fs->ticketDesignator = designator;
    return {};
  }

  ItemResult Baggage(const std::string& item) {
    std::string v;
    FareSegment* fs = Segment(item, 2, v);
    if (!fs) return Err("INVALID SEGMENT NUMBER", item);
    // One to three letters or digits, as in "2PC".
    if (v.empty() || v.size() > 3 || !AllAlnum(v)) return Err("INVALID BAGGAGE", item);
    fs->baggage = v;
    return {};
  }

  ItemResult Connection(const std::string& item) {
    std::string v;
    FareSegment* fs = Segment(item, 1, v);
    if (!fs) return Err("INVALID SEGMENT NUMBER", item);
    // "X1/X" marks segment 1 as a connection and "X1/" clears the mark; any other value is a
    // format error.
    if (v != "X" && !v.empty()) return Err(kInvalidFormatLine, item);
    fs->connection = v == "X";
    return {};
  }

  // The last two characters are the tax code and the rest is the amount: "TAX2/5.20ZP" gives code
  // "ZP" and amount "5.20". An empty value blanks the slot, and blank slots are dropped when
  // totalling or filing.
  ItemResult Tax(const std::string& item) {
    size_t pos = 3;
    int slot = ReadNumber(item, pos);
    if (slot < 1 || slot > 99 || pos >= item.size() || item[pos] != '/') return Err(kInvalidFormatLine, item);
    std::string v = item.substr(pos + 1);
    TaxItem t;
    if (!v.empty()) {
      if (v.size() < 3) return Err("INVALID TAX", item);
      t.code = v.substr(v.size() - 2);
      t.amount = v.substr(0, v.size() - 2);
      if (!AllAlnum(t.code) || !IsUpperAZ(t.code[0]) || !IsAmountText(t.amount) || t.amount.size() > 7)
        return Err("INVALID TAX", item);
    }
    // Slots grow on demand: setting slot 5 when two exist adds empty slots 3 and 4, which stay
    // blank.
    if (w_.taxSlots.size() < static_cast<size_t>(slot)) w_.taxSlots.resize(static_cast<size_t>(slot));
    w_.taxSlots[static_cast<size_t>(slot) - 1] = t;
    return {};
  }

  // "USD850.00" or "850.00" (the currency stays).
  static bool SplitMoney(const std::string& v, std::string& currency, std::string& amount) {
    // The currency is overwritten only when three letters lead the value; otherwise the caller's
    // value stays. Base passes the fare's current currency, while Equivalent passes an empty one
    // and then requires that a currency was given.
    if (v.size() > 3 && AllLetters(v.substr(0, 3))) {
      currency = v.substr(0, 3);
      amount = v.substr(3);
    } else {
      amount = v;
    }
    return IsAmountText(amount) && amount.size() <= 8;
  }

  ItemResult Base(const std::string& item) {
    std::string currency = w_.fare.base.currency, amount;
    if (!SplitMoney(item.substr(5), currency, amount)) return Err("INVALID AMOUNT", item);
    w_.fare.base = {currency, amount};
    return {};
  }

  ItemResult Equivalent(const std::string& item) {
    std::string v = item.substr(3);
    // An empty value removes the equivalent amount altogether.
    if (v.empty()) {
      w_.fare.equivalent = {};
      return {};
    }
    std::string currency, amount;
    if (!SplitMoney(v, currency, amount) || currency.empty()) return Err("INVALID AMOUNT", item);
    w_.fare.equivalent = {currency, amount};
    return {};
  }

  ItemResult Pfc(const std::string& item) {
    std::string v = item.substr(4);
    // An empty item with no PFC answers with a note instead of an error; with PFC present, an
    // empty item parses to an empty list and clears it.
    if (v.empty() && w_.fare.pfc.empty()) return {{}, "PFC ITEMS DO NOT EXIST"};
    std::vector<PlaceAmount> list;
    if (!ParsePlaceList(v, list)) return Err("INVALID PFC", item);
    w_.fare.pfc = list;
    return {};
  }

  ItemResult Breakdown(const std::string& item) {
    std::string v = item.substr(4);
    // Only "TB1/ZP..." or a bare "TB1/" is understood; an empty value clears an existing
    // breakdown, the same way as for PFC.
    if (StartsWith(v, "ZP"))
      v = v.substr(2);
    else if (!v.empty())
      return Err(kInvalidFormatLine, item);
    if (v.empty() && w_.fare.zp.empty()) return {{}, "TAX BREAKDOWN DOES NOT EXIST"};
    std::vector<PlaceAmount> list;
    if (!ParsePlaceList(v, list)) return Err("INVALID TAX BREAKDOWN", item);
    for (const auto& z : list)
      if (DecimalCount(z.amount) > w_.fare.zpDecPos) w_.fare.zpDecPos = std::min(4, DecimalCount(z.amount));
    w_.fare.zp = list;
    return {};
  }
};

std::vector<std::string> Display(TrainingState& st, const std::string& entry) {
  // Accepts "*FB<n>" or "*FB<n>P<m>". A "P" with no number after it means the whole fare
  // (passenger 0), and trailing text is a format error.
  const Scenario& s = st.scenario;
  if (!s.bookingOpen) return {kNoBookingLine};
  size_t pos = 3;
  int fareNumber = ReadNumber(entry, pos);
  int passenger = 0;
  if (fareNumber < 0) return {kInvalidFormatLine};
  if (pos < entry.size() && entry[pos] == 'P') {
    ++pos;
    if (pos < entry.size()) {
      passenger = ReadNumber(entry, pos);
      if (passenger < 0) return {kInvalidFormatLine};
    }
  }
  if (pos != entry.size()) return {kInvalidFormatLine};
  const FiledFare* f = s.FindFare(fareNumber);
  if (!f) return {kNoSuchFareLine};
  if (passenger != 0) {
    bool found = false;
    for (int p : FarePassengers(s, *f)) found = found || p == passenger;
    if (!found) return {std::string(hosterr::kPassengerNotInFare)};
  }
  // This replaces any fare in progress, so unfiled changes to another fare are dropped without a
  // warning.
  FareInUpdate work;
  work.fareNumber = fareNumber;
  work.passenger = passenger;
  work.fare = *f;
  work.taxSlots = f->taxes;
  st.current = work;
  return FiledFareDisplayLines(st, *f, passenger, entry);
}

// The whole entry is applied or nothing is. Items split on '+' or '|', with empty items skipped,
// and the first refused item returns its error alone while st.current stays as it was.
std::vector<std::string> Update(TrainingState& st, const std::string& entry) {
  if (!st.scenario.bookingOpen) return {kNoBookingLine};
  if (!st.current) return {kNoFareInProgressLine};
  std::string body = entry.substr(3);
  if (body.empty()) return {kInvalidFormatLine};
  FareInUpdate work = *st.current;
  Updater updater(st.scenario, work);
  std::vector<std::string> items;
  if (StartsWith(body, "EB/")) {
    // Only an entry that begins with EB/ is kept whole; an EB/ item after other items is still
    // split at '+'.
    items.push_back(body);  // the endorsement is free text: taken whole
  } else {
    std::string item;
    for (char c : body) {
      if (c == '+' || c == '|') {
        if (!item.empty()) items.push_back(item);
        item.clear();
      } else {
        item.push_back(c);
      }
    }
    if (!item.empty()) items.push_back(item);
  }
  if (items.empty()) return {kInvalidFormatLine};
  std::vector<std::string> notes;
  bool applied = false, totals = false;
  for (const auto& item : items) {
    ItemResult r = updater.Apply(item);
    if (!r.error.empty()) return {r.error};  // nothing of the entry is kept
    if (!r.note.empty())
      notes.push_back(r.note);
    else
      applied = true;
    totals = totals || StartsWith(item, "TTL");
  }
  // An entry made only of notes does not mark the fare as changed.
  if (applied) work.changed = true;
  st.current = work;
  std::vector<std::string> answer = notes;
  if (totals) {
    FiledFare f = work.fare;
    f.taxes.clear();
    for (const auto& t : work.taxSlots)
      if (!t.code.empty()) f.taxes.push_back(t);
    // The decimals follow the equivalent amount when one is set, otherwise the base amount: a base
    // of "850.00" gives two places.
    answer.push_back("TOTAL " + TotalCurrency(f) + " " +
                     FareTotal(f).ToFixed(DecimalCount(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount)));
  }
  // The acceptance line is left out only when every item returned a note, so "PFC/" on a fare
  // without PFC answers just "PFC ITEMS DO NOT EXIST".
  if (applied || notes.empty()) answer.push_back(kDataAccepted);
  return answer;
}

// Files the working copy even when no item was applied, and clears it afterwards, so further FBU
// entries need a new *FB.
std::vector<std::string> File(TrainingState& st) {
  if (!st.scenario.bookingOpen) return {kNoBookingLine};
  if (!st.current) return {kNoFareInProgressLine};
  if (st.scenario.refuse.filing) return {std::string(hosterr::kUnableToFileManual)};
  FareInUpdate& work = *st.current;
  FiledFare f = work.fare;
  f.taxes.clear();
  for (const auto& t : work.taxSlots)
    if (!t.code.empty()) f.taxes.push_back(t);
  if (work.fareCalculationChanged) f.fareCalculation = ComposeFareCalculation(f);
  // An invalid date leaves the filed date the fare already had.
  if (st.today.Valid())
    f.filedDate = std::to_string(st.today.year) + TwoDigits(st.today.month) + TwoDigits(st.today.day);
  FiledFare* target = st.scenario.FindFare(work.fareNumber);
  // When the fare is no longer in the booking, the work is dropped as well.
  if (!target) {
    st.current.reset();
    return {kNoSuchFareLine};
  }
  *target = f;
  int number = work.fareNumber;
  st.current.reset();
  return {"<SOM/>FBF", kManualFareFiled + " - FQ" + std::to_string(number)};
}

}  // namespace

// Returns nullopt for any other entry. FBF and FBI must match exactly, while *FB and FBU are
// prefixes. FBI answers IGNORED even when no fare was in progress.
std::optional<std::vector<std::string>> AnswerFareEntry(TrainingState& st, const std::string& entry) {
  if (StartsWith(entry, "*FB")) return Display(st, entry);
  if (StartsWith(entry, "FBU")) return Update(st, entry);
  if (entry == "FBF") return File(st);
  if (entry == "FBI") {
    if (!st.scenario.bookingOpen) return std::vector<std::string>{kNoBookingLine};
    st.current.reset();
    return std::vector<std::string>{"IGNORED"};
  }
  return std::nullopt;
}

}  // namespace kf::training

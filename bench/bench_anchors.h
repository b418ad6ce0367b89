// Two anchors measured in the same run as a window action, to hold its parts against:
//   (a) a minimal reader of the same host answers: each XML answer parsed with pugixml and
//       walked once, each terminal answer split into lines and read by column, the fields
//       the windows use copied into plain structs with the same conversions (numbers,
//       implied decimals, dates), and nothing else: no index, no grid, no checks;
//   (b) a bare Qt window holding one QTableView of the same number of rows and columns as
//       the grids the action's windows show, built and shown (when the action opens a
//       window) or brought up to date from what they showed before (when it changes one).
#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QTableView>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"

namespace kf::bench::anchor {

// ---- (a) the minimal reader ----

struct Passenger {
  long count = 0;
  std::string lastName;
  bool infant = false;
};
struct Segment {
  long number = 0;
  std::string carrier, flight, date, board, off, bookingClass;
  bool flown = false;
};
struct FiledFare {
  long passenger = 0;
  double commission = -1;
  std::string ticket;
};
struct Coupon {
  std::string status, date, board, off, airline, fareBasis, nvb, nva, allowance;
};
struct FareSegment {
  long segment = 0;
  std::string fareBasis, nvb, nva, baggage;  // dates as dd/mm/yyyy
};
struct CityAmount {
  std::string city;
  double amount = 0;
};
struct Tax {
  std::string code;
  double amount = 0;
};
struct Group {
  std::string passengers;
  std::vector<Tax> taxes;
};
struct Amounts {
  std::string currency, equivCurrency;
  double base = 0, equiv = 0;
};
// Everything read from one XML answer.
struct XmlAnswer {
  std::string recordLocator, ownerPcc, fareConstruct;
  std::vector<Passenger> groups;
  std::vector<std::string> firstNames, remarks, texts;
  std::vector<Segment> segments;
  std::vector<FiledFare> fares;
  std::vector<Coupon> coupons;
  std::vector<FareSegment> fareSegments;
  std::vector<Tax> taxes;
  std::vector<CityAmount> pfcs, zps;
  std::vector<Group> passengerGroups;
  Amounts amounts;
};

inline const char* Child(const pugi::xml_node& n, const char* name) { return n.child(name).child_value(); }
inline long Long(const char* s) { return std::strtol(s, nullptr, 10); }
inline double Number(const char* s) { return std::strtod(s, nullptr); }

// yyyymmdd as dd/mm/yyyy ("" stays "").
inline std::string YmdDate(const char* s) {
  if (std::strlen(s) != 8) return {};
  return std::string{s[6], s[7], '/', s[4], s[5], '/', s[0], s[1], s[2], s[3]};
}

// Digits with implied decimal places: "520", 2 -> 5.20.
inline double Implied(const char* digits, long decimals) {
  double v = Number(digits);
  for (long i = 0; i < decimals; ++i) v /= 10;
  return v;
}

inline void ReadElement(const pugi::xml_node& e, XmlAnswer& a) {
  const std::string_view name = e.name();
  if (name == "RecLoc") {
    if (a.recordLocator.empty()) a.recordLocator = e.child_value();
  } else if (name == "OwningAgncyPCC") {
    a.ownerPcc = e.child_value();
  } else if (name == "LNameInfo") {
    a.groups.push_back({Long(Child(e, "NumPsgrs")), Child(e, "LName"), std::strcmp(Child(e, "NameType"), "I") == 0});
  } else if (name == "FNameInfo") {
    a.firstNames.emplace_back(Child(e, "FName"));
  } else if (name == "NameRmkInfo") {
    a.remarks.emplace_back(Child(e, "NameRmk"));
  } else if (name == "AirSeg" || name == "OpenAirSeg" || name == "ARNK") {
    a.segments.push_back({Long(Child(e, "SegNum")), Child(e, "AirV"), Child(e, "FltNum"), Child(e, "Dt"),
                          Child(e, "StartAirp"), Child(e, "EndAirp"), Child(e, "BIC"),
                          std::strcmp(Child(e, "FltFlownInd"), "Y") == 0});
  } else if (name == "FareNumInfo") {
    a.fares.emplace_back();
  } else if (name == "AssocPsgrs") {
    if (!a.fares.empty()) a.fares.back().passenger = Long(e.first_element_by_path("AbsNameNum").child_value());
  } else if (name == "CommissionMod") {
    if (!a.fares.empty()) a.fares.back().commission = Number(Child(e, "Percent"));
  } else if (name == "AdditionalPsgrFareInfo") {
    if (!a.fares.empty()) a.fares.back().ticket = Child(e, "TkNum");
  } else if (name == "AgntEnteredPsgrDescInfo") {
    Group g;
    for (pugi::xml_node p : e.child("ApplesToAry").children("AppliesTo")) g.passengers += Child(p, "AbsNameNum");
    g.taxes = a.taxes;
    a.passengerGroups.push_back(std::move(g));
  } else if (name == "SegRelatedInfo") {
    a.fareSegments.push_back({Long(e.first_element_by_path("AssocSegs/SegNum").child_value()),
                              std::string(Child(e, "FIC")) + Child(e, "TkDesignator"),
                              YmdDate(Child(e, "NotValidBeforeDt")), YmdDate(Child(e, "NotValidAfterDt")),
                              Child(e, "BagInfo")});
  } else if (name == "AirSegInfo") {
    a.coupons.push_back({Child(e, "CouponStatus"), Child(e, "Dt"), Child(e, "StartAirp"), Child(e, "EndAirp"),
                         Child(e, "AirV"), Child(e, "FIC"), YmdDate(Child(e, "NotValidBeforeDt")),
                         YmdDate(Child(e, "NotValidAfterDt")),
                         std::string(Child(e, "AllowCnt")) + Child(e, "AllowInd")});
  } else if (name == "GenQuoteDetails" || name == "TaxdataElement" || name == "ETicketRetrieval") {
    if (name != "TaxdataElement") {
      a.taxes.clear();
      a.amounts = {Child(e, "BaseFareCurrency"), Child(e, "EquivCurrency"),
                   Implied(Child(e, "BaseFareAmt"), Long(Child(e, "BaseDecPos"))),
                   Implied(Child(e, "EquivAmt"), Long(Child(e, "EquivDecPos")))};
    } else {
      a.taxes.push_back({Child(e, "Country"), Number(Child(e, "Amt"))});
    }
  } else if (name == "TaxData") {
    a.taxes.push_back({Child(e, "Country"), Number(Child(e, "Amt"))});
  } else if (name == "PFC") {
    a.pfcs.push_back({Child(e, "Airp"), Number(Child(e, "Amt"))});
  } else if (name == "TaxBreakdown") {
    const long decimals = Long(Child(e, "DecPos"));
    for (pugi::xml_node t : e.child("TaxAry").children("Tax"))
      a.zps.push_back({Child(t, "City"), Implied(Child(t, "Amt"), decimals)});
  } else if (name == "FareConstructText") {
    a.fareConstruct = e.child_value();
  } else if (name == "Text") {
    a.texts.emplace_back(e.child_value());
  }
}

inline size_t ReadXml(const std::string& xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size())) return 0;
  XmlAnswer a;
  // Every element once, in document order, without recursion.
  std::vector<pugi::xml_node> open;
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.type() == pugi::node_element) ReadElement(n, a);
    if (pugi::xml_node down = n.first_child()) {
      open.push_back(n);
      n = down;
      continue;
    }
    n = n.next_sibling();
    while (!n && !open.empty()) {
      n = open.back().next_sibling();
      open.pop_back();
    }
  }
  return a.segments.size() + a.fareSegments.size() + a.coupons.size() + a.fares.size() + a.passengerGroups.size();
}

// A terminal display: lines by column.
struct DisplayLine {
  std::string flight, board, fareBasis, designator, nvb, nva, baggage;
  long segment = 0;
};
struct Display {
  long fare = 0;
  std::vector<std::string> passengers;  // passenger lines, list codes and names
  std::vector<DisplayLine> segments;
  std::vector<Tax> taxes;
  std::string currency, fareCalc, endorsement;
  double base = 0;
  std::vector<std::pair<std::string, std::string>> tickets;  // name, number
};

inline std::string Cut(const std::string& s, size_t from, size_t n) {
  if (from >= s.size()) return {};
  size_t b = from, e = std::min(s.size(), from + n);
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// A "15MAR" date as dd/mm/yyyy of the year given.
inline std::string DayMonthDate(const std::string& s, int year) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (s.size() != 5) return {};
  for (int m = 0; m < 12; ++m)
    if (s.compare(2, 3, kMonths[m]) == 0)
      return s.substr(0, 2) + "/" + (m < 9 ? "0" : "") + std::to_string(m + 1) + "/" + std::to_string(year);
  return {};
}

// Up to four tax fields of 13 characters from character 11: amount, then the code.
inline void TaxFields(const std::string& line, std::vector<Tax>& taxes) {
  for (size_t at = 10; at < 50 && at < line.size() && line[at] != '.'; at += 13) {
    const std::string amount = Cut(line, at, 7);
    if (amount.empty()) return;
    taxes.push_back({Cut(line, at + 8, 2), std::strtod(amount.c_str(), nullptr)});
  }
}

inline size_t ReadTerminal(const std::string& text) {
  Display d;
  enum class Mode { None, Segments, Coupons, FareCalc } mode = Mode::None;
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Host mark-up out: each tag as one blank.
    for (size_t lt = line.find('<'); lt != std::string::npos; lt = line.find('<', lt)) {
      const size_t gt = line.find('>', lt);
      if (gt == std::string::npos) break;
      line.replace(lt, gt - lt + 1, " ");
    }
    lines.push_back(std::move(line));
    at = end + 2;
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (mode == Mode::Segments || mode == Mode::Coupons) {
      if (l.size() >= 40) {
        DisplayLine s;
        s.flight = l.substr(6, 16);
        s.board = l.substr(2, 3);
        const std::string basis = Cut(l, 30, 16);
        const size_t slash = basis.find('/');
        s.fareBasis = basis.substr(0, slash);
        if (slash != std::string::npos) s.designator = basis.substr(slash + 1);
        s.nvb = DayMonthDate(Cut(l, 46, 5), 2027);
        s.nva = DayMonthDate(Cut(l, 52, 5), 2027);
        s.baggage = Cut(l, 58, 3);
        s.segment = std::strtol(l.c_str() + std::min<size_t>(62, l.size()), nullptr, 10);
        d.segments.push_back(std::move(s));
        continue;
      }
      mode = Mode::None;
    } else if (mode == Mode::FareCalc) {
      if (l.rfind("ENDORSEMENT", 0) != 0 && l.rfind(">", 0) != 0) {
        d.fareCalc += l;
        continue;
      }
      mode = Mode::None;
    }
    if (l.rfind("FQ", 0) == 0 && l.size() > 5 && l[5] == '-') {
      d.fare = std::strtol(l.c_str() + 2, nullptr, 10);
    } else if (l.rfind(" P", 0) == 0 || l.rfind("P0", 0) == 0) {
      d.passengers.push_back(Cut(l, 0, 56));
    } else if (l.rfind("X CTY", 0) == 0) {
      mode = Mode::Segments;
    } else if (l.rfind("CPN", 0) == 0) {
      mode = Mode::Coupons;
    } else if (l.rfind("FARE", 0) == 0) {
      d.currency = Cut(l, 5, 3);
      d.base = std::strtod(Cut(l, 9, 9).c_str(), nullptr);
    } else if (l.rfind("TAXS", 0) == 0) {
      TaxFields(l, d.taxes);
      if (i + 1 < lines.size()) TaxFields(lines[++i], d.taxes);
    } else if (l.rfind("FC", 0) == 0) {
      d.fareCalc = l.substr(2);
      mode = Mode::FareCalc;
    } else if (l.rfind("ENDORSEMENT", 0) == 0) {
      d.endorsement += Cut(l, 13, std::string::npos);
    } else if (const size_t dash = l.find("-/"); dash != std::string::npos) {
      d.tickets.emplace_back(l.substr(0, l.find('-')), l.substr(dash + 2, 13));
    }
  }
  return d.segments.size() + d.taxes.size() + d.tickets.size() + d.passengers.size();
}

// Seconds the minimal reader takes over every answer an action received.
inline double ReadSeconds(const HostTime& t) {
  const auto start = Clock::now();
  size_t seen = 0;
  for (const std::string& xml : t.xmlAnswers) seen += ReadXml(xml);
  for (const std::string& text : t.terminalAnswers) seen += ReadTerminal(text);
  benchmark::DoNotOptimize(seen);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- (b) the bare window ----

// A table of fixed texts: the header row and the cells as the grids hold them.
class Table : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return cells[static_cast<size_t>(index.row() * cols + index.column())];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
      return QAbstractTableModel::headerData(section, orientation, role);
    return headers[static_cast<size_t>(section)];
  }
  void Set(int r, int c, std::vector<QString> texts, std::vector<QString> heads) {
    beginResetModel();
    rows = r;
    cols = c;
    cells = std::move(texts);
    headers = std::move(heads);
    endResetModel();
  }
  // New texts for the same rows and columns, as a table's data changes in place.
  void Update(std::vector<QString> texts) {
    cells = std::move(texts);
    if (rows > 0 && cols > 0) emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
    if (cols > 0) emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
  }
  int rows = 0, cols = 0;
  std::vector<QString> cells, headers;
};

// What the action's windows show: the shown sheets of their visible grids, one under the
// other (rows added, the widest sheet's columns), with their texts.
struct Shape {
  int rows = 0, cols = 0;
  std::vector<QString> cells, headers;
};

// A bare window: one table filling it.
struct Window {
  Window() {
    view = new QTableView(&widget);
    view->setModel(&model);
    widget.resize(1024, 768);
    view->setGeometry(0, 0, 1024, 768);
  }
  QWidget widget;
  QTableView* view;
  Table model;
};

// Seconds the bare window takes to show `after`: built, filled and shown when `opens`, else
// one already showing `before` brought up to date (a new size reset, the same size changed in
// place).
inline double WindowSeconds(const Shape& before, const Shape& after, bool opens) {
  std::unique_ptr<Window> shown;
  if (!opens) {
    shown = std::make_unique<Window>();
    shown->model.Set(before.rows, before.cols, before.cells, before.headers);
    shown->widget.show();
  }
  const auto start = Clock::now();
  if (opens) {
    shown = std::make_unique<Window>();
    shown->model.Set(after.rows, after.cols, after.cells, after.headers);
    shown->widget.show();
  } else if (before.rows != after.rows || before.cols != after.cols) {
    shown->model.Set(after.rows, after.cols, after.cells, after.headers);
  } else {
    shown->model.Update(after.cells);
  }
  const double s = std::chrono::duration<double>(Clock::now() - start).count();
  shown.reset();
  return s;
}

}  // namespace kf::bench::anchor

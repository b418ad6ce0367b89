// The training host's own answers: terminal displays, the filed fare update entries and
// the booking, stored fare and e-ticket XML answers. Used by TrainingHost's dispatcher.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/number.h"
#include "host/host_errors.h"
#include "training/state.h"

namespace kf::training {

// Host error lines (the host's error vocabulary, host/host_errors.h).
inline const std::string kNoBookingLine{hosterr::kNoBooking};
inline const std::string kInvalidFormatLine{hosterr::kInvalidFormat};
inline const std::string kNoFiledFaresLine{hosterr::kNoFiledFares};
inline const std::string kNoSuchFareLine{hosterr::kNoSuchFare};
inline const std::string kNoFareInProgressLine{hosterr::kNoFareInUpdate};
inline const std::string kDataAccepted = "DATA ACCEPTED *";
inline const std::string kManualFareFiled = "MANUAL FARE FILED";

// --- Small shared helpers ---------------------------------------------------------------
// yyyymmdd as the displays write it: "15JAN" (with year: "15JAN27"); "" for an empty date.
std::string DayMonth(const std::string& ymd);
std::string DayMonthYear(const std::string& ymd);
// An amount text as the XML answers carry it: the digits without the point, and the
// number of digits that stood after the point ("850.00" -> "85000", 2).
std::string ImpliedDigits(const std::string& amount);
int DecimalCount(const std::string& amount);
// The passengers a filed fare applies to: its associations, or every passenger of the
// booking when it has none.
std::vector<int> FarePassengers(const Scenario& s, const FiledFare& f);
// The fare's own (relative) number of its segment at index i: the fare segments that carry
// fare data (not an ARNK) are numbered 1, 2, ... in order; an ARNK gives 0. Update items, the
// display's SEG column and RelSegNum use it; AssocSegs/SegNum carries the booking segment.
int RelativeSegmentNumber(const Scenario& s, const FiledFare& f, size_t i);
// Numbers joined by "." with runs collapsed into ranges: 1.2.3.5 -> "1-3.5".
std::string NumberList(const std::vector<int>& numbers);
// Base fare (or the equivalent when there is one) plus the taxes.
Decimal FareTotal(const FiledFare& f);
std::string TotalCurrency(const FiledFare& f);

// --- Terminal answers (raw response lines, with the host's mark-up) ---------------------
std::vector<std::string> TicketListLines(const TrainingState& st);                                // *HTI
std::vector<std::string> TicketDisplayLines(const TrainingState& st, const std::string& number);  // *TE/
std::vector<std::string> FiledFareListLines(const TrainingState& st);                             // *FF
// *FB display of one filed fare; passenger 0 shows every passenger of the fare. entry is
// echoed on the first line.
std::vector<std::string> FiledFareDisplayLines(const TrainingState& st, const FiledFare& f, int passenger,
                                               const std::string& entry);
// "*FB..", "FBU..", "FBF", "FBI": the answer lines, or nullopt when the entry is none of them.
std::optional<std::vector<std::string>> AnswerFareEntry(TrainingState& st, const std::string& entry);

// --- XML answers (UTF-8) ---------------------------------------------------------------
// The answer to a booking, stored fare or e-ticket request; nullopt when the request is
// none of them. requestUtf8 is the request text converted to UTF-8.
std::optional<std::string> AnswerBookingXml(TrainingState& st, const std::string& requestUtf8);
// A host error answer under the given root element.
std::string XmlErrorAnswer(const std::string& root, const std::string& code, const std::string& text);

}  // namespace kf::training

// The fare calculation reader and the fare checks on outside text: a fare calculation and a
// sheet's amounts, taxes and itinerary, fields cut at NUL bytes (calculation, base fare,
// equivalent, rate of exchange, taxes and segments separated by blanks: "SFO-DEN ARNK JFK-LAX").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "farecheck/fare_calc.h"
#include "farecheck/fare_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      fields.emplace_back();
    else
      fields.back().push_back(static_cast<char>(data[i]));
  }
  fields.resize(6);
  kf::farecheck::FareCheckInput in;
  in.fareCalculation = fields[0];
  in.baseFare = fields[1];
  in.equivalent = fields[2];
  in.rateOfExchange = fields[3];
  in.total = fields[2];
  for (const std::string& t : kf::Split(fields[4], " ")) in.taxes.push_back(t);
  for (const std::string& seg : kf::Split(fields[5], " ")) {
    kf::farecheck::ItinerarySegment s;
    s.surface = seg == "ARNK";
    s.optional = !seg.empty() && seg[0] == '*';
    s.from = kf::Left(seg, 3);
    s.to = kf::Mid(seg, 5, 3);
    in.itinerary.push_back(s);
  }

  std::string why;
  std::optional<kf::farecheck::FareCalculation> fc = kf::farecheck::ReadFareCalculation(in.fareCalculation, why);
  // What is read is whole: a route, a part, a total whose text reads back to its value.
  if (fc && (fc->sectors.empty() || fc->parts.empty() || fc->totalUnit.size() != 3)) abort();
  if (fc && kf::farecheck::ReadWrittenAmount(fc->total.text)->value != fc->total.value) abort();
  if (!fc && why.empty()) abort();

  const kf::farecheck::FareCheckResult r = kf::farecheck::CheckFare(in);
  // A calculation that is not read is never judged: no failure speaks of it.
  if (!r.notChecked.empty())
    for (const std::string& f : r.failures)
      if (kf::StartsWith(f, "components") || kf::Contains(f, "calculation") || kf::Contains(f, " at ROE ")) abort();
  if (fc && !r.notChecked.empty()) abort();
  in.totalBelongsToFare = false;
  (void)kf::farecheck::CheckFare(in);
  return 0;
}

// Host channel costs: a long paged terminal answer and a large XML booking answer.
#include <benchmark/benchmark.h>

#include <string>

#include "common/environment.h"
#include "forms/controls.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmlrequest.h"
#include "training/tape_host.h"

namespace {

// Builds a tape with one terminal answer, keyed "*HTI", split into pages of perPage lines;
// PagedTape(200, 20) gives 10 pages of 20 lines each.
kf::Tape PagedTape(int lines, int perPage) {
  kf::Tape tape;
  kf::TapeItem item;
  item.key = "*HTI";
  for (int i = 0; i < lines; i += perPage) {
    std::vector<std::string> page;
    // The std::min bound shortens the last page when lines is not a multiple of perPage; 45 lines
    // at 20 per page give pages of 20, 20 and 5.
    for (int k = i; k < std::min(lines, i + perPage); ++k)
      page.push_back("LINE " + std::to_string(k) + " <SOM/>SMITH/JOHN-<CARRIAGE_RETURN/>1234567890123<TABSTOP/>");
    item.pages.push_back(page);
  }
  tape.terminal.push_back(item);
  return tape;
}

void BM_SendEntry200Lines(benchmark::State& state) {
  kf::TapeHost host(PagedTape(200, 20), "/tmp/");
  kf::Environment env;
  // A fixed clock, so every iteration sees the same date and time.
  env.now = [] { return kf::DateTime{{2026, 12, 12}, 10, 0, 0}; };
  for (auto _ : state) {
    // A new log box each iteration, so no iteration writes into text left by earlier ones.
    kf::TextBox log("Text1");
    benchmark::DoNotOptimize(kf::SendEntry(host, env, "*HTI", log));
  }
}
BENCHMARK(BM_SendEntry200Lines);

// Appends whole segments until the size reaches bytes, so the result can pass bytes by up to one
// segment plus the closing tags.
std::string LargeBooking(size_t bytes) {
  std::string xml = "<PNRBFManagement_11><PNRBFRetrieve><GenPNRInfo><RecLoc>ABC123</RecLoc></GenPNRInfo>";
  int seg = 0;
  while (xml.size() < bytes) {
    ++seg;
    xml += "<AirSeg><SegNum>" + std::to_string(seg) +
           "</SegNum><AirV>VN</AirV><FltNum>123</FltNum><Dt>20270315</Dt><StartAirp>HAN</StartAirp>"
           "<EndAirp>SGN</EndAirp><BIC>Y</BIC><FltFlownInd>N</FltFlownInd></AirSeg>";
  }
  return xml + "</PNRBFRetrieve></PNRBFManagement_11>";
}

void BM_RunXmlRequest1MB(benchmark::State& state) {
  kf::Tape tape;
  kf::TapeItem item;
  item.key = "<CurrentPNR/>";
  // 1 << 20 is 1,048,576 bytes.
  item.answer = LargeBooking(1 << 20);
  tape.xml.push_back(item);
  kf::TapeHost host(tape, "/tmp/");
  // The session is made once, outside the timed loop.
  auto session = host.CreateXmlSession();
  for (auto _ : state) {
    kf::XmlDocument doc;
    kf::RunXmlRequest(*session, kf::req::kBookingOnly, doc);
    benchmark::DoNotOptimize(doc.Count("AirSeg"));
    benchmark::DoNotOptimize(kf::BookingAnswerFails(doc, true));
  }
}
BENCHMARK(BM_RunXmlRequest1MB)->Unit(benchmark::kMillisecond);

}  // namespace

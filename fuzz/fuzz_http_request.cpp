// kelmfare-hostd's reading of requests from the network: any bytes, arriving in pieces of any
// size, read as heads and bodies one request after another. The first byte sets the piece size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "hostd/http_front.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kf::hostd::FrontLimits limits;
  limits.maxHeadBytes = 1024;
  limits.maxHeaders = 16;
  limits.maxBody = 4096;
  kf::hostd::RequestParser parser(limits);
  const size_t piece = data[0] % 64 + 1;
  std::string in;
  bool head = true;
  for (size_t pos = 1; pos < size;) {
    const size_t n = std::min(piece, size - pos);
    in.append(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    for (;;) {
      auto r = head ? parser.TakeHead(in) : parser.TakeBody(in);
      if (r == kf::hostd::RequestParser::Result::Refused) {
        const int s = parser.status();
        if (s != 400 && s != 413 && s != 431 && s != 501 && s != 505) abort();
        if (parser.problem().empty()) abort();
        return 0;
      }
      if (r == kf::hostd::RequestParser::Result::NeedMore) break;
      if (head) {
        // A head that was taken names a path, and held no more headers than allowed.
        const kf::hostd::HttpRequest& req = parser.request();
        if (req.path.empty() || req.path[0] != '/' || req.headers.size() > limits.maxHeaders) abort();
        head = false;
        continue;
      }
      if (parser.request().body.size() > limits.maxBody) abort();
      parser.Reset();
      head = true;
    }
    // Waiting for more, the reader never holds more than a head's worth and a piece.
    if (head && in.size() > limits.maxHeadBytes + piece) abort();
  }
  return 0;
}

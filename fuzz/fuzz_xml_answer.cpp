// Loads arbitrary answers into the XML layer and runs the booking answer test and a walk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/errors.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kf::XmlDocument doc;
  doc.LoadXML(std::string(reinterpret_cast<const char*>(data), size));
  (void)kf::BookingAnswerFails(doc, true);
  try {
    auto list = doc.getElementsByTagName("FareNumInfo");
    for (long i = 0; i < list.length(); ++i) {
      kf::XmlElement e = list.Item(i);
      for (int k = 0; k < 101 && !e.IsNull(); ++k) {
        (void)e.nodeName();
        (void)e.Text();
        e = e.nextSibling();
      }
    }
    (void)doc.FirstText("RecLoc");
  } catch (const kf::RuntimeError&) {
  }
  return 0;
}

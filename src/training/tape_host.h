// The tape host: plays recorded answers from a tape file (JSON), for tests and for
// reproducing what an agent saw.
//
// { "strict": false,
//   "terminal": [ { "entry": "*HTI", "pages": [ ["line", "line"], ["line"] ] },
//                 { "entry": "FBF", "fail": "host object failure text" } ],
//   "xml":      [ { "contains": "<CurrentPNR/>", "answer": "<PNRBFManagement_11>...</PNRBFManagement_11>" } ] }
//
// A terminal entry takes the first unused item whose entry equals it exactly; when every
// such item is used, the last one answers again; with none, the answer is the one line
// "NO ANSWER ON TAPE". An XML request takes the first unused item whose contains text occurs
// in it, by the same rule; with none the answer is <NoAnswerOnTape/>. A strict tape also
// reports, as "= TAPE ..." transcript lines, every entry or request that is not the next
// item of its list, and every item left unused at the end.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/transcript.h"

namespace kf {

struct TapeItem {
  std::string key;                              // entry, or contains text (Windows-1252)
  std::vector<std::vector<std::string>> pages;  // terminal answer pages (Windows-1252)
  std::string answer;                           // XML answer (UTF-8)
  std::string fail;                             // the host object's failure text
  bool fails = false;                           // "fail" given (even empty): the host object fails
  bool used = false;
};

struct Tape {
  bool strict = false;
  std::vector<TapeItem> terminal;
  std::vector<TapeItem> xml;
};

// Reads a tape; throws std::runtime_error naming the file and what is wrong.
Tape LoadTape(const std::string& path);
Tape ParseTape(const std::string& json, const std::string& nameForMessages);

class TapeHost : public HostFactory {
 public:
  TapeHost(Tape tape, std::string settingsFolder, Transcript* transcript = nullptr);
  std::unique_ptr<HostTerminal> CreateTerminal() override;
  std::unique_ptr<HostXmlSession> CreateXmlSession() override;
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override;
  // Reports the unused items of a strict tape.
  void Finish();

  // Used by the host objects.
  const TapeItem* TakeTerminal(const std::string& entry);
  const TapeItem* TakeXml(const std::string& request);

 private:
  Tape tape_;
  std::string settingsFolder_;
  Transcript* transcript_;
  size_t nextTerminal_ = 0, nextXml_ = 0;
  void Report(const std::string& text);
};

}  // namespace kf

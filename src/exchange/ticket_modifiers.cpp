#include "exchange/ticket_modifiers.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"
#include "exchange/frmexch.h"
#include "exchange/sheet_model.h"
#include "exchange/taxes.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"

namespace kf {

namespace {

const std::string kModifiersUpdated = "TICKET MODIFIERS UPDATED";
const std::string kExchangeMaskStart = ">*EX **TICKET FOR";
const std::string kAdcMaskStart = ">*MR       TOTAL ADD COLLECT";
constexpr long kMaskLineWidth = 64;
constexpr int kMaxRemarkItems = 100;
constexpr int kWorkAreas = 5;
// Retry and Cancel with the question icon.
constexpr int kRetryCancelQuestion = 5 + mb::kQuestion;

// A host mask read line by line: the text the program fills and sends back, and the same
// lines each followed by CR LF for the log.
struct Mask {
  std::string text;
  std::string display;
};

// One mask line: mark-up turned into text, cut or padded to the mask's 64 columns. Every
// position in the mask is counted on 64-character lines, so a longer line is cut rather
// than allowed to shift the lines after it.
std::string MaskLine(const std::string& raw) {
  static const std::string tabStop(1, kTabStopChar);
  const std::string s = ReplaceMarks(raw, MarkUp().CarriageReturn("").Som(">").TabStop(tabStop));
  return PadRight(Left(s, kMaskLineWidth), kMaskLineWidth);
}

std::vector<std::string> ResponseLines(HostTerminal& terminal) {
  std::vector<std::string> lines;
  const int n = terminal.NumResponseLines();
  for (int i = 0; i < n; ++i) lines.push_back(terminal.ResponseLine(i));
  return lines;
}

Mask ReadMask(HostTerminal& terminal) {
  Mask m;
  for (const std::string& raw : ResponseLines(terminal)) {
    std::string line = MaskLine(raw);
    m.text += line;
    // The log shows the line as the terminal does: a pillow mark as "@".
    m.display += ReplaceMarks(line, MarkUp().Pillow("@")) + CRLF;
  }
  return m;
}

// A text cut into lines of the mask's width, each followed by CR LF.
std::string InMaskLines(const std::string& text) {
  std::string out;
  for (long pos = 1; pos <= static_cast<long>(text.size()); pos += kMaskLineWidth)
    out += Mid(text, pos, kMaskLineWidth) + CRLF;
  return out;
}

struct WorkArea {
  std::string area;
  std::string duty;
  std::string pcc;
};

class TicketModifierStage {
 public:
  // sheets: the fare sheets; log: the conversation log box; recordLocator: what the answer
  // to an end of transaction must show; saveLog: writes the log when the stage stops;
  // exchangeButton: disabled once the stage has run through.
  TicketModifierStage(Form& window, Context& ctx, std::vector<exch::ExchangeSheetModel> sheets, TextBox& log,
                      std::string recordLocator, std::function<void()> saveLog, Button& exchangeButton)
      : window_(window),
        ctx_(ctx),
        sheets_(std::move(sheets)),
        log_(log),
        recordLocator_(std::move(recordLocator)),
        saveLog_(std::move(saveLog)),
        exchangeButton_(exchangeButton),
        terminal_(ctx_.host.CreateTerminal()) {}

  void Run() {
    if (!CloseBooking()) return;
    for (size_t s = 0; s < sheets_.size(); ++s) {
      Progress("Sheet " + std::to_string(s + 1) + " of " + std::to_string(sheets_.size()) + ": ticket modifiers");
      if (!ProcessSheet(sheets_[s])) return;
    }
    Progress("Remarks");
    RemarksFromFreeArea();
    exchangeButton_.enabled = false;
    if (missing_.empty()) {
      ctx_.desktop.MsgBox("Fare updated successfully. Please review before TKP", mb::kInformation, "Fare building");
      return;
    }
    // The fares are updated, but the booking is not finished: say what is left to do.
    std::string text = "Fare updated, but these steps did not complete:";
    for (const std::string& m : missing_) text += CR + "- " + m;
    text += CR + "Please complete them and review before TKP";
    ctx_.desktop.MsgBox(text, mb::kExclamation, "Fare building");
    saveLog_();
  }

 private:
  void Log(const std::string& text) { log_.Append(CRLF + text); }
  // Says in the window's status line which step the stage has reached.
  void Progress(const std::string& step) { ctx_.desktop.Progress(window_, step); }
  void LogEntry(const std::string& entry) { Log(">" + entry); }
  std::string Send(const std::string& entry) { return SendEntry(ctx_.host, ctx_.env, entry, log_); }

  // Shows the error, saves the log; the caller then stops the routine.
  // An answer without any text names the entry that got it instead.
  bool StopWith(const std::string& text, const std::string& title, const std::string& entry = "") {
    const bool blank = Trim(ReplaceAll(ReplaceAll(ReplaceAll(text, CR, ""), "\n", ""), ">", "")).empty();
    ctx_.desktop.MsgBox(blank && !entry.empty() ? "The host gave no answer to " + entry : text, mb::kCritical, title);
    saveLog_();
    return false;
  }

  // Ends the transaction; the answer to "ER" must show the booking's record locator.
  bool CloseBooking() {
    const std::string receivedFrom = ctx_.agency.ReceivedFromEntry();
    LogEntry(UCase(receivedFrom));
    Send(receivedFrom);
    for (;;) {
      LogEntry("ER");
      std::string answer = Send("ER");
      if (Contains(answer, recordLocator_)) return true;
      const std::string text = Trim(ReplaceAll(ReplaceAll(answer, CR, ""), "\n", "")).empty()
                                   ? std::string("The host gave no answer to ER")
                                   : answer;
      if (ctx_.desktop.MsgBox(text, kRetryCancelQuestion, "Error found") != vbRetry) {
        saveLog_();
        return false;
      }
    }
  }

  bool ProcessSheet(const exch::ExchangeSheetModel& sheet) {
    const std::string& fare = sheet.fareNumber;
    const std::string ticket = Left(sheet.ticket, 13);
    const std::string commission = Trim(sheet.commissionModifier);
    const std::string& grossAdc = sheet.grossAdc;
    const std::string& passenger = sheet.passengerName;
    const std::string& tourCode = sheet.newAmount.last.text;
    const Decimal newNet = Val(sheet.newAmount.net.text);
    const Decimal oldNet = Val(sheet.oldAmount.net.text);
    exchangedTickets_ += passenger + ":" + ticket + ",";

    // The exchange modifier: the host answers with its exchange mask.
    const std::string modifier = "TMU" + fare + commission + "FEX" + ticket;
    LogEntry(modifier);
    terminal_->MakeEntry("<FORMAT>" + modifier + "</FORMAT>");
    Mask mask = ReadMask(*terminal_);
    Log(mask.display);
    if (!StartsWith(mask.text, kExchangeMaskStart)) return StopWith(mask.text, "Error", modifier);

    std::string filled = Mid(mask.text, 2);
    FillExchangeMask(filled, sheet, ctx_.agency.currency);
    filled = Left(filled, static_cast<long>(filled.size()) - 1);
    Log(InMaskLines(filled));
    terminal_->MakeEntry("<FORMAT>" + filled + "</FORMAT>");

    if (Val(grossAdc).IsZero()) {
      std::vector<std::string> lines = ResponseLines(*terminal_);
      if (lines.empty() || !StartsWith(lines[0], kModifiersUpdated)) {
        std::string text;
        for (const std::string& l : lines) text += ReplaceMarks(l, MarkUp().CarriageReturn("").Som(">")) + CR;
        return StopWith(text, "Error", "the filled exchange mask");
      }
    } else if (!ConfirmAdditionalCollection(grossAdc)) {
      return false;
    }

    if (!tourCode.empty()) {
      std::string entry;
      if (newNet.IsZero())
        entry = "TMU" + fare + "TC" + tourCode;
      else
        entry = "TMU" + fare + "NF" + ctx_.agency.currency + Format0Dot00(newNet - oldNet) + "/AI-" + tourCode;
      std::string answer = Send(entry);
      LogEntry(entry);
      if (!StartsWith(answer, kModifiersUpdated)) return StopWith(answer, "Error", entry);
    }
    return CloseBooking();
  }

  // The host shows its additional collection mask: its figure must be the sheet's gross one,
  // then the mask goes back confirmed.
  bool ConfirmAdditionalCollection(const std::string& grossAdc) {
    Mask mask = ReadMask(*terminal_);
    Log(mask.display);
    if (!StartsWith(mask.text, kAdcMaskStart)) return StopWith(mask.text, "Error", "the filled exchange mask");
    std::string head = Trim(Left(mask.text, 60));
    head = Left(head, static_cast<long>(head.size()) - 3);  // the currency
    const std::string hostAdc = Trim(Mid(head, 29));
    if (Val(hostAdc) != Val(grossAdc)) return StopWith("Something is not right. Please check ADC", "ADC not match");
    const std::string confirmed = Left(Mid(mask.text, 2), 67) + "S";
    Log(Left(Mid(mask.display, 2), 67) + "S");
    std::string answer = Send(confirmed);
    if (!StartsWith(answer, kModifiersUpdated)) return StopWith(answer, "Error", "the confirmed collection mask");
    return true;
  }

  // Sends one structured request; a failing host object counts as no answer.
  std::string Query(const std::string& request, std::string& failure) {
    try {
      return session_->ExecuteXMLQuery(request, kXmlRequestHeader);
    } catch (const RuntimeError& e) {
      failure = e.description();
      return {};
    }
  }

  // Why an answer cannot be taken: no answer, not XML, or an error element (with its text).
  static std::string AnswerProblem(const std::string& answer, XmlDocument& doc) {
    if (Trim(answer).empty()) return "no answer";
    if (!doc.LoadXML(answer)) return "the answer is not readable (" + doc.LoadError() + ")";
    if (BookingAnswerFails(doc, false)) {
      std::string text = doc.FirstTextOrEmpty("Text");
      if (text.empty()) text = doc.FirstTextOrEmpty("ErrorCode");
      return "host error" + (text.empty() ? std::string() : " " + text);
    }
    return {};
  }

  // The text of the first Text element of a work area request's answer ("" with the reason
  // in failure when there is none).
  std::string WorkAreaRequest(const std::string& name, const std::string& request, std::string& failure) {
    std::string hostFailure;
    const std::string answer = Query(request, hostFailure);
    if (!hostFailure.empty()) {
      failure = name + ": " + hostFailure;
      return {};
    }
    const std::string problem = AnswerProblem(answer, doc_);
    if (!problem.empty()) {
      failure = name + ": " + problem;
      return {};
    }
    return doc_.FirstTextOrEmpty("Text");
  }

  static std::string ItemText(const XmlNodeList& list, long i) { return i < list.length() ? list.Item(i).Text() : ""; }

  void NotDone(const std::string& why) {
    missing_.push_back("remarks not written (" + why + ")");
    missing_.push_back("booking not queued");
  }

  // Records the exchanged tickets as general remarks from a free work area, then returns to
  // the agent's own area. It never stops the exchange: what did not complete is collected
  // for the final message.
  void RemarksFromFreeArea() {
    try {
      session_ = ctx_.host.CreateXmlSession();
    } catch (const RuntimeError& e) {
      NotDone("structured requests: " + e.description());
      return;
    }
    std::string failure;
    WorkAreaRequest("work area information request", req::kWorkAreaInfo, failure);
    if (!failure.empty()) {
      NotDone(failure);
      return;
    }
    const XmlNodeList areas = doc_.getElementsByTagName("AAAArea");
    const XmlNodeList active = doc_.getElementsByTagName("ActiveInd");
    const XmlNodeList booking = doc_.getElementsByTagName("PNRDataInd");
    const XmlNodeList sonCity = doc_.getElementsByTagName("SONCity");
    const XmlNodeList duty = doc_.getElementsByTagName("Duty");
    const XmlNodeList agencyPcc = doc_.getElementsByTagName("AgncyPCC");
    std::unique_ptr<WorkArea> free;
    WorkArea home;
    // Only the areas the answer holds are examined, so a short answer never invents an area.
    for (long i = 0; i < kWorkAreas && i < areas.length(); ++i) {
      const bool isActive = ItemText(active, i) == "Y";
      if (!isActive && ItemText(booking, i) != "Y")
        free = std::make_unique<WorkArea>(WorkArea{areas.Item(i).Text(), ItemText(duty, i), ""});
      if (isActive) {
        home.area = areas.Item(i).Text();
        home.duty = ItemText(duty, i);
        home.pcc = ItemText(agencyPcc, i);
        if (home.pcc.empty()) home.pcc = ItemText(sonCity, i);
      }
    }
    if (areas.length() == 0) {
      NotDone("the work area information names no work area");
      return;
    }
    if (!free) {
      NotDone("no free work area");
      return;
    }

    const std::string change = "change to work area " + free->area;
    const std::string answer =
        WorkAreaRequest(change + " request", req::ChangeWorkArea(free->area, free->duty), failure);
    if (!failure.empty()) {
      NotDone(failure);
    } else if (Contains(answer, free->duty + "-OK ")) {
      AddRemarks(home);
      QueueAndReturnHome(home);
    } else if (Contains(answer, free->area + "-IN ")) {
      if (Contains(answer, "AG-NOT AUTHORISED")) {
        const std::string emulate = "emulation of " + home.pcc;
        const std::string proceed =
            WorkAreaRequest(emulate + " request", req::EmulatePcc(home.pcc, home.duty), failure);
        if (!failure.empty()) {
          NotDone(failure);
        } else if (Contains(proceed, "PROCEED/")) {
          AddRemarks(home);
          QueueAndReturnHome(home);
        } else {
          NotDone(emulate + " refused: " + proceed);
        }
      } else {
        NotDone(change + " refused: " + answer);
        ReturnHome(home);
      }
    } else {
      NotDone(change + " refused: " + answer);
    }
  }

  void AddRemarks(const WorkArea& home) {
    const SharedValues& shared = ctx_.shared;
    std::vector<std::string> remarks{shared.BookingOwnerPcc + "/" + home.pcc + "/" + shared.BookingRecordLocator};
    std::vector<std::string> items = Split(exchangedTickets_, ",");
    items.pop_back();  // the text after the last ","
    for (size_t i = 0; i < items.size() && i < static_cast<size_t>(kMaxRemarkItems); ++i) remarks.push_back(items[i]);
    for (const std::string& remark : remarks) {
      std::string failure;
      const std::string answer = Query(req::GeneralRemark(remark), failure);
      XmlDocument doc;
      if (failure.empty()) failure = AnswerProblem(answer, doc);
      if (!failure.empty()) missing_.push_back("remark \"" + remark + "\" not written (" + failure + ")");
    }
  }

  void QueueAndReturnHome(const WorkArea& home) {
    Progress("Queue");
    const std::string entry = ctx_.agency.queueEntry;
    std::string failure;
    try {
      terminal_->MakeEntry("<FORMAT>" + entry + "</FORMAT>");
      std::string text;
      for (const std::string& l : ResponseLines(*terminal_))
        text += Trim(ReplaceMarks(l, MarkUp().CarriageReturn("").Som(">"))) + " ";
      text = Trim(text);
      if (text.empty() || text == ">")
        failure = "no answer to " + entry;
      else if (AnswerRefused(text))
        failure = entry + ": " + text;
    } catch (const RuntimeError& e) {
      failure = entry + ": " + e.description();
    }
    if (!failure.empty()) missing_.push_back("booking not queued (" + failure + ")");
    ReturnHome(home);
  }

  void ReturnHome(const WorkArea& home) {
    Progress("Returning to your work area");
    std::string failure;
    if (!Contains(WorkAreaRequest("return request", req::ChangeWorkArea(home.area, "AG"), failure), " AG-OK "))
      ctx_.desktop.MsgBox("Something wrong happens, please emulate to " + home.area + " working area", mb::kOk,
                          "Kelm exchange");
  }

  Form& window_;
  Context& ctx_;
  const std::vector<exch::ExchangeSheetModel> sheets_;
  TextBox& log_;
  const std::string recordLocator_;
  const std::function<void()> saveLog_;
  Button& exchangeButton_;
  std::unique_ptr<HostTerminal> terminal_;
  std::unique_ptr<HostXmlSession> session_;
  XmlDocument doc_;
  std::string exchangedTickets_;      // "NAME:TICKET," for each sheet processed
  std::vector<std::string> missing_;  // steps of the last stage that did not complete
};

}  // namespace

void FrmExch::cmdEXC_Click() {
  ActionScope history(ctx_, "frmexch", "ticket modifiers");
  try {
    std::vector<exch::ExchangeSheetModel> sheets;
    for (int k = 1; k <= farTicket.grid.SheetCount(); ++k) sheets.push_back(SheetModel(k));
    TicketModifierStage(
        *this, ctx_, std::move(sheets), Text1, Label1.caption, [this] { cmdlog_Click(); }, cmdEXC)
        .Run();
    // The stage ends with the button off when it ran to its end; else it stopped on an answer.
    if (cmdEXC.enabled)
      history.Stopped();
    else
      history.Done();
  } catch (const RuntimeError&) {
    // A failing host object stops the routine like any other error: the log is saved first.
    try {
      cmdlog_Click();
    } catch (const RuntimeError&) {
    }
    throw;
  }
}

void ExchangeTicketModifiers(FrmExch& w) { w.cmdEXC_Click(); }

}  // namespace kf

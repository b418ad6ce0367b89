/*
 * Builds the XML request texts the program sends, sends one with the fixed header and loads the
 * answer, and judges whether a booking answer can be used. Builders splice escaped values into
 * fixed templates. RunXmlRequest passes host failures on with the request's root element name
 * added, except a lost-answer failure, which is rethrown unchanged. BookingAnswerFails reads only
 * element counts and the first RecLoc of an answer loaded into an XmlDocument.
 */
#include "host/xmlrequest.h"

#include "common/errors.h"

namespace kf {

// Passed as the header argument of every ExecuteXMLQuery call made by RunXmlRequest.
const std::string kXmlRequestHeader =
    "<Application><VendorId>QVRM</VendorId><VendorType>G</VendorType><SourceId>TZKOLB</SourceId>"
    "<SourceType>G</SourceType></Application><User><UserId></UserId><Pseudo></Pseudo></User>";

namespace req {
const std::string kBookingOnly =
    "<PNRBFManagement_11><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods></PNRBFManagement_11>";
const std::string kBookingWithFares =
    "<PNRBFManagement_11><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods><FareRedisplayMods><DisplayAction>"
    "<Action>I</Action></DisplayAction></FareRedisplayMods></PNRBFManagement_11>";

// Each inserted value goes through XmlEscape, so characters such as '&' or '<' in a value become
// entities instead of breaking the request's markup.
std::string BookingWithStoredFare(const std::string& fareNumber) {
  return "<PNRBFManagement_11><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods><FareRedisplayMods>"
         "<DisplayAction><Action>D</Action></DisplayAction><FareNumInfo><FareNumAry><FareNum>" +
         XmlEscape(fareNumber) + "</FareNum></FareNumAry></FareNumInfo></FareRedisplayMods></PNRBFManagement_11>";
}
std::string StoredFareOnly(const std::string& fareNumber) {
  return "<PNRBFManagement_11><FareRedisplayMods><DisplayAction><Action>D</Action></DisplayAction><FareNumInfo>"
         "<FareNumAry><FareNum>" +
         XmlEscape(fareNumber) + "</FareNum></FareNumAry></FareNumInfo></FareRedisplayMods></PNRBFManagement_11>";
}
std::string ETicket(const std::string& ticketNumber) {
  return "<ETicketRetrieval_1_0><EticketRetrievalMods><TicketNumber><TktNum>" + XmlEscape(ticketNumber) +
         "</TktNum></TicketNumber></EticketRetrievalMods></ETicketRetrieval_1_0>";
}
const std::string kWorkAreaInfo =
    "<SessionWorkAreaInfo_1_0><SessionMods><AreaInfoReq></AreaInfoReq></SessionMods></SessionWorkAreaInfo_1_0>";
// Area and duty are escaped separately and go into NewArea and Duty in that order.
std::string ChangeWorkArea(const std::string& area, const std::string& duty) {
  return "<SessionChangeWorkArea_1_0><SessionMods><ChangeWorkArea><NewArea>" + XmlEscape(area) + "</NewArea><Duty>" +
         XmlEscape(duty) + "</Duty></ChangeWorkArea></SessionMods></SessionChangeWorkArea_1_0>";
}
std::string EmulatePcc(const std::string& pcc, const std::string& duty) {
  return "<SessionEmulation_1_0><SessionMods><EmulatePCC><PCC>" + XmlEscape(pcc) + "</PCC><Duty>" + XmlEscape(duty) +
         "</Duty></EmulatePCC></SessionMods></SessionEmulation_1_0>";
}
std::string GeneralRemark(const std::string& remark) {
  return "<PNRBFManagement_11><PNRBFSecondaryBldChgMods><ItemAry><Item><DataBlkInd>G</DataBlkInd><GenRmkQual>"
         "<EditTypeInd>A</EditTypeInd><AddQual><Qual1>A</Qual1><Qual2 /><Rmk>" +
         XmlEscape(remark) +
         "</Rmk></AddQual></GenRmkQual></Item><Item><DataBlkInd>E</DataBlkInd><EndQual><EndMark>E</EndMark></EndQual>"
         "</Item></ItemAry></PNRBFSecondaryBldChgMods></PNRBFManagement_11>";
}
}  // namespace req

void RunXmlRequest(HostXmlSession& session, const std::string& request, XmlDocument& doc) {
  std::string answer;
  try {
    answer = session.ExecuteXMLQuery(request, kXmlRequestHeader);
  } catch (const RuntimeError& e) {
    // The host object's failure, with the request it failed on (its root element's name; a
    // lost answer names it already).
    if (e.number() == err::kOutcomeUnknown) throw;
    // The root name runs from just after the first '<' to the first space, '/' or '>': for
    // "<PNRBFManagement_11><..." open is 0 and end is 19, giving "PNRBFManagement_11"; with no '<'
    // or no terminator the name is empty.
    const size_t open = request.find('<');
    const size_t end = request.find_first_of(" />", open == std::string::npos ? 0 : open + 1);
    const std::string name = open == std::string::npos || end == std::string::npos
                                 ? std::string()
                                 : request.substr(open + 1, end - open - 1);
    // The number and source are kept, so callers that test the error number still match; only the
    // description grows.
    throw RuntimeError(e.number(), e.description() + " (request " + name + ")", e.source());
  }
  // The load result is not checked here: an answer that is not well-formed leaves doc empty, where
  // every Count is 0.
  doc.LoadXML(answer);
}

bool BookingAnswerFails(const XmlDocument& doc, bool retrievedBooking) {
  // All four error counts are taken before deciding; any one being nonzero makes the answer fail.
  bool fails = doc.Count("ErrorCode") > 0;
  fails = (doc.Count("TransactionErrorCode") > 0) || fails;
  fails = (doc.Count("HostApplicationError") > 0) || fails;
  fails = (doc.Count("BufferAtHostError") > 0) || fails;
  if (retrievedBooking) fails = (doc.Count("GenPNRInfo") == 0) || fails;
  if (fails) return true;
  // Reached only when no error element was found and GenPNRInfo exists, so an answer without any
  // RecLoc also fails here.
  if (retrievedBooking && doc.FirstTextOrEmpty("RecLoc").empty()) return true;
  return false;
}

}  // namespace kf

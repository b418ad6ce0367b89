// Structured XML requests: the fixed header, the call and the booking answer test.
#pragma once
#include <string>

#include "host/host.h"
#include "host/xmldom.h"

namespace kf {

// The fixed application header sent with every request.
extern const std::string kXmlRequestHeader;

// The request texts the program sends (values inserted with RequestWith* are escaped).
namespace req {
extern const std::string kBookingOnly;                             // booking without its filed fares
extern const std::string kBookingWithFares;                        // booking with its list of filed fares
std::string BookingWithStoredFare(const std::string& fareNumber);  // exchange's detail request
std::string StoredFareOnly(const std::string& fareNumber);         // modify-fare's detail request
std::string ETicket(const std::string& ticketNumber);
extern const std::string kWorkAreaInfo;
std::string ChangeWorkArea(const std::string& area, const std::string& duty);
std::string EmulatePcc(const std::string& pcc, const std::string& duty);
std::string GeneralRemark(const std::string& remark);
}  // namespace req

// Sends one request with the header on the session and loads the answer into doc.
void RunXmlRequest(HostXmlSession& session, const std::string& request, XmlDocument& doc);

// The standard usability test of a booking answer: any error element, or (when the request
// retrieved the booking) no GenPNRInfo or an empty first RecLoc.
bool BookingAnswerFails(const XmlDocument& doc, bool retrievedBooking);

inline const std::string kNoBookingMessage = "Error retrieving booking or no booking present";

}  // namespace kf

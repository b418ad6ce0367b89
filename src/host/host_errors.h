// The host's error vocabulary: the words with which a host answer says that an entry was not
// done. Every judge of a terminal answer reads it from here, and the training host gives its
// own refusals from here, so the two cannot drift apart.
#pragma once
#include <string_view>

namespace kf {

// An answer whose first readable line holds one of these (in any letter case) is a refusal.
inline constexpr std::string_view kHostErrorWords[] = {
    // What reservation hosts answer when they refuse an entry.
    "CHECK FORMAT",
    "INVALID",
    "ERROR",
    "UNABLE",
    "NOT FOUND",
    "NO PNR",
    "RESTRICTED",
    "NOT AUTHORISED",
    "ILLEGAL",
    "NOT ALLOWED",
    "SIMULTANEOUS CHANGES",
    "NEED ",  // NEED TOTAL TAX ..., NEED RECEIVED FROM ...
    "DUPLICATE",
    "RETRY",
    // What the training host answers besides.
    "NOT ACCEPTED",
    "DOES NOT EXIST",
    "DO NOT EXIST",
    "NO FILED FARE DISPLAYED",
    "NO EXCHANGE MASK DISPLAYED",
    "NO ADDITIONAL COLLECTION DISPLAYED",
    "NO FARE QUOTE DISPLAYED",
    "CHECK FARE LINE",
    "ENTER S TO CONFIRM",
    "NOT IN FILED FARE",
    "NO ITINERARY",
    "NO VALID FARE",
    "NO FARES AVAILABLE",
};

// True when text holds one of the error words (any letter case).
bool HasHostErrorWord(std::string_view text);

// The training host's refusals of terminal entries, each holding an error word. (A malformed
// update item gets "INVALID ..." naming what is wrong; a scenario may add refusals of its own,
// which must hold an error word too.)
namespace hosterr {
inline constexpr std::string_view kInvalidFormat = "INVALID FORMAT";
inline constexpr std::string_view kNoBooking = "NO PNR PRESENT";
inline constexpr std::string_view kNoBookingXml = "NO PNR PRESENT IN WORK AREA";
inline constexpr std::string_view kTicketNotFound = "TICKET NUMBER NOT FOUND";
inline constexpr std::string_view kSystemError = "UNABLE TO PROCESS - SYSTEM ERROR";
inline constexpr std::string_view kSimultaneousChanges = "ERR-SIMULTANEOUS CHANGES TO BOOKING - IGNORE AND RETRIEVE";
inline constexpr std::string_view kItemNotAccepted = "ITEM NOT ACCEPTED";
inline constexpr std::string_view kNoFiledFares = "FILED FARES DO NOT EXIST";
inline constexpr std::string_view kNoSuchFare = "FILED FARE DOES NOT EXIST";
inline constexpr std::string_view kNoFareInUpdate = "NO FILED FARE DISPLAYED";
inline constexpr std::string_view kNoExchangeMask = "NO EXCHANGE MASK DISPLAYED";
inline constexpr std::string_view kNoCollectionMask = "NO ADDITIONAL COLLECTION DISPLAYED";
inline constexpr std::string_view kNoFareQuote = "NO FARE QUOTE DISPLAYED";
inline constexpr std::string_view kUnableToFileManual = "UNABLE TO FILE MANUAL FARE - VERIFY FARE DATA";
inline constexpr std::string_view kUnableToFile = "UNABLE TO FILE";
inline constexpr std::string_view kCheckFareLine = "CHECK FARE LINE NUMBER";
inline constexpr std::string_view kConfirmCollection = "ENTER S TO CONFIRM THE ADDITIONAL COLLECTION";
inline constexpr std::string_view kPassengerNotInFare = "PSGR NOT IN FILED FARE";
inline constexpr std::string_view kNoItinerary = "NO ITINERARY TO PRICE";
inline constexpr std::string_view kNoValidFare = "NO VALID FARE FOR INPUT CRITERIA";
inline constexpr std::string_view kNoFaresAvailable = "NO FARES AVAILABLE";
}  // namespace hosterr

}  // namespace kf

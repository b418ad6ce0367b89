// The stored fare detail record: shared conversions, and the modify-fare window's reader that
// writes a stored fare's taxes, validity dates, PFC and ZP breakdown onto its fare sheets.
#pragma once
#include <string>

#include "common/number.h"

namespace kf {

struct Context;
class Grid;

// An amount in whole units of the smallest currency unit with `decimals` implied decimal
// places: "1500", 2 -> 15.00; "0350", 2 -> 3.50; "50", 2 -> 0.50; "5", 2 -> 0.05; d = 0 -> whole.
Decimal ImpliedDecimalAmount(const std::string& amount, int decimals);

// A yyyymmdd date of the answer as "dd/mm/yyyy"; "" stays "". RuntimeError 13 for a non-date.
std::string StoredFareDate(const std::string& ymd);

// Reads stored fare fareNumber (the modify-fare request) and writes, on every sheet of farFF
// tagged "FF" & fareNumber whose passenger the fare applies to: the tax items in the FARE,
// EQUI and ROE rows (columns 5-11, loaded copies 11 to the right), the validity dates of the
// segment rows (columns 9/20 and 10/21), "XF" & amount in front of and "ZP" & amount behind
// the XF/ZP text (columns 4 and 15). An answer with an error element or without a stored fare
// stops the program (StopWithMessage). The sheet addressed before the call is addressed again.
void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber);

}  // namespace kf

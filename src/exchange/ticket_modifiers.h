// Ticket modifiers and completion: the last stage of an exchange.
#pragma once

namespace kf {
class FrmExch;
// The ticket-modifier routine (cmdEXC): modifiers, exchange masks, end of transaction, remarks.
void ExchangeTicketModifiers(FrmExch& w);
}  // namespace kf

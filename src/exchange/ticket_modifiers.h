// Ticket modifiers and completion: the last stage of an exchange.
#pragma once

namespace kf {
class FrmExch;
// The ticket-modifier stage is the window's cmdEXC_Click (ticket_modifiers.cpp): modifiers,
// exchange masks, end of transaction, remarks. This runs it as the button would.
void ExchangeTicketModifiers(FrmExch& w);
}  // namespace kf

#include "exchange/ticket_modifiers.h"

#include "exchange/frmexch.h"

namespace kf {
void ExchangeTicketModifiers(FrmExch&) {}
}  // namespace kf

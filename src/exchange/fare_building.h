// Exchange fare building: the edited sheets become filed fare update entries.
#pragma once

namespace kf {
class FrmExch;
// The Exchange command (CmdCalc): sends every sheet's entries, then runs the ticket-modifier stage.
void ExchangeFareBuilding(FrmExch& w);
}  // namespace kf

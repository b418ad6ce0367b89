#include "exchange/frmexch.h"

#include "exchange/fare_building.h"
#include "exchange/ticket_modifiers.h"

namespace kf {

FrmExch::FrmExch(Context& ctx)
    : Form(ctx, "frmexch", "Kelm Exchange"),
      far(Add<GridControl>("far")),
      itifar(Add<GridControl>("itifar")),
      farTicket(Add<GridControl>("farTicket")),
      Text1(Add<TextBox>("Text1")),
      Label1(Add<Label>("Label1")),
      Lbltop(Add<Label>("Lbltop")),
      Frame1(Add<Frame>("Frame1")),
      chkALL(Add<CheckBox>("chkALL")),
      chkEndor(Add<CheckBox>("chkEndor")),
      chkFC(Add<CheckBox>("chkFC")),
      chkBAG(Add<CheckBox>("chkBAG")),
      chkNVA(Add<CheckBox>("chkNVA")),
      chkNVB(Add<CheckBox>("chkNVB")),
      chkFB(Add<CheckBox>("chkFB")),
      CmdRET(Add<Button>("CmdRET")),
      CmdCalc(Add<Button>("CmdCalc")),
      cmdEXC(Add<Button>("cmdEXC")),
      cmdSOver(Add<Button>("cmdSOver")),
      cmdlog(Add<Button>("cmdlog")),
      Command2(Add<Button>("Command2")) {
  geo = {0, 0, 11000, 4785};
  CmdCalc.onClick = [this] { CmdCalc_Click(); };
  cmdEXC.onClick = [this] { cmdEXC_Click(); };
}

void FrmExch::Form_Load() {}
void FrmExch::chkALL_Click() {}
void FrmExch::cmdSOver_Click() {}
void FrmExch::cmdlog_Click() {}
void FrmExch::Command2_Click() {}
void FrmExch::CmdRET_Click() {}
void FrmExch::CmdCalc_Click() { ExchangeFareBuilding(*this); }
void FrmExch::cmdEXC_Click() { ExchangeTicketModifiers(*this); }

}  // namespace kf

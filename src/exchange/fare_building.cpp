#include "exchange/fare_building.h"

#include "exchange/frmexch.h"

namespace kf {
void ExchangeFareBuilding(FrmExch&) {}
}  // namespace kf

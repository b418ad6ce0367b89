#include "exchange/window.h"

#include "exchange/stage.h"

#pragma once
#include "exchange/window.h"

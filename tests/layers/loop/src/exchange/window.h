// A window whose source includes a stage that includes the window again, for the include-layer
// check's own test.
#pragma once
#include "common/text.h"

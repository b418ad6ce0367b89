// A header that includes a layer above its own, for the include-layer check's own test.
#pragma once
#include "common/text.h"
#include "forms/form.h"

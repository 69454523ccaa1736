// The plain window under its former name, for code not yet moved over to ui/plain_window.h.
#pragma once

#include "ui/plain_window.h"

namespace kalvora {

using TPlainControls = TPlainWindow;

}  // namespace kalvora

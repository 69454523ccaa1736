// The Term engine: integer text, stack code and listing, compiler, stack machine,
// term text normalisation and the ready-operation search. No Qt.
#pragma once

#include "code.h"
#include "compiler.h"
#include "engine_error.h"
#include "integer_text.h"
#include "machine.h"
#include "normalise.h"
#include "operators.h"
#include "ready_search.h"

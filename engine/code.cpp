/*
 * Listing names indexed by opcode, so their order must follow TOpCode.
 */
#include "engine/code.h"

namespace kalvora {

const std::array<const char*, kOpCount> OpNames = {
    "LoadVar1", "LoadVar2", "Push", "+", "-", "*", "/", "Abs", "-", "Stop",
};

}  // namespace kalvora

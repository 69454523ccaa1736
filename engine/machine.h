// The stack machine.
#pragma once

#include <cstdint>
#include <span>

namespace kalvora {

inline constexpr int kStackSlots = 1000;

// Runs code from its first byte until an opcode of 9 or more. Division by zero and
// -2147483648 / -1 throw TEngineError; so does code that would read past the code area,
// overflow or underflow the 1000-slot stack, or end with an empty stack.
// Allocates nothing.
int32_t RunCode(std::span<const uint8_t> code, int32_t Var1Value, int32_t Var2Value);

}  // namespace kalvora

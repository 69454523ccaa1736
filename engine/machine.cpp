#include "engine/machine.h"

#include <cstdint>

#include "engine/code.h"
#include "engine/engine_error.h"
#include "engine/integer_text.h"

namespace kalvora {

namespace {

[[noreturn]] void Refuse() {
  throw TEngineError(kInvalidCode);
}

}  // namespace

int32_t RunCode(std::span<const uint8_t> code, int32_t Var1Value, int32_t Var2Value) {
  // The checks cost one well-predicted compare each; code from Compile never trips them.
  int32_t stack[kStackSlots];
  int count = 0;
  size_t pc = 0;
  const size_t size = code.size();
  for (;;) {
    if (pc >= size) Refuse();
    const uint8_t op = code[pc++];
    switch (op) {
      case opLoadVar1:
      case opLoadVar2:
        if (count >= kStackSlots) Refuse();
        stack[count++] = op == opLoadVar1 ? Var1Value : Var2Value;
        break;
      case opPush: {
        if (count >= kStackSlots || size - pc < 4) Refuse();
        const uint32_t bits =
            static_cast<uint32_t>(code[pc]) | static_cast<uint32_t>(code[pc + 1]) << 8 |
            static_cast<uint32_t>(code[pc + 2]) << 16 | static_cast<uint32_t>(code[pc + 3]) << 24;
        pc += 4;
        stack[count++] = static_cast<int32_t>(bits);
        break;
      }
      case opAdd:
      case opSub:
      case opMul:
      case opDiv: {
        if (count < 2) Refuse();
        const int32_t top = stack[--count];
        int32_t& second = stack[count - 1];
        switch (op) {
          case opAdd:
            second = WrapAdd(second, top);
            break;
          case opSub:
            second = WrapSub(second, top);
            break;
          case opMul:
            second = WrapMul(second, top);
            break;
          default:
            if (top == 0) throw TEngineError(kDivisionByZero);
            if (top == -1 && second == INT32_MIN) throw TEngineError(kIntegerOverflow);
            second /= top;
            break;
        }
        break;
      }
      case opAbs:
        if (count < 1) Refuse();
        stack[count - 1] = WrapAbs(stack[count - 1]);
        break;
      case opNeg:
        if (count < 1) Refuse();
        stack[count - 1] = WrapNeg(stack[count - 1]);
        break;
      default:  // opStop, and every byte above it
        if (count < 1) Refuse();
        return stack[0];
    }
  }
}

}  // namespace kalvora

/*
 * Executes stack code in a single loop over a fixed local stack. Loads and pushes add an entry,
 * two-operand operators fold the top two into one, and unary ones rewrite the top in place. Every
 * case tests the stack depth before touching an entry, and any failed test leaves through the same
 * exception. Results wrap at 32 bits except in division, which throws where no result fits.
 */
#include "engine/machine.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/code.h"
#include "engine/engine_error.h"
#include "engine/integer_text.h"

namespace kalvora {

namespace {

[[noreturn]] void Refuse() {
  throw TEngineError(kInvalidCode);
}

// The four bytes of a constant, least significant first.
int32_t ReadConstant(const uint8_t* bytes) {
  uint32_t bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) {
    bits = (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
  }
  return static_cast<int32_t>(bits);
}

}  // namespace

int32_t RunCode(std::span<const uint8_t> code, int32_t Var1Value, int32_t Var2Value) {
  // The checks cost one well-predicted compare each; code from Compile never trips them.
  int32_t stack[kStackSlots];
  int32_t* const bottom = stack;
  int32_t* const full = stack + kStackSlots;
  int32_t* sp = stack;  // one past the top entry
  const uint8_t* pc = code.data();
  const uint8_t* const end = pc + code.size();
  for (;;) {
    // Tested before each fetch, so empty code, or code that runs out without a stop opcode, is
    // refused instead of being read past its end.
    if (pc == end) Refuse();
    switch (*pc++) {
      case opLoadVar1:
        if (sp == full) Refuse();
        *sp++ = Var1Value;
        break;
      case opLoadVar2:
        if (sp == full) Refuse();
        *sp++ = Var2Value;
        break;
      case opPush:
        // The constant sits in the code right behind its opcode, so four bytes must remain; pc
        // then skips them, or they would run as opcodes.
        if (sp == full || end - pc < 4) Refuse();
        *sp++ = ReadConstant(pc);
        pc += 4;
        break;
      case opAdd:
        if (sp - bottom < 2) Refuse();
        --sp;
        sp[-1] = WrapAdd(sp[-1], sp[0]);
        break;
      case opSub:
        if (sp - bottom < 2) Refuse();
        // After the decrement sp[0] is the right operand and sp[-1] the left, which the result
        // replaces: 7 then 3 leaves 4.
        --sp;
        sp[-1] = WrapSub(sp[-1], sp[0]);
        break;
      case opMul:
        if (sp - bottom < 2) Refuse();
        --sp;
        sp[-1] = WrapMul(sp[-1], sp[0]);
        break;
      case opDiv:
        if (sp - bottom < 2) Refuse();
        --sp;
        if (sp[0] == 0) throw TEngineError(kDivisionByZero);
        // The quotient 2147483648 does not fit, and the C++ division itself would be undefined
        // here.
        if (sp[0] == -1 && sp[-1] == INT32_MIN) throw TEngineError(kIntegerOverflow);
        sp[-1] /= sp[0];
        break;
      case opAbs:
        if (sp == bottom) Refuse();
        sp[-1] = WrapAbs(sp[-1]);
        break;
      case opNeg:
        if (sp == bottom) Refuse();
        sp[-1] = WrapNeg(sp[-1]);
        break;
      default:  // opStop, and every byte above it
        if (sp == bottom) Refuse();
        // The result is the bottom entry, whatever lies above it.
        return stack[0];
    }
  }
}

}  // namespace kalvora

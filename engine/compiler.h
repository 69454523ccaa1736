// The one-pass term compiler: term text in, stack code and listing out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code.h"

namespace kalvora {

// What is wrong with a term. The values are the numbers the step's error line and
// kalvora-term report, so they never change.
enum class TCompileError : int32_t {
  None = 0,
  CodeFull = 1,              // "Speicherplatz im Codefeld reicht nicht"
  OperatorExpected = 2,      // "Operator erwartet"
  OpenBracketExpected = 3,   // "\"(\" erwartet", after "ABS"
  UnknownFunction = 4,       // "Unbekannte Funktion", also an empty name
  CloseBracketExpected = 5,  // "\")\" erwartet"
  OperandExpected = 6,       // "Konstante, Variable oder Funktion erwartet"
  BadConstant = 7,           // "Fehler in Konstante"
  BracketError = 8,          // "Klammer-Fehler": a ")" that closes nothing
};

// The German text of kind; empty for None.
const char* ErrorText(TCompileError kind);

// Everything one compile leaves behind, under the names of the engine variables.
struct TCompileResult {
  TCompileError ErrorKind = TCompileError::None;  // of the last error recorded
  int32_t ErrorPos = 0;                           // of the first error; 0 exactly when None
  // The code area; its size bounds the capacity a compile may use.
  std::vector<uint8_t> CodeBuffer = std::vector<uint8_t>(kCodeCapacity);
  int32_t CodeLength = 0;
  std::string ListingText;
  TListing Listing;
};

// Compiles term into result: at most capacity bytes of CodeBuffer are written, and one
// entry per emitted item is appended to Listing (which is not emptied first; everything
// else is reset). Never throws on any input and does not recurse, so nesting depth is
// limited only by memory.
void Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
             TCompileResult& result, int32_t capacity = kCodeCapacity);

// The one set of engine variables, owned by whoever drives the engine (the window,
// the command-line front, a test) and passed by reference: the last compile's outputs
// and the term it compiled.
struct TEngineVars : TCompileResult {
  std::string CurrentTerm;
};

}  // namespace kalvora

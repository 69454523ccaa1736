// The term compiler: one pass from left to right over the characters, code and listing
// emitted while they are read, with no tokens and no syntax tree. It parses
//
//   expression  -> operand { step }
//   step        -> producttail | ("+" | "-") operand producttail
//   producttail -> { ("*" | "/") operand }
//   operand     -> ["-"] ( "(" expression ")" | constant | name | "ABS" operand )
//
// so "*" and "/" bind tighter than "+" and "-", all four are left-associative, and a unary
// minus belongs to the one operand after it. The grammar keeps the two ranks of kOperators
// (engine/operators.h) in its structure, a product tail inside each step, since it emits
// code while it reads and has no precedence loop; the opcodes come from the table. An operator is
// emitted after both its operands.
//
// A malformed term does not stop the compile: an error is recorded (the kind of the last
// one, the position of the first) and the parse goes on, so code and listing always end
// with "Stop". Only the loop of steps of an expression stops after the step that recorded
// the first error.
#include "engine/compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "engine/char_class.h"
#include "engine/integer_text.h"
#include "engine/operators.h"

namespace kalvora {

namespace {

// Entry k - 1 is the text of error kind k.
constexpr std::array<const char*, 8> ErrorTexts = {
    "Speicherplatz im Codefeld reicht nicht",
    "Operator erwartet",
    "\"(\" erwartet",
    "Unbekannte Funktion",
    "\")\" erwartet",
    "Konstante, Variable oder Funktion erwartet",
    "Fehler in Konstante",
    "Klammer-Fehler",
};

// Positions are 32-bit; a longer term is refused as a whole.
constexpr size_t kMaxTermLength = std::numeric_limits<int32_t>::max() / 8;

std::string UpperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = Upper(c);
  return result;
}

bool IsProductOperator(char c) {
  const TOperator* op = OperatorOf(c);
  return op != nullptr && op->Rank == kProductRank;
}

// name is a run of letters of the term; upper is upper-cased already.
bool NameIs(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (Upper(name[i]) != upper[i]) return false;
  }
  return true;
}

// The code area and the listing; the parser writes them through nothing else. An item that
// does not fit the capacity is listed and counted in CodeLength all the same, and its
// emitter returns false.
class TCodeWriter {
 public:
  TCodeWriter(TCompileResult& result, int32_t capacity)
      : Code(result.CodeBuffer),
        Capacity(std::clamp<int32_t>(
            capacity, 0, static_cast<int32_t>(std::min<size_t>(Code.size(), INT32_MAX / 2)))),
        CodeLength(result.CodeLength),
        ListingText(result.ListingText),
        Listing(result.Listing) {
    // The listing is appended to; everything else starts afresh.
    CodeLength = 0;
    ListingText.clear();
  }

  bool EmitOp(uint8_t op) {
    const char* name = OpNames[op];
    AddEntry(name, std::strlen(name)).Op = op;
    const bool fits = CodeLength < Capacity;
    if (fits) Code[static_cast<size_t>(CodeLength)] = op;
    ++CodeLength;
    return fits;
  }

  bool EmitConst(int32_t value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    TListingEntry& entry = AddEntry(text, static_cast<size_t>(end - text));
    entry.IsConst = true;
    entry.Value = value;
    // "<", not "<=": a constant that would fill the area to its last byte is refused.
    const bool fits = CodeLength + 4 < Capacity;
    if (fits) {
      const auto bits = static_cast<uint32_t>(value);
      for (int i = 0; i < 4; ++i) {
        Code[static_cast<size_t>(CodeLength + i)] = static_cast<uint8_t>(bits >> (8 * i));
      }
    }
    // CodeLength may pass the capacity by a few bytes per refused item; it stays far from
    // overflowing because the term length is bounded.
    CodeLength += 4;
    return fits;
  }

  // The number of listing entries so far: an operand that starts here is marked by it.
  int32_t Mark() const { return Listing.Count(); }

  // The last entry closes a unit that starts at entry first and covers span.
  void MarkUnit(int32_t first, TSpan span) {
    TListingEntry& last = Listing.Entries.back();
    last.UnitFirst = first;
    last.UnitSpan = span;
  }

  // The last entry loads a variable whose name covers span.
  void MarkName(TSpan span) { Listing.Entries.back().NameSpan = span; }

  // True when the entries from mark on are exactly one push.
  bool IsSinglePush(int32_t mark) const {
    return Listing.Count() - mark == 2 && !Listing[mark].IsConst && Listing[mark].Op == opPush;
  }

  // When the entries from mark on are one unit, it now covers span.
  void WidenUnit(int32_t mark, TSpan span) {
    if (Listing.Count() > mark && Listing.Entries.back().UnitFirst == mark) {
      Listing.Entries.back().UnitSpan = span;
    }
  }

 private:
  std::span<uint8_t> Code;
  int32_t Capacity;
  int32_t& CodeLength;
  std::string& ListingText;
  TListing& Listing;

  TListingEntry& AddEntry(const char* text, size_t length) {
    ListingText.append(text, length);
    ListingText.append("\r\n", 2);
    TListingEntry& entry = Listing.Entries.emplace_back();
    entry.Text.assign(text, length);
    return entry;
  }
};

// Where an expression stands between two of its operands.
struct TExpression {
  bool InStep = false;  // its first operand is read: every further one belongs to a step
  uint8_t AddOp = 0;    // the "+" or "-" of the current step, emitted after its product tail
  uint8_t MulOp = 0;    // the "*" or "/" whose operand is being read
};

// An "ABS" whose argument, the next operand, is being read.
struct TOpenAbs {
  bool Negate = false;  // a "-" stands before the "ABS"
  int32_t Mark = 0;     // listing entries before the argument
  int32_t Where = 0;    // position of the "A"
};

// A "(" whose expression is being read.
struct TOpenBracket {
  bool Negate = false;       // a "-" stands before the "("
  bool AbsArgument = false;  // the bracketed operand is the argument of "ABS"
  int32_t Mark = 0;          // listing entries before the "("
  int32_t Where = 0;         // position of the "("
  TExpression Outer;         // the enclosing expression, resumed after the ")"
};

// The grammar nests without bound, so instead of one call per level the parser keeps a
// frame for every "ABS" and "(" still open, innermost last: depth is bounded by memory only.
using TFrame = std::variant<TOpenAbs, TOpenBracket>;

class TCompiler {
 public:
  TCompiler(std::string_view source, std::string_view var1, std::string_view var2,
            TCompileResult& result, int32_t capacity)
      : Source(source),
        Var1Name(UpperCased(var1)),
        Var2Name(UpperCased(var2)),
        ErrorKind(result.ErrorKind),
        ErrorPos(result.ErrorPos),
        Writer(result, capacity) {}

  void Run() {
    ErrorKind = TCompileError::None;
    ErrorPos = 0;
    Pos = 0;
    if (Source.size() > kMaxTermLength) {
      Pos = 1;
      CompileError(TCompileError::CodeFull);
    } else {
      Parse();
    }
    EmitOp(opStop);  // also after errors
  }

 private:
  std::string_view Source;
  std::string Var1Name;
  std::string Var2Name;
  TCompileError& ErrorKind;
  int32_t& ErrorPos;
  TCodeWriter Writer;

  int32_t Pos = 0;  // of Ch, counted from 1; past the end of Source Ch is 0
  char Ch = 0;      // upper-cased
  std::vector<TFrame> Frames;

  int32_t SourceLength() const { return static_cast<int32_t>(Source.size()); }

  void NextChar() {
    ++Pos;
    Ch = Pos > SourceLength() ? '\0' : Upper(Source[static_cast<size_t>(Pos) - 1]);
  }

  // Records an error and lets the caller go on: the kind is the last one, the position the
  // first.
  void CompileError(TCompileError kind) {
    ErrorKind = kind;
    if (ErrorPos == 0) ErrorPos = Pos;
  }

  void EmitOp(uint8_t op) {
    if (!Writer.EmitOp(op)) CompileError(TCompileError::CodeFull);
  }

  void EmitConst(int32_t value) {
    if (!Writer.EmitConst(value)) CompileError(TCompileError::CodeFull);
  }

  // Reads operands and operators until the outermost expression ends. An operand that opens
  // a "(" starts a fresh expression; when an expression ends, its bracket is closed and
  // completes an operand of the expression around it.
  void Parse() {
    TExpression expression;  // the innermost one still open
    for (;;) {
      if (Operand(expression)) continue;
      for (;;) {
        CloseAbsArguments();
        if (NextOperator(expression)) break;
        if (Frames.empty()) return;
        expression = CloseBracket();
      }
    }
  }

  // expression  -> operand { step }
  // step        -> producttail | ("+" | "-") operand producttail
  // producttail -> { ("*" | "/") operand }
  //
  // Called after every operand of expression: emits the operators that the operand
  // completes and reads the next one. True when another operand follows. The steps end at
  // the end of the term, at a ")", and after the step in which the first error was recorded;
  // a product tail pays no attention to errors.
  bool NextOperator(TExpression& expression) {
    if (expression.InStep) {
      if (expression.MulOp != 0) EmitOp(std::exchange(expression.MulOp, 0));
      if (IsProductOperator(Ch)) {
        expression.MulOp = OperatorOf(Ch)->Opcode;
        return true;
      }
      if (expression.AddOp != 0) EmitOp(std::exchange(expression.AddOp, 0));
      if (Ch == 0 || ErrorPos != 0) return false;
    }
    expression.InStep = true;
    switch (Ch) {
      case '+':
      case '-':
        expression.AddOp = OperatorOf(Ch)->Opcode;
        return true;
      case '*':
      case '/':
        expression.MulOp = OperatorOf(Ch)->Opcode;
        return true;
      case '\0':
        return false;
      case ')':
        // A bracket's expression leaves the ")" to the bracket; the outermost has none.
        if (Frames.empty()) CompileError(TCompileError::BracketError);
        return false;
      default:
        CompileError(TCompileError::OperatorExpected);
        return false;
    }
  }

  // operand -> ["-"] ( "(" expression ")" | constant | name | "ABS" operand )
  // name    -> { letter }
  //
  // Reads an operand from the next character on. "ABS" leaves a frame and goes on with its
  // argument; "(" leaves a frame that keeps expression, starts a fresh one and returns true.
  // Only one sign is read: after it a second "-" reads as an empty name.
  bool Operand(TExpression& expression) {
    bool absArgument = false;
    for (;;) {
      NextChar();
      if (Ch == 0 || Ch == ')') {
        CompileError(TCompileError::OperandExpected);  // nothing is read or emitted
        return false;
      }
      const bool negate = Ch == '-';
      if (negate) NextChar();
      if (Ch == '(') {
        Frames.emplace_back(
            TOpenBracket{negate, absArgument && !negate, Writer.Mark(), Pos, expression});
        expression = {};
        return true;
      }
      if (IsDigit(Ch)) {
        Constant(negate);  // the sign goes into the constant
        return false;
      }
      const int32_t nameStart = Pos;
      while (IsLetter(Ch))
        NextChar();
      const std::string_view name =
          Source.substr(static_cast<size_t>(nameStart - 1), static_cast<size_t>(Pos - nameStart));
      // A variable named like the function hides it.
      if (NameIs(name, Var1Name)) {
        EmitOp(opLoadVar1);
        Writer.MarkName({nameStart, Pos - 1});
      } else if (NameIs(name, Var2Name)) {
        EmitOp(opLoadVar2);
        Writer.MarkName({nameStart, Pos - 1});
      } else if (NameIs(name, "ABS")) {
        if (Ch != '(') CompileError(TCompileError::OpenBracketExpected);
        --Pos;  // the argument is read from the current character on, bracket or not
        Frames.emplace_back(TOpenAbs{negate, Writer.Mark(), nameStart});
        absArgument = true;
        continue;
      } else {
        CompileError(TCompileError::UnknownFunction);
      }
      if (negate) EmitOp(opNeg);
      return false;
    }
  }

  // constant -> digit { digit }  |  "0" ("x" | "X") hexdigit { hexdigit }
  //
  // The extent and the value are ScanInteger's: at most 255 characters, and digits only as
  // long as the value can grow; a digit left over reads as the character after the constant.
  void Constant(bool negative) {
    const int32_t start = Pos;
    // A "?" after the characters always stops the scan.
    char buffer[257];
    const size_t take = std::min<size_t>(255, Source.size() - static_cast<size_t>(start - 1));
    std::memcpy(buffer, Source.data() + (start - 1), take);
    buffer[take] = '?';
    const int32_t k = ScanInteger(std::string_view(buffer, take + 1)).Stop;

    // Convert the sign with the constant's k - 1 characters.
    size_t length = static_cast<size_t>(k - 1);
    if (negative) {
      std::memmove(buffer + 1, buffer, length);
      buffer[0] = '-';
      ++length;
    }
    const TScanResult value = ScanInteger(std::string_view(buffer, length));
    if (value.Stop != 0) CompileError(TCompileError::BadConstant);

    EmitOp(opPush);
    EmitConst(value.Value);
    Pos = Pos + k - 2;
    NextChar();
    Writer.MarkUnit(Writer.Mark() - 2, {negative ? start - 1 : start, Pos - 1});
    if (Ch != 0 && Ch != ')' && !IsOperator(Ch)) CompileError(TCompileError::OperatorExpected);
  }

  // An operand is complete, and so is every "ABS" whose argument it completes.
  void CloseAbsArguments() {
    while (!Frames.empty() && std::holds_alternative<TOpenAbs>(Frames.back())) {
      const TOpenAbs abs = std::get<TOpenAbs>(Frames.back());
      Frames.pop_back();
      const bool unit = Writer.IsSinglePush(abs.Mark);
      const int32_t last = std::min(Pos - 1, SourceLength());
      EmitOp(opAbs);
      if (unit) Writer.MarkUnit(abs.Mark, {abs.Where, last});
      if (abs.Negate) EmitOp(opNeg);
    }
  }

  // The innermost bracket's expression has ended: its ")" completes the bracketed operand.
  // Returns the enclosing expression.
  TExpression CloseBracket() {
    const TOpenBracket open = std::get<TOpenBracket>(Frames.back());
    Frames.pop_back();
    const int32_t close = Pos;
    if (Ch != ')') CompileError(TCompileError::CloseBracketExpected);
    NextChar();  // a character in place of the ")" is skipped
    const TSpan span{open.Where, std::min(close, SourceLength())};
    if (open.Negate) {
      const bool unit = Writer.IsSinglePush(open.Mark);
      EmitOp(opNeg);
      if (unit) Writer.MarkUnit(open.Mark, {open.Where - 1, span.Last});
    } else if (!open.AbsArgument) {
      Writer.WidenUnit(open.Mark, span);  // brackets around nothing but a unit join it
    }
    return open.Outer;
  }
};

}  // namespace

const char* ErrorText(TCompileError kind) {
  const auto k = static_cast<size_t>(kind);
  return k >= 1 && k <= ErrorTexts.size() ? ErrorTexts[k - 1] : "";
}

void Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
             TCompileResult& result, int32_t capacity) {
  TCompiler(term, var1Name, var2Name, result, capacity).Run();
}

}  // namespace kalvora

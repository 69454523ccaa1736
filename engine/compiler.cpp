#include "engine/compiler.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/integer_text.h"

namespace kalvora {

const std::array<const char*, 8> ErrorTexts = {
    "Speicherplatz im Codefeld reicht nicht",
    "Operator erwartet",
    "\"(\" erwartet",
    "Unbekannte Funktion",
    "\")\" erwartet",
    "Konstante, Variable oder Funktion erwartet",
    "Fehler in Konstante",
    "Klammer-Fehler",
};

namespace {

// Positions are 32-bit; a longer term is refused as a whole.
constexpr size_t kMaxTermLength = std::numeric_limits<int32_t>::max() / 8;

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCased(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    c = Upper(c);
  return result;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The grammar is recursive (a bracket or "ABS" opens a nested operand), but the parser keeps
// its own stack of continuations instead of using the call stack: every place where a routine
// would call another and carry on afterwards pushes a frame naming where to resume. Nesting
// depth is therefore bounded by memory only, at a few bytes per level.
enum class TResume : uint8_t {
  ExprLoop,            // Expression: act on Ch after an operand or a product tail
  ExprAfterOperand,    // Expression: after the operand of "+" or "-", run its product tail
  ExprAfterTail,       // Expression: after that product tail, emit the operator
  ExprCheck,           // Expression: after a product tail of its own, test for the end
  TailAfterFactor,     // TermTail: emit the "*" or "/" whose operand was just parsed
  FactorAfterBracket,  // Factor: check the closing bracket of a bracketed expression
  FactorAfterAbsArg,   // Factor: emit the "Abs" of a parsed argument
};

struct TFrame {
  TResume Resume;
  uint8_t Op = 0;
  bool Negate = false;
  bool AbsArgument = false;  // the bracket is the argument of "ABS"
  int32_t Mark = 0;          // listing size before the nested operand
  int32_t Where = 0;         // position of the "(" or of the "A" of "ABS"
};

enum class TRoutine : uint8_t { Expression, TermTail, Factor, Return };

class TCompiler {
 public:
  TCompiler(std::string_view source, std::string_view var1, std::string_view var2,
            std::span<uint8_t> code, int32_t capacity, int32_t& errorPos, int32_t& codeLength,
            std::string& listingText, TListing& listing)
      : Source(source),
        Var1Name(UpperCased(var1)),
        Var2Name(UpperCased(var2)),
        Code(code),
        Capacity(std::clamp<int32_t>(
            capacity, 0, static_cast<int32_t>(std::min<size_t>(code.size(), INT32_MAX / 2)))),
        ErrorPos(errorPos),
        CodeLength(codeLength),
        ListingText(listingText),
        Listing(listing) {}

  int32_t Run() {
    ListingText.clear();
    ErrorKind = 0;
    Pos = 0;
    CodeLength = 0;
    ErrorPos = 0;
    Depth = 0;
    if (Source.size() > kMaxTermLength) {
      Pos = 1;
      CompileError(1);
    } else {
      Parse();
    }
    EmitOp(opStop);
    return ErrorKind;
  }

 private:
  std::string_view Source;
  std::string Var1Name;
  std::string Var2Name;
  std::span<uint8_t> Code;
  int32_t Capacity;
  int32_t& ErrorPos;
  int32_t& CodeLength;
  std::string& ListingText;
  TListing& Listing;

  int32_t Pos = 0;
  char Ch = 0;
  int32_t Depth = 0;
  int32_t ErrorKind = 0;
  std::vector<TFrame> Frames;
  bool NextFactorIsAbsArgument = false;

  void NextChar() {
    ++Pos;
    Ch = static_cast<size_t>(Pos) > Source.size() ? '\0'
                                                  : Upper(Source[static_cast<size_t>(Pos) - 1]);
  }

  void CompileError(int32_t kind) {
    ErrorKind = kind;
    if (ErrorPos == 0) ErrorPos = Pos;
  }

  TListingEntry& AddEntry(const char* text, size_t length) {
    ListingText.append(text, length);
    ListingText.append("\r\n", 2);
    TListingEntry& entry = Listing.Entries.emplace_back();
    entry.Text.assign(text, length);
    return entry;
  }

  void EmitOp(uint8_t op) {
    const char* name = OpNames[op];
    TListingEntry& entry = AddEntry(name, std::strlen(name));
    entry.Op = op;
    if (CodeLength < Capacity) {
      Code[static_cast<size_t>(CodeLength)] = op;
    } else {
      CompileError(1);
    }
    ++CodeLength;
  }

  void EmitConst(int32_t value) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    TListingEntry& entry = AddEntry(text, static_cast<size_t>(end - text));
    entry.IsConst = true;
    entry.Value = value;
    if (CodeLength + 4 < Capacity) {
      const auto bits = static_cast<uint32_t>(value);
      for (int i = 0; i < 4; ++i) {
        Code[static_cast<size_t>(CodeLength + i)] = static_cast<uint8_t>(bits >> (8 * i));
      }
    } else {
      CompileError(1);
    }
    // CodeLength may pass the capacity by a few bytes per refused item; it stays far from
    // overflowing because the term length is bounded.
    CodeLength += 4;
  }

  // The last entry closes a unit that starts at entry first and covers span.
  void MarkUnit(int32_t first, TSpan span) {
    TListingEntry& last = Listing.Entries.back();
    last.UnitFirst = first;
    last.UnitSpan = span;
  }

  // True when the entries from mark on are exactly one push.
  bool IsSinglePush(int32_t mark) const {
    return Listing.Count() - mark == 2 && !Listing[mark].IsConst && Listing[mark].Op == opPush;
  }

  void ReadNumber(bool negative) {
    const int32_t start = Pos;
    // Extent: at most 255 characters, and a "?" that always stops the scan.
    char buffer[257];
    const size_t take = std::min<size_t>(255, Source.size() - static_cast<size_t>(start - 1));
    std::memcpy(buffer, Source.data() + (start - 1), take);
    buffer[take] = '?';
    const int32_t k = ScanInteger(std::string_view(buffer, take + 1)).Stop;

    // Convert the sign with the constant's k - 1 characters.
    char* text = buffer;
    size_t length = static_cast<size_t>(k - 1);
    if (negative) {
      std::memmove(buffer + 1, buffer, length);
      buffer[0] = '-';
      ++length;
    }
    const TScanResult value = ScanInteger(std::string_view(text, length));
    if (value.Stop != 0) CompileError(7);

    EmitOp(opPush);
    EmitConst(value.Value);
    Pos = Pos + k - 2;
    NextChar();
    MarkUnit(Listing.Count() - 2, {negative ? start - 1 : start, Pos - 1});
    if (Ch != 0 && Ch != ')' && Ch != '*' && Ch != '+' && Ch != '-' && Ch != '/') CompileError(2);
  }

  // Runs Factor up to its first nested call or its end.
  TRoutine Factor() {
    const bool absArgument = NextFactorIsAbsArgument;
    NextFactorIsAbsArgument = false;
    NextChar();
    if (Ch == 0 || Ch == ')') {
      CompileError(6);
      return TRoutine::Return;
    }
    bool negate = false;
    if (Ch == '-') {
      negate = true;
      NextChar();
    }
    if (Ch == '(') {
      ++Depth;
      Frames.push_back(
          {TResume::FactorAfterBracket, 0, negate, absArgument && !negate, Listing.Count(), Pos});
      return TRoutine::Expression;
    }
    if (IsDigit(Ch)) {
      ReadNumber(negate);
      return TRoutine::Return;
    }
    const int32_t nameStart = Pos;
    std::string_view name;
    while (Ch >= 'A' && Ch <= 'Z')
      NextChar();
    name = Source.substr(static_cast<size_t>(nameStart - 1), static_cast<size_t>(Pos - nameStart));
    if (NameIs(name, Var1Name)) {
      EmitOp(opLoadVar1);
    } else if (NameIs(name, Var2Name)) {
      EmitOp(opLoadVar2);
    } else if (NameIs(name, "ABS")) {
      if (Ch != '(') CompileError(3);
      --Pos;
      Frames.push_back({TResume::FactorAfterAbsArg, 0, negate, false, Listing.Count(), nameStart});
      NextFactorIsAbsArgument = true;
      return TRoutine::Factor;
    } else {
      CompileError(4);
    }
    if (negate) EmitOp(opNeg);
    return TRoutine::Return;
  }

  // name is a run of letters of the term; upper is upper-cased already.
  static bool NameIs(std::string_view name, std::string_view upper) {
    if (name.size() != upper.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      if (Upper(name[i]) != upper[i]) return false;
    }
    return true;
  }

  TRoutine TermTail() {
    if (Ch == '*' || Ch == '/') {
      Frames.push_back({TResume::TailAfterFactor, Ch == '*' ? opMul : opDiv});
      return TRoutine::Factor;
    }
    return TRoutine::Return;
  }

  // Expression, from "act on Ch" on.
  TRoutine ExpressionLoop() {
    switch (Ch) {
      case '+':
      case '-':
        Frames.push_back({TResume::ExprAfterOperand, Ch == '+' ? opAdd : opSub});
        return TRoutine::Factor;
      case '*':
      case '/':
        Frames.push_back({TResume::ExprCheck});
        return TRoutine::TermTail;
      case '\0':
        break;
      case ')':
        if (Depth == 0) CompileError(8);
        return TRoutine::Return;
      default:
        CompileError(2);
        break;
    }
    return ExpressionCheck();
  }

  TRoutine ExpressionCheck() {
    if (Ch == 0 || ErrorPos != 0) return TRoutine::Return;
    return ExpressionLoop();
  }

  TRoutine Resume(const TFrame& frame) {
    switch (frame.Resume) {
      case TResume::ExprLoop:
        return ExpressionLoop();
      case TResume::ExprAfterOperand:
        Frames.push_back({TResume::ExprAfterTail, frame.Op});
        return TRoutine::TermTail;
      case TResume::ExprAfterTail:
        EmitOp(frame.Op);
        return ExpressionCheck();
      case TResume::ExprCheck:
        return ExpressionCheck();
      case TResume::TailAfterFactor:
        EmitOp(frame.Op);
        return TRoutine::TermTail;
      case TResume::FactorAfterBracket: {
        --Depth;
        const int32_t close = Pos;
        if (Ch != ')') CompileError(5);
        NextChar();
        const TSpan span{frame.Where, std::min(close, static_cast<int32_t>(Source.size()))};
        if (frame.Negate) {
          const bool unit = IsSinglePush(frame.Mark);
          EmitOp(opNeg);
          if (unit) MarkUnit(frame.Mark, {frame.Where - 1, span.Last});
        } else if (!frame.AbsArgument && Listing.Count() > frame.Mark &&
                   Listing.Entries.back().UnitFirst == frame.Mark) {
          Listing.Entries.back().UnitSpan = span;  // brackets around nothing but the unit
        }
        return TRoutine::Return;
      }
      case TResume::FactorAfterAbsArg: {
        const bool unit = IsSinglePush(frame.Mark);
        const int32_t last = std::min(Pos - 1, static_cast<int32_t>(Source.size()));
        EmitOp(opAbs);
        if (unit) MarkUnit(frame.Mark, {frame.Where, last});
        if (frame.Negate) EmitOp(opNeg);
        return TRoutine::Return;
      }
    }
    return TRoutine::Return;
  }

  void Parse() {
    Frames.clear();
    TRoutine next = TRoutine::Expression;
    for (;;) {
      switch (next) {
        case TRoutine::Expression:
          Frames.push_back({TResume::ExprLoop});
          next = TRoutine::Factor;
          break;
        case TRoutine::Factor:
          next = Factor();
          break;
        case TRoutine::TermTail:
          next = TermTail();
          break;
        case TRoutine::Return: {
          if (Frames.empty()) return;
          const TFrame frame = Frames.back();
          Frames.pop_back();
          next = Resume(frame);
          break;
        }
      }
    }
  }
};

}  // namespace

int32_t Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
                std::span<uint8_t> code, int32_t capacity, int32_t& ErrorPos, int32_t& CodeLength,
                std::string& ListingText, TListing& Listing) {
  TCompiler compiler(term, var1Name, var2Name, code, capacity, ErrorPos, CodeLength, ListingText,
                     Listing);
  return compiler.Run();
}

int32_t Compile(std::string_view term, std::string_view var1Name, std::string_view var2Name,
                TEngineVars& vars) {
  return Compile(term, var1Name, var2Name, vars.CodeBuffer, kCodeCapacity, vars.ErrorPos,
                 vars.CodeLength, vars.ListingText, vars.Listing);
}

}  // namespace kalvora

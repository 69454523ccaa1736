#include "practice/tasks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "engine/char_class.h"
#include "engine/operators.h"
#include "step/plain_window.h"

namespace kalvora {

namespace {

constexpr std::array<TLevelBounds, 3> kLevels = {{
    // Natural numbers up to 20, the four operations without brackets, results up to 100.
    {1, 100, 20, 20, false, false, 0, 2, 4},
    // As level 1, with brackets (nested once) and numbers up to 100 for "+" and "-".
    {1, 100, 100, 20, true, false, 2, 3, 5},
    // Integers: negative numbers, unary minus, "ABS" and brackets; results within ±1000.
    {-1000, 1000, 100, 20, true, true, 3, 3, 5},
}};

// Enough attempts that running out never happens in practice (a level-3 task needs a few
// dozen at most); the spare tasks below only keep the loop bounded.
constexpr int kAttempts = 5000;
constexpr int kMaxClicks = 50;

// Hand-made tasks of each level, used only when no attempt succeeds.
constexpr std::array<std::array<const char*, 3>, 3> kSpareTasks = {{
    {"2*3+4*5", "20-3*4+6", "18/3+7*2"},
    {"(12+8)*3-15", "4*(25-(3+7))", "(60+36)/(2*4)"},
    {"-4*(7-12)+ABS(-9)", "(-3)*(8+(-2))-5", "ABS(5-17)*(-2)+30"},
}};

enum class TKind : uint8_t { None, Number, Add, Sub, Mul, Div, Neg, Abs };

bool IsSum(TKind k) {
  return k == TKind::Add || k == TKind::Sub;
}
bool IsProduct(TKind k) {
  return k == TKind::Mul || k == TKind::Div;
}

// The two-operand operator of kind, or nullptr.
const TOperator* OperatorOfKind(TKind kind) {
  switch (kind) {
    case TKind::Add:
      return OperatorOf('+');
    case TKind::Sub:
      return OperatorOf('-');
    case TKind::Mul:
      return OperatorOf('*');
    case TKind::Div:
      return OperatorOf('/');
    default:
      return nullptr;
  }
}

struct TNode {
  TKind Kind = TKind::Number;
  int64_t Value = 0;
  int Left = -1;  // the operand of a unary minus or "ABS"
  int Right = -1;
};

// Builds a task from the top down: each node's value is chosen first and then split into
// operands, so every intermediate result is in bounds and every division even by
// construction.
class TBuilder {
 public:
  TBuilder(TTaskGenerator& random, const TLevelBounds& bounds) : Random(random), Bounds(bounds) {}

  std::vector<TNode> Nodes;

  // A node of value v with exactly ops operations, the operand of parent; -1 when the
  // choices made on the way do not fit.
  int Build(int64_t v, int ops, TKind parent, bool right) {
    const size_t mark = Nodes.size();
    if (ops == 0) return LeafFits(v, parent) ? Add({TKind::Number, v}) : -1;
    std::vector<TKind> kinds = Candidates(v, ops, parent, right);
    // Try the kinds in a random order.
    for (size_t i = kinds.size(); i > 1; --i)
      std::swap(kinds[i - 1], kinds[static_cast<size_t>(Random.Between(0, i - 1))]);
    for (const TKind kind : kinds) {
      const int node = TryKind(kind, v, ops - 1);
      if (node >= 0) return node;
      Nodes.resize(mark);
    }
    return -1;
  }

  // The task's text, with brackets exactly where the tree needs them.
  void Write(int i, TKind parent, bool right, bool atStart, std::string& out) const {
    if (NeedsBrackets(Nodes[static_cast<size_t>(i)], parent, right, atStart)) {
      out += '(';
      WriteInner(i, true, out);
      out += ')';
    } else {
      WriteInner(i, atStart, out);
    }
  }

  bool UsesIntegers() const {
    return std::any_of(Nodes.begin(), Nodes.end(), [](const TNode& n) {
      return n.Kind == TKind::Neg || (n.Kind == TKind::Number && n.Value < 0);
    });
  }

 private:
  TTaskGenerator& Random;
  const TLevelBounds& Bounds;

  int Add(TNode node) {
    Nodes.push_back(node);
    return static_cast<int>(Nodes.size()) - 1;
  }

  bool InRange(int64_t v) const { return v != 0 && v >= Bounds.MinResult && v <= Bounds.MaxResult; }

  // The largest number that may be written as an operand of parent.
  int64_t LeafLimit(TKind parent) const {
    return IsProduct(parent) ? Bounds.MaxFactor : Bounds.MaxAddend;
  }

  bool LeafFits(int64_t v, TKind parent) const {
    return InRange(v) && std::abs(v) <= LeafLimit(parent) && parent != TKind::Neg;
  }

  std::vector<TKind> Candidates(int64_t v, int ops, TKind parent, bool right) const {
    if (!Bounds.Brackets) {
      // Without brackets a product takes only numbers on its right and products on its
      // left, and a sum takes a product on its right.
      if (IsProduct(parent) && right) return {};
      if (IsProduct(parent) || (IsSum(parent) && right)) return {TKind::Mul, TKind::Div};
    }
    std::vector<TKind> kinds = {TKind::Add, TKind::Sub, TKind::Mul, TKind::Div};
    if (Bounds.Integers) {
      // A unary minus negates a bracket or "ABS"; a negated number is a negative number.
      if (ops >= 2 && parent != TKind::Neg) kinds.push_back(TKind::Neg);
      if (v > 0 && parent != TKind::Abs) kinds.push_back(TKind::Abs);
    }
    return kinds;
  }

  // A value in [low, high] other than 0 and other than except, or nothing.
  bool Pick(int64_t low, int64_t high, int64_t except, int64_t& value) {
    if (low > high) return false;
    for (int tries = 0; tries < 4; ++tries) {
      value = Random.Between(low, high);
      if (value != 0 && value != except) return true;
    }
    return false;
  }

  int TryKind(TKind kind, int64_t v, int rest) {
    if (kind == TKind::Neg) return Unary(kind, v, -v, rest);
    if (kind == TKind::Abs) return Unary(kind, v, Random.Between(0, 3) == 0 ? v : -v, rest);

    int leftOps = static_cast<int>(Random.Between(0, rest));
    if (!Bounds.Brackets && IsProduct(kind)) leftOps = rest;
    const int rightOps = rest - leftOps;
    // Each operand's own range: a written number's limit, or the results' bounds.
    const int64_t leftMax = leftOps == 0 ? LeafLimit(kind) : Bounds.MaxResult;
    const int64_t rightMax = rightOps == 0 ? LeafLimit(kind) : Bounds.MaxResult;
    const int64_t leftMin = Bounds.Integers ? -leftMax : 1;
    const int64_t rightMin = Bounds.Integers ? -rightMax : 1;

    int64_t a = 0;
    int64_t b = 0;
    switch (kind) {
      case TKind::Add:
        if (!Pick(std::max(leftMin, v - rightMax), std::min(leftMax, v - rightMin), v, a))
          return -1;
        b = v - a;
        break;
      case TKind::Sub:
        if (!Pick(std::max(rightMin, leftMin - v), std::min(rightMax, leftMax - v), -v, b)) {
          return -1;
        }
        a = v + b;
        break;
      case TKind::Mul: {
        std::vector<int64_t> factors;
        for (int64_t d = 2; d * 2 <= std::abs(v); ++d) {
          const int64_t e = std::abs(v) / d;
          if (std::abs(v) % d == 0 && d <= leftMax && e <= rightMax && e >= 2) factors.push_back(d);
        }
        if (factors.empty()) return -1;
        a = factors[static_cast<size_t>(Random.Between(0, factors.size() - 1))];
        b = v / a;
        if (Bounds.Integers && Random.Between(0, 2) == 0) {
          a = -a;
          b = -b;
        }
        break;
      }
      case TKind::Div: {
        std::vector<int64_t> divisors;
        for (int64_t d = 2; d <= std::min<int64_t>(10, rightMax); ++d) {
          if (std::abs(v * d) <= leftMax) divisors.push_back(d);
        }
        if (divisors.empty()) return -1;
        b = divisors[static_cast<size_t>(Random.Between(0, divisors.size() - 1))];
        if (Bounds.Integers && Random.Between(0, 2) == 0) b = -b;
        a = v * b;
        break;
      }
      default:
        return -1;
    }
    if (!InRange(a) || !InRange(b)) return -1;
    const int left = Build(a, leftOps, kind, false);
    if (left < 0) return -1;
    const int right = Build(b, rightOps, kind, true);
    if (right < 0) return -1;
    return Add({kind, v, left, right});
  }

  int Unary(TKind kind, int64_t v, int64_t operand, int rest) {
    if (!InRange(operand)) return -1;
    const int child = Build(operand, rest, kind, false);
    if (child < 0) return -1;
    return Add({kind, v, child});
  }

  static bool NeedsBrackets(const TNode& n, TKind parent, bool right, bool atStart) {
    switch (n.Kind) {
      case TKind::Number:
        return n.Value < 0 && !atStart;
      case TKind::Neg:
        return !atStart;
      case TKind::Add:
      case TKind::Sub:
      case TKind::Mul:
      case TKind::Div: {
        if (parent == TKind::Neg) return true;
        const TOperator* outer = OperatorOfKind(parent);
        if (!outer) return false;
        const int rank = OperatorOfKind(n.Kind)->Rank;
        return right ? NeedsBracketsRight(rank, *outer) : NeedsBracketsLeft(rank, *outer);
      }
      default:
        return false;
    }
  }

  void WriteInner(int i, bool atStart, std::string& out) const {
    const TNode& n = Nodes[static_cast<size_t>(i)];
    switch (n.Kind) {
      case TKind::Number:
        out += std::to_string(n.Value);
        break;
      case TKind::Neg:
        out += '-';
        Write(n.Left, n.Kind, false, false, out);
        break;
      case TKind::Abs:
        out += "ABS(";
        Write(n.Left, n.Kind, false, true, out);
        out += ')';
        break;
      default:
        Write(n.Left, n.Kind, false, atStart, out);
        out += OperatorOfKind(n.Kind)->Symbol;
        Write(n.Right, n.Kind, true, false, out);
        break;
    }
  }
};

int Nesting(const std::string& text) {
  int depth = 0;
  int deepest = 0;
  for (const char c : text) {
    if (c == '(') deepest = std::max(deepest, ++depth);
    if (c == ')') --depth;
  }
  return deepest;
}

// Every number of a line the step wrote lies within the results' bounds. A "-" is a sign
// when it starts the line or follows a bracket or another operator.
bool NumbersWithin(const std::string& line, const TLevelBounds& bounds) {
  for (size_t i = 0; i < line.size();) {
    if (!IsDigit(line[i])) {
      ++i;
      continue;
    }
    const bool sign =
        i > 0 && line[i - 1] == '-' && (i == 1 || line[i - 2] == '(' || IsOperator(line[i - 2]));
    int64_t value = 0;
    for (; i < line.size() && IsDigit(line[i]); ++i) {
      value = value * 10 + (line[i] - '0');
      if (value > 1000000) return false;
    }
    if (sign) value = -value;
    if (value < bounds.MinResult || value > bounds.MaxResult) return false;
  }
  return true;
}

// The operators of text at bracket depth 0 of each bracket, in order, each with whether
// the operand before it is a single number (or bracket) rather than part of a longer run.
// Level 1 has no brackets, and there the two patterns below read straight off the text.
struct TPatterns {
  bool Sum = false;              // a "+" or "-"
  bool Product = false;          // a "*" or "/"
  bool PointBeforeLine = false;  // «3+4*5»: a "+" or "-" right before a "*" or "/"
  bool LeftToRight = false;      // «10-3+2», «24/4*2»: the order of two equals matters
};

TPatterns PatternsOf(const std::string& text) {
  TPatterns p;
  char last = 0;  // the operator before the current operand, 0 after a bracket or the start
  bool operand = false;
  for (const char c : text) {
    if (IsDigit(c)) {
      operand = true;
      continue;
    }
    if (c == '(' || c == ')') {
      last = 0;
      operand = false;
      continue;
    }
    if (!IsOperator(c) || !operand) continue;  // a sign, or a letter of "ABS"
    const TOperator* op = OperatorOf(c);
    (op->Rank == kSumRank ? p.Sum : p.Product) = true;
    if (last != 0) {
      const int before = OperatorOf(last)->Rank;
      p.PointBeforeLine |= before == kSumRank && op->Rank == kProductRank;
      p.LeftToRight |= before == op->Rank && (last == '-' || last == '/');
    }
    last = c;
    operand = false;
  }
  return p;
}

// What a task is asked to show, drawn before it is built: at level 1 every task mixes the
// two ranks, more than half put "Punkt vor Strich" to work and a third the order from left
// to right; at level 3 one task in ten may take "ABS" and one in ten a double negation, so
// that neither crowds out the rest.
struct TWish {
  bool PointBeforeLine = false;
  bool LeftToRight = false;
  bool Abs = true;
  bool DoubleNegation = true;
};

TWish DrawWish(int level, TTaskGenerator& random) {
  TWish wish;
  if (level <= 1) {
    const int64_t r = random.Between(0, 99);
    wish.PointBeforeLine = r < 55;
    wish.LeftToRight = r >= 55 && r < 90;
  } else if (level >= 3) {
    wish.Abs = random.Between(0, 99) < 10;
    wish.DoubleNegation = random.Between(0, 99) < 10;
  }
  return wish;
}

bool Fulfils(const std::string& task, int level, const TWish& wish) {
  if (level <= 1) {
    const TPatterns p = PatternsOf(task);
    return p.Sum && p.Product && (!wish.PointBeforeLine || p.PointBeforeLine) &&
           (!wish.LeftToRight || p.LeftToRight);
  }
  if (!wish.Abs && task.find("ABS") != std::string::npos) return false;
  return wish.DoubleNegation || task.find("-(-") == std::string::npos;
}

}  // namespace

const TLevelBounds& LevelBounds(int level) {
  return kLevels[static_cast<size_t>(std::clamp(level, kFirstLevel, kLastLevel) - 1)];
}

std::vector<std::string> SpareTasks(int level) {
  const auto& spares =
      kSpareTasks[static_cast<size_t>(std::clamp(level, kFirstLevel, kLastLevel) - 1)];
  return {spares.begin(), spares.end()};
}

bool SolvesCleanly(const std::string& task, const TLevelBounds& bounds) {
  TPlainWindow window;
  window.Term = task;
  int clicks = 0;
  for (; clicks < kMaxClicks && window.Enabled; ++clicks) {
    const TClick click = window.Click();
    // One line per click: no message box, no error line, no uneven division.
    if (click.Outcome.End == TStepEnd::Fault || click.Lines.size() != 1 || click.Beeps != 0) {
      return false;
    }
    if (!NumbersWithin(click.Lines.front(), bounds)) return false;
  }
  return !window.Enabled && clicks >= 3;
}

int64_t TTaskGenerator::Between(int64_t low, int64_t high) {
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  // Rejecting the top of the range keeps every value equally likely.
  const uint64_t limit = std::mt19937_64::max() - std::mt19937_64::max() % span;
  uint64_t r = Engine();
  while (r >= limit)
    r = Engine();
  return low + static_cast<int64_t>(r % span);
}

std::string TTaskGenerator::Next(int level) {
  const TLevelBounds& bounds = LevelBounds(level);
  const TWish wish = DrawWish(level, *this);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    TBuilder builder(*this, bounds);
    const int ops = static_cast<int>(Between(bounds.MinOperations, bounds.MaxOperations));
    const int64_t value =
        bounds.Integers ? Between(-300, 300) : Between(bounds.MinResult, bounds.MaxResult);
    const int root = builder.Build(value, ops, TKind::None, false);
    if (root < 0) continue;
    std::string task;
    builder.Write(root, TKind::None, false, true, task);
    const int nesting = Nesting(task);
    if (nesting > bounds.MaxNesting || (bounds.Brackets && nesting == 0)) continue;
    if (bounds.Integers && !builder.UsesIntegers()) continue;
    if (!Fulfils(task, level, wish)) continue;
    if (task == Last || !SolvesCleanly(task, bounds)) continue;
    Last = task;
    return task;
  }
  const std::vector<std::string> spares = SpareTasks(level);
  Last = spares[spares[0] == Last ? 1 : 0];
  return Last;
}

std::optional<uint64_t> ParseSeed(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars takes neither a sign nor blanks for an unsigned number; a number too large
  // for 64 bits is an error of its own.
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace kalvora

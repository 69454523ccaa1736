#include "check/check_terms.h"

#include <algorithm>
#include <limits>

#include "engine/term_engine.h"

namespace kalvora {

namespace {

TNodeKind KindOf(uint8_t op) {
  switch (op) {
    case opAdd:
      return TNodeKind::Add;
    case opSub:
      return TNodeKind::Sub;
    case opMul:
      return TNodeKind::Mul;
    case opDiv:
      return TNodeKind::Div;
    case opNeg:
      return TNodeKind::Neg;
    case opAbs:
      return TNodeKind::Abs;
    case opLoadVar1:
      return TNodeKind::Var1;
    default:
      return TNodeKind::Var2;
  }
}

bool IsUnary(TNodeKind kind) {
  return kind == TNodeKind::Neg || kind == TNodeKind::Abs;
}

bool IsLeaf(TNodeKind kind) {
  return kind == TNodeKind::Number || kind == TNodeKind::Var1 || kind == TNodeKind::Var2;
}

// Builds the tree of a listing: the operands of an operation are the trees on top of the
// stack. make(kind, left, right, value) adds a node and returns its index; it may rewrite.
template <typename TMake>
int32_t BuildTree(const TListing& listing, std::vector<int32_t>& stack, TMake&& make,
                  const std::vector<TComputedOperation>* ready, TTree& tree) {
  stack.clear();
  size_t next = 0;  // the next ready operation, in listing order as Simplify found them
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& e = listing[i];
    int32_t node = -1;
    if (e.IsConst) {
      node = make(TNodeKind::Number, -1, -1, e.Value);
    } else if (e.Op == opPush) {
      continue;
    } else if (e.Op == opStop) {
      break;
    } else {
      const TNodeKind kind = KindOf(e.Op);
      const size_t operands = IsLeaf(kind) ? 0 : IsUnary(kind) ? 1 : 2;
      if (stack.size() < operands) return -1;
      const int32_t right = operands == 2 ? stack.back() : -1;
      if (operands == 2) stack.pop_back();
      const int32_t left = operands >= 1 ? stack.back() : -1;
      if (operands >= 1) stack.pop_back();
      node = make(kind, left, right, 0);
    }
    if (ready && next < ready->size() && (*ready)[next].At == i) {
      tree.Nodes[static_cast<size_t>(node)].Ready = static_cast<int32_t>(next++);
    }
    stack.push_back(node);
  }
  return stack.size() == 1 ? stack.back() : -1;
}

int32_t Add(TTree& tree, TNodeKind kind, int32_t left, int32_t right, int64_t value) {
  tree.Nodes.push_back({kind, false, left, right, -1, value});
  return static_cast<int32_t>(tree.Nodes.size() - 1);
}

bool IsNeg(const TTree& tree, int32_t i) {
  return tree[i].Kind == TNodeKind::Neg;
}

// The canonical negation of canonical node i.
int32_t Negated(TTree& tree, int32_t i) {
  if (IsNeg(tree, i)) return tree[i].Left;
  if (tree[i].Kind == TNodeKind::Number && tree[i].Value == 0) return i;
  return Add(tree, TNodeKind::Neg, i, -1, 0);
}

// A canonical node from canonical operands: the school rewrites, applied where the node is
// made (from the leaves up, since operands are made first).
int32_t MakeCanonical(TTree& tree, TNodeKind kind, int32_t left, int32_t right, int64_t value) {
  switch (kind) {
    case TNodeKind::Number:
      return value < 0 ? Add(tree, TNodeKind::Neg, Add(tree, kind, -1, -1, -value), -1, 0)
                       : Add(tree, kind, -1, -1, value);
    case TNodeKind::Neg:
      return Negated(tree, left);
    case TNodeKind::Add:
    case TNodeKind::Sub:
      if (IsNeg(tree, right)) {
        kind = kind == TNodeKind::Add ? TNodeKind::Sub : TNodeKind::Add;
        const int32_t node = Add(tree, kind, left, tree[right].Left, 0);
        tree.Nodes[static_cast<size_t>(node)].Turned = true;
        return node;
      }
      return Add(tree, kind, left, right, 0);
    case TNodeKind::Mul:
    case TNodeKind::Div: {
      const bool negative = IsNeg(tree, left) != IsNeg(tree, right);
      if (IsNeg(tree, left)) left = tree[left].Left;
      if (IsNeg(tree, right)) right = tree[right].Left;
      const int32_t node = Add(tree, kind, left, right, 0);
      return negative ? Negated(tree, node) : node;
    }
    default:
      return Add(tree, kind, left, right, value);
  }
}

}  // namespace

namespace {

// The operand stack of BuildTree, kept from one tree to the next.
std::vector<int32_t>& TreeStack() {
  static thread_local std::vector<int32_t> stack;
  return stack;
}

}  // namespace

void CompiledTree(const TListing& listing, const std::vector<TComputedOperation>& ready,
                  TTree& tree) {
  std::vector<int32_t>& stack = TreeStack();
  tree.Nodes.clear();
  tree.Nodes.reserve(static_cast<size_t>(listing.Count()));
  tree.Root = BuildTree(
      listing, stack,
      [&tree](TNodeKind kind, int32_t left, int32_t right, int64_t value) {
        return Add(tree, kind, left, right, value);
      },
      &ready, tree);
}

void CanonicalTree(const TListing& listing, TTree& tree) {
  std::vector<int32_t>& stack = TreeStack();
  tree.Nodes.clear();
  tree.Nodes.reserve(static_cast<size_t>(listing.Count()));
  tree.Root = BuildTree(
      listing, stack,
      [&tree](TNodeKind kind, int32_t left, int32_t right, int64_t value) {
        return MakeCanonical(tree, kind, left, right, value);
      },
      nullptr, tree);
}

bool SameTree(const TTree& a, const TTree& b, std::vector<std::pair<int32_t, int32_t>>& stack) {
  if (a.Root < 0 || b.Root < 0) return false;
  stack.clear();
  stack.emplace_back(a.Root, b.Root);
  while (!stack.empty()) {
    const auto [i, j] = stack.back();
    stack.pop_back();
    const TNode& x = a[i];
    const TNode& y = b[j];
    if (x.Kind != y.Kind || x.Value != y.Value) return false;
    if (x.Left >= 0) stack.emplace_back(x.Left, y.Left);
    if (x.Right >= 0) stack.emplace_back(x.Right, y.Right);
  }
  return true;
}

bool IsNumber(const TTree& tree, int64_t& value) {
  if (tree.Root < 0) return false;
  const TNode& root = tree[tree.Root];
  if (root.Kind == TNodeKind::Number) {
    value = root.Value;
    return true;
  }
  if (root.Kind == TNodeKind::Neg && tree[root.Left].Kind == TNodeKind::Number) {
    value = -tree[root.Left].Value;
    return true;
  }
  return false;
}

// --- A line against a term with ready operations replaced -------------------------------------
//
// A canonical tree is a sign (a "Neg" at its top, or none) over a core. The walk pairs each
// node of the compiled term with the core it must become in the line and the sign it must
// carry. Only products and quotients leave a sign open: -(a*b) may come from (-a)*b or
// a*(-b). Their operands form a group whose signs must together give the group's sign; a
// number the line put in place of a ready operation inside such a group may carry either
// sign, so the group's signs are settled after the walk.

namespace {

struct TWalkItem {
  int32_t Term = 0;       // node of the compiled term
  int32_t Line = 0;       // core node of the line, never a "Neg"
  int32_t Group = -1;     // the product group it belongs to, -1 when its sign is known
  bool Negative = false;  // the sign it must carry, when known
};

// A ready operation replaced by a number of this size: with a known sign, or one open in
// its group.
struct TOpenPlace {
  size_t Ready = 0;
  int64_t Size = 0;
  int32_t Group = -1;
  bool Negative = false;
};

class TPlacementWalk {
 public:
  TPlacementWalk(const TTree& term, const std::vector<TComputedOperation>& ready, const TTree& line)
      : Term(term), Ready(ready), Line(line) {}

  // Pairs the whole term with the whole line; false when they cannot match.
  bool Run() {
    if (Term.Root < 0 || Line.Root < 0) return false;
    Push(Term.Root, Line.Root, -1, false, true);
    while (!Stack.empty()) {
      const TWalkItem item = Stack.back();
      Stack.pop_back();
      if (!Visit(item)) return false;
    }
    std::sort(Places.begin(), Places.end(),
              [](const TOpenPlace& a, const TOpenPlace& b) { return a.Ready < b.Ready; });
    return true;
  }

  std::vector<TOpenPlace> Places;
  std::vector<uint8_t> GroupSign;  // the sign each group still needs from its open places

  int64_t RightValue(const TOpenPlace& place) const { return Ready[place.Ready].Evaluation.Value; }

 private:
  const TTree& Term;
  const std::vector<TComputedOperation>& Ready;
  const TTree& Line;
  std::vector<TWalkItem> Stack;

  // Pairs term node t with line node l, a whole canonical tree when split (its sign is
  // taken off first) or a core.
  void Push(int32_t t, int32_t l, int32_t group, bool negative, bool split = false) {
    if (split && Line[l].Kind == TNodeKind::Neg) {
      negative = !negative;
      l = Line[l].Left;
    }
    Stack.push_back({t, l, group, negative});
  }

  // The node's own sign is fixed: it must be the one asked for, or it joins its group's.
  bool Sign(const TWalkItem& item, bool negative) {
    if (item.Group < 0) return negative == item.Negative;
    GroupSign[static_cast<size_t>(item.Group)] ^= negative ? 1 : 0;
    return true;
  }

  static int64_t Size(int64_t v) { return v < 0 ? -v : v; }

  // A line number in place of a ready operation. A negated number «-(5)» counts as replaced
  // too where the line writes its value: the same canonical form either way.
  bool Placed(const TWalkItem& item) {
    const TNode& t = Term[item.Term];
    const TNode& l = Line[item.Line];
    if (t.Ready < 0 || l.Kind != TNodeKind::Number) return false;
    const auto ready = static_cast<size_t>(t.Ready);
    if (l.Value == 0) {
      Places.push_back({ready, 0, -1, false});
      return true;
    }
    Places.push_back({ready, l.Value, item.Group, item.Negative});
    return true;
  }

  // One case per kind of node: a switch that reads best whole, though it is longer than
  // the functions around it.
  bool Visit(const TWalkItem& item) {
    const TNode& t = Term[item.Term];
    const TNode& l = Line[item.Line];
    if (l.Kind == TNodeKind::Neg) return false;
    if (Placed(item)) return l.Value != 0 || Sign(item, false);
    switch (t.Kind) {
      case TNodeKind::Number:
        return l.Kind == TNodeKind::Number && l.Value == Size(t.Value) && Sign(item, t.Value < 0);
      case TNodeKind::Var1:
      case TNodeKind::Var2:
        return l.Kind == t.Kind && Sign(item, false);
      case TNodeKind::Add:
      case TNodeKind::Sub:
        if ((l.Kind != TNodeKind::Add && l.Kind != TNodeKind::Sub) || !Sign(item, false)) {
          return false;
        }
        Push(t.Left, l.Left, -1, false, true);
        Push(t.Right, l.Right, -1, l.Kind != t.Kind);
        return true;
      case TNodeKind::Abs:
        if (l.Kind != TNodeKind::Abs || !Sign(item, false)) return false;
        Push(t.Left, l.Left, -1, false, true);
        return true;
      case TNodeKind::Neg:
        // The negation of a zero is zero, with no sign.
        if (l.Kind == TNodeKind::Number && l.Value == 0) {
          if (!Sign(item, false)) return false;
          Push(t.Left, item.Line, -1, false);
        } else if (item.Group < 0) {
          Push(t.Left, item.Line, -1, !item.Negative);
        } else {
          GroupSign[static_cast<size_t>(item.Group)] ^= 1;
          Push(t.Left, item.Line, item.Group, false);
        }
        return true;
      case TNodeKind::Mul:
      case TNodeKind::Div: {
        if (l.Kind != t.Kind) return false;
        int32_t group = item.Group;
        if (group < 0) {
          group = static_cast<int32_t>(GroupSign.size());
          GroupSign.push_back(item.Negative ? 1 : 0);
        }
        Push(t.Left, l.Left, group, false);
        Push(t.Right, l.Right, group, false);
        return true;
      }
    }
    return false;
  }
};

// Whether every open place takes its right value: sizes and known signs, and the signs
// each group needs.
bool AllRight(const TPlacementWalk& walk, std::optional<size_t> free) {
  std::vector<uint8_t> need = walk.GroupSign;
  for (const TOpenPlace& p : walk.Places) {
    if (p.Ready == free) {
      // Any number, of either sign: its group's signs always add up.
      if (p.Group >= 0) need[static_cast<size_t>(p.Group)] = 0;
      continue;
    }
    const int64_t right = walk.RightValue(p);
    if (p.Size != (right < 0 ? -right : right)) return false;
    if (p.Size == 0) continue;
    if (p.Group < 0 && p.Negative != (right < 0)) return false;
    if (p.Group >= 0) need[static_cast<size_t>(p.Group)] ^= right < 0 ? 1 : 0;
  }
  for (const TOpenPlace& p : walk.Places) {
    if (p.Ready == free && p.Group >= 0) need[static_cast<size_t>(p.Group)] = 0;
  }
  return std::all_of(need.begin(), need.end(), [](uint8_t n) { return n == 0; });
}

// Signs for the open places that fit: a place whose size is right takes its right value's
// sign; a group whose signs do not add up turns its last place of a wrong size around (or
// its last place at all). False when a group has no place to turn.
bool SettleSigns(const TPlacementWalk& walk, std::vector<bool>& negative) {
  std::vector<uint8_t> need = walk.GroupSign;
  std::vector<int64_t> turn(need.size(), -1);
  std::vector<bool> turnRight(need.size(), true);
  negative.assign(walk.Places.size(), false);
  for (size_t i = 0; i < walk.Places.size(); ++i) {
    const TOpenPlace& p = walk.Places[i];
    const int64_t right = walk.RightValue(p);
    const bool rightSize = p.Size == (right < 0 ? -right : right);
    if (p.Size == 0) continue;
    if (p.Group < 0) {
      negative[i] = p.Negative;
      continue;
    }
    const auto g = static_cast<size_t>(p.Group);
    negative[i] = rightSize && right < 0;
    need[g] ^= negative[i] ? 1 : 0;
    if (turn[g] < 0 || !rightSize || turnRight[g]) {
      turn[g] = static_cast<int64_t>(i);
      turnRight[g] = rightSize;
    }
  }
  for (size_t g = 0; g < need.size(); ++g) {
    if (need[g] == 0) continue;
    if (turn[g] < 0) return false;
    const auto i = static_cast<size_t>(turn[g]);
    negative[i] = !negative[i];
  }
  return true;
}

}  // namespace

void MatchPlacement(const TTree& term, const std::vector<TComputedOperation>& ready,
                    const TTree& line, TPlacementMatch& match, std::optional<size_t> free) {
  match.Result = TPlacement::None;
  match.Placed.clear();
  TPlacementWalk walk(term, ready, line);
  if (!walk.Run()) return;
  if (free) {
    const bool placed = std::any_of(walk.Places.begin(), walk.Places.end(),
                                    [&](const TOpenPlace& p) { return p.Ready == *free; });
    if (placed && AllRight(walk, free)) match.Result = TPlacement::Right;
    return;
  }
  if (AllRight(walk, free)) {
    match.Result = TPlacement::Right;
    for (const TOpenPlace& p : walk.Places)
      match.Placed.push_back({p.Ready, walk.RightValue(p)});
    return;
  }
  std::vector<bool> negative;
  if (!SettleSigns(walk, negative)) return;
  match.Result = TPlacement::Wrong;
  for (size_t i = 0; i < walk.Places.size(); ++i) {
    const TOpenPlace& p = walk.Places[i];
    match.Placed.push_back({p.Ready, negative[i] ? -p.Size : p.Size});
  }
}

void CompileWhole(std::string_view term, std::string_view var1, std::string_view var2,
                  TCompileResult& result) {
  // A constant takes five bytes of code and at least one character.
  const size_t need = 5 * term.size() + 16;
  if (result.CodeBuffer.size() < need) result.CodeBuffer.resize(need);
  result.Listing.Clear();
  result.Listing.Entries.reserve(2 * term.size() + 1);
  Compile(term, var1, var2, result,
          static_cast<int32_t>(std::min<size_t>(need, std::numeric_limits<int32_t>::max())));
}

void ViewStep(const std::string& text, std::string_view var1, std::string_view var2,
              bool textCompiled, TCompileResult& compiled, TStepView& view) {
  view.Ready.clear();
  view.FaultAt.reset();
  view.FaultMessage.clear();
  view.Written.clear();
  const std::string bracketed = BracketFirstNegative(text);
  view.Working = StripNumberBrackets(bracketed);
  if (!textCompiled || view.Working != text) CompileWhole(view.Working, var1, var2, compiled);
  const TSimplification click = Simplify(compiled, view.Working, bracketed, &view.Ready);
  if (!click.Fault.empty()) {
    view.FaultAt = view.Ready.size() - 1;
    view.FaultMessage = click.Fault;
    return;
  }
  view.Written = click.Term;
}

int32_t CountOperations(const TListing& listing) {
  int32_t count = 0;
  for (const TListingEntry& e : listing.Entries) {
    if (e.IsConst) continue;
    if (e.Op == opAdd || e.Op == opSub || e.Op == opMul || e.Op == opDiv || e.Op == opAbs) {
      ++count;
    }
  }
  return count;
}

void CanonicalWithOrigins(const TListing& listing, const std::vector<TComputedOperation>* replaced,
                          TTree& tree, std::vector<int32_t>& origin) {
  std::vector<int32_t>& stack = TreeStack();
  stack.clear();
  tree.Nodes.clear();
  tree.Root = -1;
  origin.clear();
  tree.Nodes.reserve(static_cast<size_t>(listing.Count()));
  origin.reserve(static_cast<size_t>(listing.Count()));
  int32_t compiled = 0;  // the compiled node this entry makes
  size_t next = 0;
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& e = listing[i];
    if (!e.IsConst && e.Op == opPush) continue;
    if (!e.IsConst && e.Op == opStop) break;
    const size_t before = tree.Nodes.size();
    int32_t node = -1;
    const bool computed = replaced && next < replaced->size() && (*replaced)[next].At == i;
    TNodeKind kind = TNodeKind::Number;
    if (!e.IsConst) kind = KindOf(e.Op);
    const size_t operands = e.IsConst || IsLeaf(kind) ? 0 : IsUnary(kind) ? 1 : 2;
    if (stack.size() < operands) return;
    const int32_t right = operands == 2 ? stack.back() : -1;
    if (operands == 2) stack.pop_back();
    const int32_t left = operands >= 1 ? stack.back() : -1;
    if (operands >= 1) stack.pop_back();
    if (computed) {
      node = MakeCanonical(tree, TNodeKind::Number, -1, -1, (*replaced)[next++].Evaluation.Value);
    } else if (e.IsConst) {
      node = MakeCanonical(tree, TNodeKind::Number, -1, -1, e.Value);
    } else {
      node = MakeCanonical(tree, kind, left, right, 0);
    }
    origin.resize(tree.Nodes.size(), compiled);
    // A node made before stands for this outer one too: -(-5) ends in the node of 5.
    if (static_cast<size_t>(node) < before) origin[static_cast<size_t>(node)] = compiled;
    ++compiled;
    stack.push_back(node);
  }
  tree.Root = stack.size() == 1 ? stack.back() : -1;
}

namespace {

// Widens span over brackets that enclose exactly it.
TSpan Bracketed(std::string_view text, TSpan span) {
  while (span.First > 1 && static_cast<size_t>(span.Last) < text.size() &&
         text[static_cast<size_t>(span.First) - 2] == '(' &&
         text[static_cast<size_t>(span.Last)] == ')') {
    --span.First;
    ++span.Last;
  }
  return span;
}

}  // namespace

void NodeSpans(const TListing& listing, std::string_view text, std::vector<TSpan>& spans) {
  std::vector<int32_t>& stack = TreeStack();
  stack.clear();
  spans.clear();
  for (int32_t i = 0; i < listing.Count(); ++i) {
    const TListingEntry& e = listing[i];
    if (!e.IsConst && e.Op == opPush) continue;
    if (!e.IsConst && e.Op == opStop) break;
    const TNodeKind kind = e.IsConst ? TNodeKind::Number : KindOf(e.Op);
    const size_t operands = e.IsConst || IsLeaf(kind) ? 0 : IsUnary(kind) ? 1 : 2;
    if (stack.size() < operands) return;
    TSpan span = IsLeaf(kind) && kind != TNodeKind::Number ? e.NameSpan : e.UnitSpan;
    if (operands == 2) {
      const TSpan right = Bracketed(text, spans[static_cast<size_t>(stack.back())]);
      stack.pop_back();
      const TSpan left = Bracketed(text, spans[static_cast<size_t>(stack.back())]);
      stack.pop_back();
      span = {left.First, right.Last};
    } else if (operands == 1) {
      const TSpan operand = Bracketed(text, spans[static_cast<size_t>(stack.back())]);
      stack.pop_back();
      if (e.UnitFirst < 0) {
        span = operand;
        // The sign, or the ABS before the operand's brackets.
        const size_t sign = kind == TNodeKind::Neg ? 1 : 3;
        if (static_cast<size_t>(span.First) > sign) span.First -= static_cast<int32_t>(sign);
      }
    }
    stack.push_back(static_cast<int32_t>(spans.size()));
    spans.push_back(span);
  }
}

bool OneSignChanged(const TTree& ref, const TTree& line,
                    std::vector<std::pair<int32_t, int32_t>>& stack, int32_t& at, bool& second) {
  if (ref.Root < 0 || line.Root < 0) return false;
  int flips = 0;
  stack.clear();
  stack.emplace_back(ref.Root, line.Root);
  while (!stack.empty()) {
    auto [i, j] = stack.back();
    stack.pop_back();
    const bool a = IsNeg(ref, i);
    const bool b = IsNeg(line, j);
    if (a != b) {
      if (++flips > 1) return false;
      at = i;
      second = false;
    }
    if (a) i = ref[i].Left;
    if (b) j = line[j].Left;
    const TNode& x = ref[i];
    const TNode& y = line[j];
    const bool sums = (x.Kind == TNodeKind::Add || x.Kind == TNodeKind::Sub) &&
                      (y.Kind == TNodeKind::Add || y.Kind == TNodeKind::Sub);
    if (sums && x.Kind != y.Kind) {
      // a+b against a-b: the second operand's sign.
      if (++flips > 1) return false;
      at = i;
      second = x.Turned != y.Turned;
    } else if (x.Kind != y.Kind || x.Value != y.Value) {
      return false;
    }
    if (x.Left >= 0) stack.emplace_back(x.Left, y.Left);
    if (x.Right >= 0) stack.emplace_back(x.Right, y.Right);
  }
  return flips == 1;
}

std::string OperationText(const TStepView& view, size_t i) {
  const TSpan span = view.Ready[i].Op.Span;
  const std::string& text = view.Working;
  if (span.First < 1 || span.Last < span.First || static_cast<size_t>(span.Last) > text.size()) {
    return text;
  }
  return text.substr(static_cast<size_t>(span.First) - 1,
                     static_cast<size_t>(span.Last - span.First) + 1);
}

}  // namespace kalvora

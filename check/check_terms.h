// Terms as trees, for the check: the compiled tree of a listing (brackets leave no trace in
// it), its canonical form under the rewrites taught in school, and the match of a line
// against a term with some of its ready operations replaced by numbers. Everything is built
// and walked with explicit stacks: a line may nest its brackets a million deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <optional>
#include <string>
#include <string_view>

#include "engine/code.h"
#include "engine/compiler.h"
#include "step/calc_step.h"

namespace kalvora {

enum class TNodeKind : uint8_t { Number, Var1, Var2, Add, Sub, Mul, Div, Neg, Abs };

struct TNode {
  TNodeKind Kind = TNodeKind::Number;
  // In a canonical tree: a sum or difference of the other kind as written, its second
  // operand's sign taken in (a+(-b) as a-b).
  bool Turned = false;
  int32_t Left = -1;   // operand, or the only one
  int32_t Right = -1;  // second operand of a two-operand operation
  int32_t Ready = -1;  // in a compiled tree: the index of the ready operation it is
  int64_t Value = 0;   // Number
};

// A tree in one array; Root is -1 when the listing held no whole term.
struct TTree {
  std::vector<TNode> Nodes;
  int32_t Root = -1;
  const TNode& operator[](int32_t i) const { return Nodes[static_cast<size_t>(i)]; }
};

// The tree of listing as compiled; each ready operation of ready marks its node.
void CompiledTree(const TListing& listing, const std::vector<TComputedOperation>& ready,
                  TTree& tree);

// The canonical form of listing's term. A negative number is written as the negation of
// its size, so that a sign is always a node "Neg" at the top of a canonical tree, and the
// school rewrites read: -(-t) = t; a+(-b) = a-b and a-(-b) = a+b; (-a)*b = a*(-b) = -(a*b)
// and (-a)*(-b) = a*b, the same for "/". Nothing else counts as the same term.
void CanonicalTree(const TListing& listing, TTree& tree);

// Whether two canonical trees are the same.
bool SameTree(const TTree& a, const TTree& b, std::vector<std::pair<int32_t, int32_t>>& stack);

// Whether a canonical tree is a number, and which.
bool IsNumber(const TTree& tree, int64_t& value);

// A ready operation that a line put a number in place of.
struct TPlaced {
  size_t Ready = 0;
  int64_t Given = 0;
};

// How a line's canonical form matches a compiled term with ready operations replaced by
// numbers. Right: a choice of replacements by the right values fits (Placed says which);
// otherwise Placed is a fitting choice with a wrong number, the first wrong one first among
// its wrong ones. None: no choice fits.
enum class TPlacement : uint8_t { None, Right, Wrong };
struct TPlacementMatch {
  TPlacement Result = TPlacement::None;
  std::vector<TPlaced> Placed;
};
// free: a ready operation that may take any number (a pair the line computed too early,
// whatever its value); only a match with it replaced by a number is Right then.
void MatchPlacement(const TTree& term, const std::vector<TComputedOperation>& ready,
                    const TTree& line, TPlacementMatch& match,
                    std::optional<size_t> free = std::nullopt);

// The operations of a compiled term: its two-operand operators and ABS (a negation does
// not count).
int32_t CountOperations(const TListing& listing);

// The canonical form of listing's term, and for each of its nodes the compiled node (as
// CompiledTree numbers them) it was made for: the outermost one where several end in the
// same node («-(-5)» and «5»). With replaced, its ready operations stand as their values:
// the canonical form of what the click writes back, read off the term it computed.
void CanonicalWithOrigins(const TListing& listing, const std::vector<TComputedOperation>* replaced,
                          TTree& tree, std::vector<int32_t>& origin);

// Where each node of listing's compiled tree (as CompiledTree numbers them) stands in text,
// the text compiled, counted from 1: an operand in brackets with its brackets, a negation
// with its sign.
void NodeSpans(const TListing& listing, std::string_view text, std::vector<TSpan>& spans);

// Whether canonical tree line is canonical tree ref with the sign of exactly one sub-term
// changed: a negation added or taken away at one node, or a sum turned into a difference
// or back. at: ref's node whose sign changed, or that sum or difference; second: the sum's
// operator stands as written in both, so the sign that turned is its second operand's (one
// of the two took that sign in). Linear, with an explicit stack.
bool OneSignChanged(const TTree& ref, const TTree& line,
                    std::vector<std::pair<int32_t, int32_t>>& stack, int32_t& at, bool& second);

// Compiles term with a code area large enough for any term of its length, so that a long
// line is judged by its whole listing rather than refused for the window's 1024-byte area.
void CompileWhole(std::string_view term, std::string_view var1, std::string_view var2,
                  TCompileResult& result);

// What one click of the step does with a term: its working term C (the term it records,
// StripNumberBrackets(BracketFirstNegative(term))), the ready operations it computes on C
// up to the first fault, and the term W it writes back into the term field.
struct TStepView {
  std::string Working;
  std::vector<TComputedOperation> Ready;
  std::optional<size_t> FaultAt;  // the ready operation that faults
  std::string FaultMessage;
  std::string Written;
};
// Leaves C's compile in compiled; when compiled holds text's own compile already and C is
// text, it is not compiled again.
void ViewStep(const std::string& text, std::string_view var1, std::string_view var2,
              bool textCompiled, TCompileResult& compiled, TStepView& view);
// The text of ready operation i as C writes it.
std::string OperationText(const TStepView& view, size_t i);

}  // namespace kalvora

// The worked clicks of the step button, from a fresh window: each typed term with what every
// click leaves behind. Shared by the tests of the step, the window and kalvora-term.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "step/calc_step.h"

namespace kalvora::testing {

// Supplies the expected results for clicking through a set of terms: texts for the remarks, a
// formatter for compile errors, and a table built on the first call of WorkedTerms(). Each row
// holds one typed term and its successive clicks, which must be replayed in order on one window
// because a click continues from the term the last one left. The remark and fault texts are taken
// from the step's own constants, so a change of wording there carries over to the rows.
inline const std::string D1 = kUnevenDivision1;
inline const std::string D2 = kUnevenDivision2;
inline const std::string kDivZero = kDivisionByZero;
inline const std::string kOverflow = kIntegerOverflow;

// Positions count from 1 in the line as displayed, after brackets were added, not in the typed
// text. «1+-2+-3+» has 8 characters but is shown as «1+(-2)+-3+» with 10, so its missing operand
// is at 11. For «2*3)» the position is 4, the stray bracket itself.
inline std::string ErrorLine(int pos, const std::string& text) {
  return "Fehler im Term! Position: " + std::to_string(pos) + "  Art: " + text;
}

// The rows fill this by position, so the order of the fields is part of the table: a new field
// belongs at the end, with a default, or every row has to change.
struct TWorkedClick {
  // What this click displays: the term first, then remarks or an error. The term may differ from
  // the one left before: «(5)*4» is displayed as «5*4», and «2--3» as «2-(-3)».
  std::vector<std::string> Lines;
  std::string Term;
  // Holds the value of the whole term even while the term is only partly simplified: after the
  // first click «2*3+4*5» reads «6+20» but the value is already 26. It stays empty in rows where
  // no click got as far as a value.
  std::string Value;
  // False after a compile error and once the term is a single integer, in brackets or not.
  // Division by zero, overflow, a failed run and an empty term leave it true.
  bool Enabled;
  // One beep goes with a compile error, an empty term or a run that fails, as in «1/x». Faults
  // found while simplifying give a Message and no beep.
  int Beeps = 0;
  // Without a value no message was shown, which the comparison keeps apart from an empty message.
  std::optional<std::string> Message = std::nullopt;
};

struct TWorkedTerm {
  std::string Typed;
  // The test clicks exactly as often as there are entries. A row need not go on until the button
  // is off: «7/2+5/0» stops after one click.
  std::vector<TWorkedClick> Clicks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TWorkedTerm; otherwise a failing row is printed as raw bytes.
inline void PrintTo(const TWorkedTerm& row, std::ostream* os) {
  *os << "«" << row.Typed << "»";
}

inline const std::string kOperandExpected = "Konstante, Variable oder Funktion erwartet";

inline const std::vector<TWorkedTerm>& WorkedTerms() {
  // A click computes the operations whose operands are ready, so a chain needs several:
  // «2*3*12-1+(2-1)» goes to «6*12-1+(1)», «72-1+1», «71+1» and «72», and one more click finds the
  // single integer. In «5/(2-2)» the first click only turns the bracket into «(0)» and the run
  // fails; the second sees «5/0» ready and reports the division by zero. A ready part left of a
  // fault is still replaced: «2*3+5/0» becomes «6+5/0».
  static const std::vector<TWorkedTerm> terms = {
      TWorkedTerm{"2*3+4*5",
                  {{{"2*3+4*5"}, "6+20", "26", true},
                   {{"6+20"}, "26", "26", true},
                   {{"26"}, "26", "26", false}}},
      TWorkedTerm{"12/5", {{{"12/5", D1, D2}, "2", "2", true}, {{"2"}, "2", "2", false}}},
      TWorkedTerm{"6/3", {{{"6/3"}, "2", "2", true}, {{"2"}, "2", "2", false}}},
      TWorkedTerm{"(2+3)*4",
                  {{{"(2+3)*4"}, "(5)*4", "20", true},
                   {{"5*4"}, "20", "20", true},
                   {{"20"}, "20", "20", false}}},
      TWorkedTerm{"7-10", {{{"7-10"}, "(-3)", "-3", true}, {{"-3"}, "(-3)", "-3", false}}},
      TWorkedTerm{"2+", {{{"2+", ErrorLine(3, kOperandExpected)}, "2+", "", false, 1}}},
      TWorkedTerm{"3*(4-6)",
                  {{{"3*(4-6)"}, "3*(-2)", "-6", true},
                   {{"3*(-2)"}, "(-6)", "-6", true},
                   {{"-6"}, "(-6)", "-6", false}}},
      TWorkedTerm{
          "5/0",
          {{{"5/0"}, "5/0", "", true, 0, kDivZero}, {{"5/0"}, "5/0", "", true, 0, kDivZero}}},
      TWorkedTerm{"x+1", {{{"x+1"}, "x+1", "1", true}, {{"x+1"}, "x+1", "1", true}}},
      TWorkedTerm{"2*3+5/0",
                  {{{"2*3+5/0"}, "6+5/0", "", true, 0, kDivZero},
                   {{"6+5/0"}, "6+5/0", "", true, 0, kDivZero}}},
      TWorkedTerm{"7/2+5/0", {{{"7/2+5/0", D1, D2}, "3+5/0", "", true, 0, kDivZero}}},
      TWorkedTerm{"-7/2",
                  {{{"(-7)/2", D1, D2}, "(-3)", "-3", true}, {{"-3"}, "(-3)", "-3", false}}},
      TWorkedTerm{"2--3", {{{"2-(-3)"}, "5", "5", true}, {{"5"}, "5", "5", false}}},
      TWorkedTerm{"1-2-3",
                  {{{"1-2-3"}, "(-1)-3", "-4", true},
                   {{"(-1)-3"}, "(-4)", "-4", true},
                   {{"-4"}, "(-4)", "-4", false}}},
      TWorkedTerm{"((5))", {{{"(5)"}, "((5))", "", false}}},
      TWorkedTerm{"-3", {{{"-3"}, "(-3)", "", false}}},
      TWorkedTerm{"(5)", {{{"5"}, "(5)", "", false}}}, TWorkedTerm{"", {{{}, "", "", true, 1}}},
      TWorkedTerm{"2*-3+1",
                  {{{"2*(-3)+1"}, "(-6)+1", "-5", true},
                   {{"(-6)+1"}, "(-5)", "-5", true},
                   {{"-5"}, "(-5)", "-5", false}}},
      TWorkedTerm{"2*3*12-1+(2-1)",
                  {{{"2*3*12-1+(2-1)"}, "6*12-1+(1)", "72", true},
                   {{"6*12-1+1"}, "72-1+1", "72", true},
                   {{"72-1+1"}, "71+1", "72", true},
                   {{"71+1"}, "72", "72", true},
                   {{"72"}, "72", "72", false}}},
      TWorkedTerm{"7/2+",
                  {{{"7/2+", D1, D2, ErrorLine(5, kOperandExpected)}, "7/2+", "", false, 1}}},
      // The ready sum is computed, but after a compile error the term is only bracketed.
      TWorkedTerm{
          "1+-2+-3+",
          {{{"1+(-2)+-3+", ErrorLine(11, kOperandExpected)}, "1+(-2)+(-3)+", "", false, 1}}},
      TWorkedTerm{"2 + 3", {{{"2 + 3", ErrorLine(2, "Operator erwartet")}, "2 + 3", "", false, 1}}},
      TWorkedTerm{"2*3)", {{{"2*3)", ErrorLine(4, "Klammer-Fehler")}, "2*3)", "", false, 1}}},
      TWorkedTerm{"(5)(6)",
                  {{{"(5)(6)", ErrorLine(4, "Operator erwartet")}, "(5)(6)", "", false, 1}}},
      TWorkedTerm{"2(3)", {{{"2(3)", ErrorLine(2, "Operator erwartet")}, "2(3)", "", false, 1}}},
      TWorkedTerm{"1/x", {{{"1/x"}, "1/x", "", true, 1}}},
      TWorkedTerm{"5/(2-2)",
                  {{{"5/(2-2)"}, "5/(0)", "", true, 1}, {{"5/0"}, "5/(0)", "", true, 0, kDivZero}}},
      TWorkedTerm{"99999*99999", {{{"99999*99999"}, "99999*99999", "", true, 0, kOverflow}}},
      TWorkedTerm{"2147483647+1", {{{"2147483647+1"}, "2147483647+1", "", true, 0, kOverflow}}},
      TWorkedTerm{"-2147483648-1",
                  {{{"(-2147483648)-1"}, "(-2147483648)-1", "", true, 0, kOverflow}}},
      TWorkedTerm{"-2147483648/-1",
                  {{{"-2147483648/(-1)"}, "-2147483648/(-1)", "", true, 0, kOverflow},
                   {{"(-2147483648)/(-1)"}, "(-2147483648)/(-1)", "", true, 0, kOverflow}}},
      TWorkedTerm{"ABS(-2147483648)",
                  {{{"ABS(-2147483648)"}, "ABS(-2147483648)", "", true, 0, kOverflow}}},
      TWorkedTerm{"-(-2147483648)",
                  {{{"(-(-2147483648))"}, "(-(-2147483648))", "", true, 0, kOverflow}}},
      TWorkedTerm{"2*-(-7)",
                  {{{"2*(-(-7))"}, "2*7", "14", true},
                   {{"2*7"}, "14", "14", true},
                   {{"14"}, "14", "14", false}}},
      TWorkedTerm{
          "ABS(-3)+1",
          {{{"ABS(-3)+1"}, "3+1", "4", true}, {{"3+1"}, "4", "4", true}, {{"4"}, "4", "4", false}}},
      TWorkedTerm{"-ABS(3)", {{{"(-ABS(3))"}, "(-3)", "-3", true}, {{"-3"}, "(-3)", "-3", false}}},
      TWorkedTerm{"((-1))", {{{"((-1))"}, "(-1)", "-1", true}, {{"-1"}, "(-1)", "-1", false}}},
      TWorkedTerm{"ABS(ABS(-1))",
                  {{{"ABS(ABS(-1))"}, "ABS(1)", "1", true},
                   {{"ABS(1)"}, "1", "1", true},
                   {{"1"}, "1", "1", false}}},
      TWorkedTerm{"0x10+1+x",
                  {{{"0x10+1+x"}, "17+x", "17", true},
                   {{"17+x"}, "17+x", "17", true},
                   {{"17+x"}, "17+x", "17", true}}},
      TWorkedTerm{"7/2+9/4",
                  {{{"7/2+9/4", D1, D2, D1, D2}, "3+2", "5", true},
                   {{"3+2"}, "5", "5", true},
                   {{"5"}, "5", "5", false}}},
      // Non-ASCII bytes are an error to the compiler and reach the display unchanged.
      TWorkedTerm{
          "2*3+\xC3\xA4",
          {{{"2*3+\xC3\xA4", ErrorLine(5, "Unbekannte Funktion")}, "2*3+\xC3\xA4", "", false, 1}}}};
  // The table is static, so the reference stays valid after the call and all callers share the
  // same rows.
  return terms;
}

}  // namespace kalvora::testing

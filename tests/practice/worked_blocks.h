// Worked blocks of the practice check: the lines of a block as a learner types them into
// the step display, with the verdict each line gets and the message that the check shows.
// Shared by the tests of the check itself, of `kalvora-term check` and of the window.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "practice/check.h"

namespace kalvora::testing {

// One typed line with the verdict the check must give it. It is an aggregate whose members after
// Text have defaults, so the helpers below can stop their braces early: Task gives only text and
// kind, Wrong adds reason and message, ValueWrong fills the lot. They initialise by position, so a
// new member in the middle would shift the values after it, and swapping the two numbers at the
// end would still compile.
struct TWorkedLine {
  std::string Text;
  TLineKind Kind = TLineKind::Task;
  // Stays None for each kind but Wrong; the helpers for the other kinds never set it.
  TWrongReason Reason = TWrongReason::None;
  std::string Message = "";  // for a wrong line
  // For a value-wrong line: the operation named, its value and the learner's number.
  std::string Operation = "";
  // 0 is also a possible result of an operation, so Reason, not these two numbers, tells whether a
  // line is value-wrong.
  int32_t Expected = 0;
  int32_t Given = 0;
};

// The lines stand in typing order, because a verdict depends on the lines above it. A block holds
// at most one wrong line; lines below it are Unchecked, and Summary repeats the wrong line's
// message. Result stays empty when the block has a wrong line, stops before the end or has no
// task.
struct TWorkedBlock {
  std::vector<TWorkedLine> Lines;
  std::string Summary = "";  // the message box's text
  std::string Result = "";   // the result when the block is finished, else ""
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TWorkedBlock. Without it a failing parameterised test would show the block as raw bytes. It
// prints the typed lines only, which is enough to find the block in the table.
inline void PrintTo(const TWorkedBlock& block, std::ostream* os) {
  for (const TWorkedLine& line : block.Lines)
    *os << "«" << line.Text << "» ";
}

namespace worked {

inline TWorkedLine Task(std::string text) {
  return {std::move(text), TLineKind::Task};
}
// A line that carries out all the operations whose turn it is: after «2*3+4*5» both products are
// due, so «6+20» is a Step. Where nothing is left to calculate, a repeated line is one too, as the
// second «x+6» shows.
inline TWorkedLine Step(std::string text) {
  return {std::move(text), TLineKind::Step};
}
// A line that carries out only some of the operations that are due: «6+4*5» after «2*3+4*5» leaves
// one product over. It is right and counts as a step in the summary.
inline TWorkedLine Partial(std::string text) {
  return {std::move(text), TLineKind::Partial};
}
// A line of text that the check passes over: it is no step, is not counted, and the next step is
// compared with the term above it.
inline TWorkedLine Remark(std::string text) {
  return {std::move(text), TLineKind::Remark};
}
// A line below a wrong one. It gets no verdict even if it follows from the wrong line: «31» is the
// sum of «6+25», but stays unchecked.
inline TWorkedLine Unchecked(std::string text) {
  return {std::move(text), TLineKind::Unchecked};
}
// For the reasons that name no value. Operation stays empty and both numbers stay 0; the message
// is the full text shown, so it is given again as the block's Summary.
inline TWorkedLine Wrong(std::string text, TWrongReason reason, std::string message) {
  return {std::move(text), TLineKind::Wrong, reason, std::move(message)};
}
// A wrong line whose message follows from its parts, so text and numbers cannot drift apart:
// ("6+25", "4*5", 20, 25) gives "4*5 ergibt 20, nicht 25.".
inline TWorkedLine ValueWrong(std::string text, std::string operation, int32_t expected,
                              int32_t given) {
  // Built before the return, which moves operation away; afterwards its text could no longer be
  // relied on.
  std::string message =
      operation + " ergibt " + std::to_string(expected) + ", nicht " + std::to_string(given) + ".";
  return {std::move(text),
          TLineKind::Wrong,
          TWrongReason::Value,
          std::move(message),
          std::move(operation),
          expected,
          given};
}

// For a line that has the right value but came too early, where no single operation is named: «26»
// directly after «2*3+4*5» skips «6+20». It is a constant because the table needs it twice, as the
// line's message and as the Summary.
inline const std::string kOrderUnnamed =
    "Der Wert stimmt, aber hier wurde etwas gerechnet, das noch nicht an der Reihe war.";

}  // namespace worked

// Builds the table on the first call and hands out the same one from then on. As a function-local
// static it does not depend on the order in which source files initialise their globals, and the
// reference stays valid until the program ends.
inline const std::vector<TWorkedBlock>& WorkedBlocks() {
  using namespace worked;
  using R = TWrongReason;
  // Each entry is lines, Summary, Result; leaving out the third means no result. The step count
  // covers Step and Partial lines, not tasks or remarks: «6+4*5», «6+20», «26» make 3. Order
  // entries use terms whose value survives the early operation, such as «4+3*1» and «7*1», both 7,
  // so comparing values alone would miss them. Positions count from 1: «3 + » has four characters
  // and fails at 5, just past its end. 1409865409 is 99999*99999 = 9999800001 reduced to 32 bits,
  // so a check that let the product wrap would accept it.
  static const std::vector<TWorkedBlock> blocks = {
      // The examples of the practice check, after «2*3+4*5».
      {{Task("2*3+4*5"), Step("6+20"), Step("26")},
       "Alles richtig! Ergebnis: 26 (in 2 Schritten)",
       "26"},
      {{Task("2*3+4*5"), Partial("6+4*5"), Step("6+20"), Step("26")},
       "Alles richtig! Ergebnis: 26 (in 3 Schritten)",
       "26"},
      {{Task("2*3+4*5"), Partial("6+4*5")},
       "Bis hierher richtig. Im nächsten Schritt ist 1 Rechnung an der Reihe."},
      {{Task("2*3+4*5"), ValueWrong("6+25", "4*5", 20, 25), Unchecked("31")},
       "4*5 ergibt 20, nicht 25."},
      {{Task("2*3+4*5"), Wrong("26", R::Order, kOrderUnnamed)}, kOrderUnnamed},
      {{Task("2*3+4*5"), Step("6+20"), ValueWrong("27", "6+20", 26, 27)},
       "6+20 ergibt 26, nicht 27."},
      {{Task("2*3+4*5"),
        Wrong("2*3+4*5", R::Unchanged,
              "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der "
              "Reihe ist.")},
       "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der Reihe "
       "ist."},
      {{Task("2+3*4"),
        Wrong("5*4", R::Changed, "Der Wert des Terms hat sich verändert: vorher 14, jetzt 20.")},
       "Der Wert des Terms hat sich verändert: vorher 14, jetzt 20."},
      {{Task("2+3+4"),
        Wrong("2+7", R::Order, "3+4 ist noch nicht an der Reihe: von links nach rechts.")},
       "3+4 ist noch nicht an der Reihe: von links nach rechts."},
      {{Task("2*-3+1"), Step("-6+1"), Step("-5")},
       "Alles richtig! Ergebnis: -5 (in 2 Schritten)",
       "-5"},
      {{Task("5/(3-3)+1"), Step("5/0+1"),
        Wrong("5", R::Fault,
              "Die Aufgabe lässt sich nicht fertig rechnen: 5/0 ergibt „Division durch Null“.")},
       "Die Aufgabe lässt sich nicht fertig rechnen: 5/0 ergibt „Division durch Null“."},
      {{Task("5/(3-3)+1"), Step("5/0+1")},
       "Bis hierher richtig. Die Aufgabe lässt sich nicht fertig rechnen: 5/0 ergibt „Division "
       "durch Null“."},
      // The same term in another form is the same step: «(6)+20», «(-6)+1».
      {{Task("2*3+4*5"), Step("(6)+20"), Step("(26)")},
       "Alles richtig! Ergebnis: 26 (in 2 Schritten)",
       "26"},
      {{Task("2*-3+1"), Step("(-6)+1"), Step("(-5)")},
       "Alles richtig! Ergebnis: -5 (in 2 Schritten)",
       "-5"},
      // Brackets are not the same term: «2+(3+4)» is not «2+3+4».
      {{Task("2+(3+4)"), Step("2+7"), Step("9")},
       "Alles richtig! Ergebnis: 9 (in 2 Schritten)",
       "9"},
      // Blanks next to operators and brackets do not count; between digits they do.
      {{Task(" 2 * 3 + 4 * 5 "), Step("6 + 20"), Step(" 26")},
       "Alles richtig! Ergebnis: 26 (in 2 Schritten)",
       "26"},
      {{Task("1+2"), Wrong("3  +  4 5", R::NotATerm,
                           "Das ist kein gültiger Term: Position 8, Operator erwartet.")},
       "Das ist kein gültiger Term: Position 8, Operator erwartet."},
      {{Task("1+2"),
        Wrong("3 + ", R::NotATerm,
              "Das ist kein gültiger Term: Position 5, Konstante, Variable oder Funktion "
              "erwartet.")},
       "Das ist kein gültiger Term: Position 5, Konstante, Variable oder Funktion erwartet."},
      {{Wrong("2+ä", R::NotATerm, "Das ist kein gültiger Term: Position 3, Unbekannte Funktion."),
        Unchecked("2")},
       "Das ist kein gültiger Term: Position 3, Unbekannte Funktion."},
      // The lines an uneven division adds are remarks.
      {{Task("12/5"), Remark("Division geht nicht auf!"), Remark("Rest wird weggelassen!"),
        Step("2")},
       "Alles richtig! Ergebnis: 2 (in 1 Schritt)",
       "2"},
      {{Task("7/2+9/4"), Remark("Division geht nicht auf!"), Step("3+2"),
        Remark(" Rest wird weggelassen! "), Step("5")},
       "Alles richtig! Ergebnis: 5 (in 2 Schritten)",
       "5"},
      // The task is done.
      {{Task("26"), Wrong("26", R::AfterEnd, "Die Aufgabe ist schon fertig gerechnet.")},
       "Die Aufgabe ist schon fertig gerechnet."},
      {{Task("3+4"), Step("7"), Wrong("7", R::AfterEnd, "Die Aufgabe ist schon fertig gerechnet."),
        Unchecked("7")},
       "Die Aufgabe ist schon fertig gerechnet."},
      {{Task("(5)")}, "Alles richtig! Ergebnis: 5 (in 0 Schritten)", "5"},
      // What the step takes for a single integer is one, also where the compiler refuses it.
      {{Task("+20")}, "Alles richtig! Ergebnis: 20 (in 0 Schritten)", "20"},
      {{Task("6+20"),
        Wrong("+26", R::NotATerm, "Das ist kein gültiger Term: Position 1, Unbekannte Funktion.")},
       "Das ist kein gültiger Term: Position 1, Unbekannte Funktion."},
      // Overflow is a fault like a division by zero.
      {{Task("99999*99999"),
        Wrong("1409865409", R::Fault,
              "Die Aufgabe lässt sich nicht fertig rechnen: 99999*99999 ergibt "
              "„Integerüberlauf“.")},
       "Die Aufgabe lässt sich nicht fertig rechnen: 99999*99999 ergibt „Integerüberlauf“."},
      // The rule an early operation broke, where the line shows it.
      {{Task("4+3*1"),
        Wrong("7*1", R::Order, "4+3 ist noch nicht an der Reihe: Punkt vor Strich.")},
       "4+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("0+1*5"),
        Wrong("1*5", R::Order, "0+1 ist noch nicht an der Reihe: Punkt vor Strich.")},
       "0+1 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("1*3+4"),
        Wrong("1*7", R::Order, "3+4 ist noch nicht an der Reihe: Punkt vor Strich.")},
       "3+4 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("2*(3*4)"),
        Wrong("6*4", R::Order, "2*3 ist noch nicht an der Reihe: Klammern zuerst.")},
       "2*3 ist noch nicht an der Reihe: Klammern zuerst."},
      {{Task("(1+2)*3*4"),
        Wrong("(1+2)*12", R::Order, "3*4 ist noch nicht an der Reihe: von links nach rechts.")},
       "3*4 ist noch nicht an der Reihe: von links nach rechts."},
      {{Task("1+2+3+4"),
        Wrong("1+2+7", R::Order, "3+4 ist noch nicht an der Reihe: von links nach rechts.")},
       "3+4 ist noch nicht an der Reihe: von links nach rechts."},
      // A value is named as the previous line writes it.
      {{Task("(4)*5+1"), ValueWrong("21+1", "(4)*5", 20, 21)}, "(4)*5 ergibt 20, nicht 21."},
      {{Task("1+2+3*4"), Partial("3+3*4"), Step("3+12"), Step("15")},
       "Alles richtig! Ergebnis: 15 (in 3 Schritten)",
       "15"},
      {{Task("2*3*12-1+(2-1)"), Step("6*12-1+1"), Step("72-1+1"), Step("71+1"), Step("72")},
       "Alles richtig! Ergebnis: 72 (in 4 Schritten)",
       "72"},
      {{Task("ABS(-3)+1"), Step("3+1"), Step("4")},
       "Alles richtig! Ergebnis: 4 (in 2 Schritten)",
       "4"},
      {{Task("2*-(-7)"), Step("2*7"), Step("14")},
       "Alles richtig! Ergebnis: 14 (in 2 Schritten)",
       "14"},
      {{Task("((-1))"), Step("-1")}, "Alles richtig! Ergebnis: -1 (in 1 Schritt)", "-1"},
      {{Task("ABS(-3)+1"), ValueWrong("4+1", "ABS(-3)", 3, 4)}, "ABS(-3) ergibt 3, nicht 4."},
      {{Task("-ABS(3)"), Step("-3")}, "Alles richtig! Ergebnis: -3 (in 1 Schritt)", "-3"},
      // Terms with variables.
      {{Task("x+2*3"), Step("x+6"), Step("x+6")},
       "Bis hierher richtig. Der Term lässt sich nicht weiter ausrechnen."},
      {{Task("x*2+3"),
        Wrong("x*5", R::Changed,
              "Der Wert des Terms hat sich verändert: vorher 3, jetzt 0 (für x = 0, y = 0).")},
       "Der Wert des Terms hat sich verändert: vorher 3, jetzt 0 (für x = 0, y = 0)."},
      {{Task("2*3"), Wrong("1/0", R::Changed, "Der Wert des Terms hat sich verändert.")},
       "Der Wert des Terms hat sich verändert."},
      // Nothing to check.
      {{Remark("Division geht nicht auf!")},
       "Hier gibt es nichts zu prüfen. Schreibe eine Aufgabe in eine Zeile (oder hole dir eine "
       "mit „Aufgabe“) und darunter deine Rechenschritte, eine Zeile pro Schritt. Setze dann die "
       "Schreibmarke in diese Zeilen und klicke auf „Prüfen“."},
  };
  return blocks;
}

}  // namespace kalvora::testing

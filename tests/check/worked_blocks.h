// Worked blocks of the practice check: the lines of a block as a learner types them into
// the step display, with the verdict each line gets and the message that the check shows.
// Shared by the tests of the check itself, of `kalvora-term check` and of the window.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "check/check.h"

namespace kalvora::testing {

struct TWorkedLine {
  std::string Text;
  TLineKind Kind = TLineKind::Task;
  TWrongReason Reason = TWrongReason::None;
  std::string Message = "";  // for a wrong line
  // For a value-wrong line: the operation named, its value and the learner's number.
  std::string Operation = "";
  int32_t Expected = 0;
  int32_t Given = 0;
  // For an order-wrong line that names the pair: the rule it broke (Operation is the pair).
  std::string Rule = "";
};

struct TWorkedBlock {
  std::vector<TWorkedLine> Lines;
  std::string Summary = "";  // the message box's text
  std::string Result = "";   // the result when the block is finished, else ""
};

inline void PrintTo(const TWorkedBlock& block, std::ostream* os) {
  for (const TWorkedLine& line : block.Lines)
    *os << "«" << line.Text << "» ";
}

namespace worked {

inline TWorkedLine Task(std::string text) {
  return {std::move(text), TLineKind::Task};
}
inline TWorkedLine Step(std::string text) {
  return {std::move(text), TLineKind::Step};
}
inline TWorkedLine Partial(std::string text) {
  return {std::move(text), TLineKind::Partial};
}
inline TWorkedLine Rewrite(std::string text) {
  return {std::move(text), TLineKind::Rewrite};
}
inline TWorkedLine Ahead(std::string text) {
  return {std::move(text), TLineKind::Ahead};
}
inline TWorkedLine Remark(std::string text) {
  return {std::move(text), TLineKind::Remark};
}
inline TWorkedLine Unchecked(std::string text) {
  return {std::move(text), TLineKind::Unchecked};
}
inline TWorkedLine Wrong(std::string text, TWrongReason reason, std::string message) {
  return {std::move(text), TLineKind::Wrong, reason, std::move(message)};
}
inline TWorkedLine ValueWrong(std::string text, std::string operation, int32_t expected,
                              int32_t given) {
  std::string message =
      operation + " ergibt nicht " + std::to_string(given) + ". Rechne noch einmal nach.";
  return {std::move(text),
          TLineKind::Wrong,
          TWrongReason::Value,
          std::move(message),
          std::move(operation),
          expected,
          given};
}

// An operation done before its turn, named with the rule it broke.
inline TWorkedLine EarlyPair(std::string text, std::string operation, std::string rule) {
  std::string message = operation + " ist noch nicht an der Reihe: " + rule + ".";
  return {std::move(text),
          TLineKind::Wrong,
          TWrongReason::Order,
          std::move(message),
          std::move(operation),
          0,
          0,
          std::move(rule)};
}

// A sign turned around, named at the operation of the line above without any value.
inline TWorkedLine SignWrong(std::string text, std::string operation) {
  std::string message = "Achte auf das Vorzeichen bei " + operation + ".";
  return {std::move(text),
          TLineKind::Wrong,
          TWrongReason::Sign,
          std::move(message),
          std::move(operation),
          0,
          0};
}

inline const std::string kWriteSteps = ". Schreib beim nächsten Mal auch die Zwischenschritte auf.";
inline const std::string kChanged =
    "In dieser Zeile hat sich der Wert des Terms verändert. Vergleiche sie mit der Zeile "
    "darüber.";
inline const std::string kLeftToRight = "von links nach rechts";
inline const std::string kPointFirst = "Punkt vor Strich";
inline std::string NothingToCompute(const std::string& number) {
  return "Hier ist nichts zu rechnen: " + number + " ist schon ein Ergebnis.";
}

}  // namespace worked

inline const std::vector<TWorkedBlock>& WorkedBlocks() {
  using namespace worked;
  using R = TWrongReason;
  static const std::vector<TWorkedBlock> blocks = {
      // The examples of the practice check, after «2*3+4*5».
      {{Task("2*3+4*5"), Step("6+20"), Step("26")},
       "Alles richtig! Ergebnis: 26 (in 2 Schritten)",
       "26"},
      {{Task("2*3+4*5"), Partial("6+4*5"), Step("6+20"), Step("26")},
       "Alles richtig! Ergebnis: 26 (in 3 Schritten)",
       "26"},
      {{Task("2*3+4*5"), Partial("6+4*5")},
       "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe."},
      // A wrong value is named without the right one.
      {{Task("2*3+4*5"), ValueWrong("6+25", "4*5", 20, 25), Unchecked("31")},
       "4*5 ergibt nicht 25. Rechne noch einmal nach."},
      // The answer only, or more than one step at once: right, and asked once for the steps.
      {{Task("2*3+4*5"), Ahead("26")},
       "Alles richtig! Ergebnis: 26 (in einem Schritt)" + kWriteSteps,
       "26"},
      {{Task("2*3+4*5"), Step("6+20"), ValueWrong("27", "6+20", 26, 27)},
       "6+20 ergibt nicht 27. Rechne noch einmal nach."},
      {{Task("2*3+4*5"),
        Wrong("2*3+4*5", R::Unchanged,
              "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der "
              "Reihe ist.")},
       "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der Reihe "
       "ist."},
      // An operation done too early is named with the rule it broke, right number or not.
      {{Task("2+3*4"), EarlyPair("5*4", "2+3", kPointFirst)},
       "2+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      // Regrouped sums keep their value: a step, as a teacher accepts it.
      {{Task("2+3+4"), Step("2+7")},
       "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe."},
      {{Task("6+7*9+10"), EarlyPair("13*9+10", "6+7", kPointFirst)},
       "6+7 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("10-3-2"), EarlyPair("10-1", "3-2", kLeftToRight)},
       "3-2 ist noch nicht an der Reihe: von links nach rechts."},
      {{Task("10-3+2"), EarlyPair("10-5", "3+2", kLeftToRight)},
       "3+2 ist noch nicht an der Reihe: von links nach rechts."},
      {{Task("1+2+3*4"), EarlyPair("1+5*4", "2+3", kPointFirst)},
       "2+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("10-4-2"), EarlyPair("10-2", "4-2", kLeftToRight)},
       "4-2 ist noch nicht an der Reihe: von links nach rechts."},
      {{Task("10-3-2"), EarlyPair("10-(-7)", "3-2", kLeftToRight)},
       "3-2 ist noch nicht an der Reihe: von links nach rechts."},
      // Without a pair to name: the value changed (no numbers given away), or it stayed.
      {{Task("10-3-2"), Wrong("0", R::Changed, kChanged)}, kChanged},
      {{Task("10-3-2"), Ahead("5")},
       "Alles richtig! Ergebnis: 5 (in einem Schritt)" + kWriteSteps,
       "5"},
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
      // The rewrites taught in school are right lines that compute nothing.
      {{Task("7+(-3)"), Rewrite("7-3"), Step("4")},
       "Alles richtig! Ergebnis: 4 (in einem Schritt)",
       "4"},
      {{Task("5-(-3)"), Rewrite("5+3"), Step("8")},
       "Alles richtig! Ergebnis: 8 (in einem Schritt)",
       "8"},
      {{Task("(7)*2"), Rewrite("7*2"), Step("14")},
       "Alles richtig! Ergebnis: 14 (in einem Schritt)",
       "14"},
      {{Task("-(3*2)"), Rewrite("-3*2"), Step("-6")},
       "Alles richtig! Ergebnis: -6 (in einem Schritt)",
       "-6"},
      {{Task("7+(-3)+2*5"), Partial("7-3+10"), Step("4+10"), Step("14")},
       "Alles richtig! Ergebnis: 14 (in 3 Schritten)",
       "14"},
      {{Task("50+12"), Step("62"), Rewrite("62")},
       "Alles richtig! Ergebnis: 62 (in einem Schritt)",
       "62"},
      // School signs: «·», «×» and «:».
      {{Task("12:3+1"), Step("4+1"), Step("5")},
       "Alles richtig! Ergebnis: 5 (in 2 Schritten)",
       "5"},
      {{Task("2·3×2"), Step("6 · 2"), Step("12")},
       "Alles richtig! Ergebnis: 12 (in 2 Schritten)",
       "12"},
      // Blanks next to operators and brackets do not count; between digits they do.
      {{Task(" 2 * 3 + 4 * 5 "), Step("6 + 20"), Step(" 26")},
       "Alles richtig! Ergebnis: 26 (in 2 Schritten)",
       "26"},
      // A line that is no term, told in words, at its place as typed.
      {{Task("1+2"), Wrong("3  +  4 5", R::NotATerm,
                           "In dieser Zeile fehlt an Stelle 8 ein Rechenzeichen (+ - * /).")},
       "In dieser Zeile fehlt an Stelle 8 ein Rechenzeichen (+ - * /)."},
      {{Task("1+2"), Wrong("3 + ", R::NotATerm, "In dieser Zeile fehlt an Stelle 5 eine Zahl.")},
       "In dieser Zeile fehlt an Stelle 5 eine Zahl."},
      {{Task("(1+2)*3"),
        Wrong("(3*3", R::NotATerm, "In dieser Zeile fehlt an Stelle 5 eine schließende Klammer.")},
       "In dieser Zeile fehlt an Stelle 5 eine schließende Klammer."},
      {{Task("(1+2)*3"),
        Wrong("3)*3", R::NotATerm, "In dieser Zeile ist an Stelle 2 eine Klammer „)“ zu viel.")},
       "In dieser Zeile ist an Stelle 2 eine Klammer „)“ zu viel."},
      {{Wrong("2+ä", R::NotATerm,
              "In dieser Zeile steht an Stelle 3 ein Zeichen, das hier nicht stehen kann."),
        Unchecked("2")},
       "In dieser Zeile steht an Stelle 3 ein Zeichen, das hier nicht stehen kann."},
      {{Task("2·3+1"),
        Wrong("6 · ·1", R::NotATerm,
              "In dieser Zeile steht an Stelle 5 ein Zeichen, das hier nicht stehen kann.")},
       "In dieser Zeile steht an Stelle 5 ein Zeichen, das hier nicht stehen kann."},
      // The lines an uneven division adds are remarks.
      {{Task("12/5"), Remark("Division geht nicht auf!"), Remark("Rest wird weggelassen!"),
        Step("2")},
       "Alles richtig! Ergebnis: 2 (in einem Schritt)",
       "2"},
      {{Task("7/2+9/4"), Remark("Division geht nicht auf!"), Step("3+2"),
        Remark(" Rest wird weggelassen! "), Step("5")},
       "Alles richtig! Ergebnis: 5 (in 2 Schritten)",
       "5"},
      // The task is done: nothing to practise. The number may be written again.
      {{Task("26")}, NothingToCompute("26")},
      {{Task("26"), Rewrite("26")}, NothingToCompute("26")},
      {{Task("(5)")}, NothingToCompute("5")},
      {{Task("-(-3)")}, NothingToCompute("3")},
      {{Task("((-1))"), Rewrite("-1")}, NothingToCompute("-1")},
      {{Task("3+4"), Step("7"), Rewrite("(7)"), Rewrite("7"),
        Wrong("7+0", R::AfterEnd, "Die Aufgabe ist schon fertig gerechnet."), Unchecked("7")},
       "Die Aufgabe ist schon fertig gerechnet."},
      {{Task("3+4"), Step("7"),
        Wrong("0x7", R::AfterEnd, "Die Aufgabe ist schon fertig gerechnet.")},
       "Die Aufgabe ist schon fertig gerechnet."},
      // What the step takes for a single integer is one, also where the compiler refuses it.
      {{Task("+20")}, NothingToCompute("20")},
      {{Task("6+20"), Wrong("+26", R::NotATerm,
                            "In dieser Zeile steht an Stelle 1 ein Zeichen, das hier nicht "
                            "stehen kann.")},
       "In dieser Zeile steht an Stelle 1 ein Zeichen, das hier nicht stehen kann."},
      // Overflow is a fault like a division by zero.
      {{Task("99999*99999"),
        Wrong("1409865409", R::Fault,
              "Die Aufgabe lässt sich nicht fertig rechnen: 99999*99999 ergibt "
              "„Integerüberlauf“.")},
       "Die Aufgabe lässt sich nicht fertig rechnen: 99999*99999 ergibt „Integerüberlauf“."},
      // The rule an early operation broke, where the line shows it.
      {{Task("4+3*1"), EarlyPair("7*1", "4+3", kPointFirst)},
       "4+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("0+1*5"), EarlyPair("1*5", "0+1", kPointFirst)},
       "0+1 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("1*3+4"), EarlyPair("1*7", "3+4", kPointFirst)},
       "3+4 ist noch nicht an der Reihe: Punkt vor Strich."},
      // Regrouped products and sums of the same value: a step.
      {{Task("2*(3*4)"), Step("6*4")},
       "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe."},
      {{Task("(1+2)*3*4"), Step("(1+2)*12")},
       "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe."},
      {{Task("1+2+3+4"), Step("1+2+7")},
       "Bis hierher richtig. Im nächsten Schritt ist eine Rechnung an der Reihe."},
      // A value is named as the line above writes it, its brackets and signs.
      {{Task("(4)*5+1"), ValueWrong("21+1", "(4)*5", 20, 21)},
       "(4)*5 ergibt nicht 21. Rechne noch einmal nach."},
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
      {{Task("ABS(-3)+1"), ValueWrong("4+1", "ABS(-3)", 3, 4)},
       "ABS(-3) ergibt nicht 4. Rechne noch einmal nach."},
      {{Task("-ABS(3)"), Step("-3")}, "Alles richtig! Ergebnis: -3 (in einem Schritt)", "-3"},
      // A sign moved by a school rewrite still names the wrong number.
      {{Task("1-2*(0-3)"), Step("1+2*3"), Step("1+6"), Step("7")},
       "Alles richtig! Ergebnis: 7 (in 3 Schritten)",
       "7"},
      {{Task("1-2*(0-3)"), ValueWrong("1+2*4", "0-3", -3, -4)},
       "0-3 ergibt nicht -4. Rechne noch einmal nach."},
      // A negated number whose sign went: the sign, at the operation around it.
      {{Task("ABS(-((5)))"), SignWrong("ABS(5)", "ABS(-((5)))")},
       "Achte auf das Vorzeichen bei ABS(-((5)))."},
      // Terms with variables.
      {{Task("x+2*3"), Step("x+6"),
        Wrong("x+6", R::Unchanged,
              "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der "
              "Reihe ist.")},
       "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der Reihe "
       "ist."},
      {{Task("x*2+3"), EarlyPair("x*5", "2+3", kPointFirst)},
       "2+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("x+2*3"), Wrong("x*6", R::Changed, kChanged)}, kChanged},
      {{Task("x+2*3"), ValueWrong("x+5", "2*3", 6, 5)},
       "2*3 ergibt nicht 5. Rechne noch einmal nach."},
      {{Task("2*3"), Wrong("1/0", R::Changed, kChanged)}, kChanged},
      // What a teacher accepts: the laws of + and *, skipped steps, the answer only.
      {{Task("8+9+2"), Step("8+11"), Step("19")},
       "Alles richtig! Ergebnis: 19 (in 2 Schritten)",
       "19"},
      {{Task("10-3-2"), Step("10-5"), Step("5")},
       "Alles richtig! Ergebnis: 5 (in 2 Schritten)",
       "5"},
      {{Task("6+2*3"), Rewrite("2*3+6"), Step("6+6"), Step("12")},
       "Alles richtig! Ergebnis: 12 (in 2 Schritten)",
       "12"},
      {{Task("5*(2+4)"), Rewrite("5*2+5*4"), Step("10+20"), Step("30")},
       "Alles richtig! Ergebnis: 30 (in 2 Schritten)",
       "30"},
      {{Task("12-(3+4)"), Rewrite("12-3-4"), Step("9-4"), Step("5")},
       "Alles richtig! Ergebnis: 5 (in 2 Schritten)",
       "5"},
      {{Task("2*(3*4)"), Step("6*4"), Step("24")},
       "Alles richtig! Ergebnis: 24 (in 2 Schritten)",
       "24"},
      {{Task("2+3*4"), Ahead("14")},
       "Alles richtig! Ergebnis: 14 (in einem Schritt)" + kWriteSteps,
       "14"},
      {{Task("2+3*4+10/2"), Ahead("19"), Rewrite("19")},
       "Alles richtig! Ergebnis: 19 (in einem Schritt)" + kWriteSteps,
       "19"},
      {{Task("(2+3)*(4+5)-1"), Ahead("45-1"), Step("44")},
       "Alles richtig! Ergebnis: 44 (in 2 Schritten)" + kWriteSteps,
       "44"},
      // A classic mistake keeps its name beside a right step.
      {{Task("2+3*4+10/2"), EarlyPair("5*4+5", "2+3", kPointFirst)},
       "2+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("(94-93+3)*(4+18/2)"), EarlyPair("(94-96)*(4+9)", "93+3", kLeftToRight)},
       "93+3 ist noch nicht an der Reihe: von links nach rechts."},
      // The answer of the wrong order, and a pair done early whose value happens to be right.
      {{Task("3+4*5"), EarlyPair("35", "3+4", kPointFirst)},
       "3+4 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("2+3*1"), EarlyPair("5*1", "2+3", kPointFirst)},
       "2+3 ist noch nicht an der Reihe: Punkt vor Strich."},
      {{Task("10-3-2"), EarlyPair("9", "3-2", kLeftToRight)},
       "3-2 ist noch nicht an der Reihe: von links nach rechts."},
      // Sign slips, named without a value.
      {{Task("-(3-8)"), SignWrong("-5", "-(3-8)")}, "Achte auf das Vorzeichen bei -(3-8)."},
      {{Task("7-(-5)"), SignWrong("7-5", "7-(-5)")}, "Achte auf das Vorzeichen bei 7-(-5)."},
      {{Task("3*(-4)+1"), SignWrong("12+1", "3*(-4)")}, "Achte auf das Vorzeichen bei 3*(-4)."},
      // The same beside a variable: the smallest operation that holds the sign, as the line
      // above writes it (its signs and blanks, without the brackets of the step's term).
      {{Task("-x*2"), SignWrong("x*2", "-x*2")}, "Achte auf das Vorzeichen bei -x*2."},
      {{Task("−x·2"), SignWrong("x·2", "−x·2")}, "Achte auf das Vorzeichen bei −x·2."},
      {{Task("-2*x"), SignWrong("2*x", "-2*x")}, "Achte auf das Vorzeichen bei -2*x."},
      {{Task("-(x+2)"), SignWrong("x+2", "-(x+2)")}, "Achte auf das Vorzeichen bei -(x+2)."},
      {{Task("-X*2+ABS(-3)*y"), SignWrong("x*2+3*y", "-X*2"), Unchecked("x*5*y")},
       "Achte auf das Vorzeichen bei -X*2."},
      // A sum's second operand that lost its sign is named, the sum where its operator
      // turned.
      {{Task("5 + 3 · ( −y )"), SignWrong("5+3*y", "3 · ( −y )")},
       "Achte auf das Vorzeichen bei 3 · ( −y )."},
      {{Task("5+3*(-4)"), SignWrong("5+3*4", "3*(-4)")}, "Achte auf das Vorzeichen bei 3*(-4)."},
      {{Task("5-3*(-4)"), SignWrong("5+3*(-4)", "5-3*(-4)")},
       "Achte auf das Vorzeichen bei 5-3*(-4)."},
      // A wrong value quoted as the pupil wrote it, also where integer division hides it.
      {{Task("4·5+1"), ValueWrong("25+1", "4·5", 20, 25)},
       "4·5 ergibt nicht 25. Rechne noch einmal nach."},
      {{Task("(3+4)/16"), ValueWrong("8/16", "3+4", 7, 8)},
       "3+4 ergibt nicht 8. Rechne noch einmal nach."},
      {{Task("2 : 1+1"), ValueWrong("3+1", "2 : 1", 2, 3)},
       "2 : 1 ergibt nicht 3. Rechne noch einmal nach."},
      // Nothing to check.
      {{Remark("Division geht nicht auf!")},
       "Hier gibt es nichts zu prüfen. Schreibe eine Aufgabe in eine Zeile (oder hole dir eine "
       "mit „Aufgabe“) und darunter deine Rechenschritte, eine Zeile pro Schritt. Setze dann die "
       "Schreibmarke in diese Zeilen und klicke auf „Prüfen“."},
  };
  return blocks;
}

}  // namespace kalvora::testing

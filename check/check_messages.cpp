/*
 * Builds the German sentences a learner reads after a check or a hint, from fixed texts and the
 * operation, number or count handed in. The functions judge nothing and keep no state: the caller
 * picks the case and passes operations and results as text, which go into the sentence unchanged.
 * Some texts are built from others, so rewording kRightSoFar also changes NextStep and
 * RightSoFarButStuck, and rewording LevelName changes LevelChanged. The constants and functions
 * for the check come first, those for levels and hints after them.
 */
#include "check/check_messages.h"

#include <array>
#include <string>

namespace kalvora::texts {

namespace {

std::string Quoted(std::string_view text) {
  return "„" + std::string(text) + "“";
}

}  // namespace

const std::string kAfterEnd = "Die Aufgabe ist schon fertig gerechnet.";
const std::string kUnchanged =
    "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der Reihe ist.";
const std::string kChanged =
    "In dieser Zeile hat sich der Wert des Terms verändert. Vergleiche sie mit der Zeile darüber.";
const std::string kRightSoFar = "Bis hierher richtig.";
// Quoted runs when the program starts, so this text is not a compile-time constant; a static
// initializer in another source file must not rely on it.
const std::string kNothingToCheck =
    "Hier gibt es nichts zu prüfen. Schreibe eine Aufgabe in eine Zeile (oder hole dir eine mit " +
    Quoted("Aufgabe") +
    ") und darunter deine Rechenschritte, eine Zeile pro Schritt. Setze dann die Schreibmarke "
    "in diese Zeilen und klicke auf " +
    Quoted("Prüfen") + ".";

const std::string kTooLong = "Diese Zeile ist zu lang.";

std::string Fault(std::string_view operation, std::string_view engineMessage) {
  return "Die Aufgabe lässt sich nicht fertig rechnen: " + std::string(operation) + " ergibt " +
         Quoted(engineMessage) + ".";
}

std::string NotATerm(int64_t position, TCompileError kind) {
  const std::string at = "In dieser Zeile ";
  // The verb changes with the case («fehlt» or «ist») and stands between the two pieces, so this
  // one brings a blank at both ends: position 4 with OperatorExpected gives «In dieser Zeile fehlt
  // an Stelle 4 ein Rechenzeichen (+ - * /).»
  const std::string place = " an Stelle " + std::to_string(position) + " ";
  switch (kind) {
    case TCompileError::OperatorExpected:
      return at + "fehlt" + place + "ein Rechenzeichen (+ - * /).";
    case TCompileError::CloseBracketExpected:
      return at + "fehlt" + place + "eine schließende Klammer.";
    case TCompileError::BracketError:
      return at + "ist" + place + "eine Klammer " + Quoted(")") + " zu viel.";
    case TCompileError::OperandExpected:
      return at + "fehlt" + place + "eine Zahl.";
    case TCompileError::OpenBracketExpected:
      return at + "fehlt" + place + "eine Klammer " + Quoted("(") + " nach ABS.";
    case TCompileError::BadConstant:
      return at + "ist" + place + "eine Zahl zu groß.";
    case TCompileError::CodeFull:
      // Length is the trouble here, not one character, so the position is dropped and the text is
      // the one for a line too long to read.
      return kTooLong;
    default:
      return StrayCharacter(position);
  }
}

std::string StrayCharacter(int64_t position) {
  return "In dieser Zeile steht an Stelle " + std::to_string(position) +
         " ein Zeichen, das hier nicht stehen kann.";
}

// Repeats only the learner's number; the right value is not an argument, so the message cannot
// give it away.
std::string Value(std::string_view operation, int64_t given) {
  return std::string(operation) + " ergibt nicht " + std::to_string(given) +
         ". Rechne noch einmal nach.";
}

const char* RuleName(TRule rule) {
  return rule == TRule::LeftToRight ? "von links nach rechts" : "Punkt vor Strich";
}

std::string Order(std::string_view operation, TRule rule) {
  return std::string(operation) + " ist noch nicht an der Reihe: " + RuleName(rule) + ".";
}

std::string Sign(std::string_view operation) {
  return "Achte auf das Vorzeichen bei " + std::string(operation) + ".";
}

std::string Finished(std::string_view result, int steps) {
  return Finished(result, steps, 0, false);
}

std::string Finished(std::string_view result, int steps, int hints) {
  return Finished(result, steps, hints, false);
}

// The shorter overloads end here with hints 0 and ahead false. Two steps and one hint with result
// 7 give «Alles richtig! Ergebnis: 7 (in 2 Schritten, mit einem Tipp)».
std::string Finished(std::string_view result, int steps, int hints, bool ahead) {
  // «in einem Schritt», not «in 1 Schritt»: one is written as a word.
  std::string text = "Alles richtig! Ergebnis: " + std::string(result) + " (in " +
                     (steps == 1 ? "einem Schritt" : std::to_string(steps) + " Schritten");
  if (hints > 0)
    text += hints == 1 ? ", mit einem Tipp" : ", mit " + std::to_string(hints) + " Tipps";
  text += ")";
  // The full stop comes with the added sentence; without ahead the text ends at the bracket.
  if (ahead) text += ". Schreib beim nächsten Mal auch die Zwischenschritte auf.";
  return text;
}

std::string NothingToCompute(std::string_view number) {
  return "Hier ist nichts zu rechnen: " + std::string(number) + " ist schon ein Ergebnis.";
}

std::string NextStep(size_t ready) {
  if (ready == 0) return kRightSoFar + " Der Term lässt sich nicht weiter ausrechnen.";
  if (ready == 1) return kRightSoFar + " Im nächsten Schritt ist eine Rechnung an der Reihe.";
  return kRightSoFar + " Im nächsten Schritt sind " + std::to_string(ready) +
         " Rechnungen an der Reihe.";
}

// fault must be a whole sentence with its own full stop, as Fault returns it, since only a blank
// is put before it.
std::string RightSoFarButStuck(const std::string& fault) {
  return kRightSoFar + " " + fault;
}

}  // namespace kalvora::texts

namespace kalvora::texts {

std::string LevelName(int level) {
  return "Stufe " + std::to_string(level);
}

std::string LevelChanged(int level) {
  return "Weiter mit " + LevelName(level) + ".";
}

namespace {

// «a», «a und b», «a, b und c».
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // With three items, i = 1 puts a comma and i = 2, the last, puts «und»; a single item gets
    // neither, and an empty list gives "".
    if (i > 0) text += i + 1 == items.size() ? " und " : ", ";
    text += items[i];
  }
  return text;
}

}  // namespace

const std::string kBracketsFirst = "Klammern zuerst";
const std::string kHintFinished = "Diese Aufgabe ist fertig gerechnet.";
const std::string kHintNothingToCompute = "Hier lässt sich nichts mehr ausrechnen.";

// Needs at least one operation, or the sentence has nothing to name. {"2*3", "8/4"} with «Punkt
// vor Strich» gives «Als Nächstes sind 2*3 und 8/4 an der Reihe: Punkt vor Strich.»
std::string HintNext(const std::vector<std::string>& operations, std::string_view rule) {
  std::string text = "Als Nächstes " + std::string(operations.size() == 1 ? "ist " : "sind ") +
                     Listed(operations) + " an der Reihe";
  if (!rule.empty()) text += ": " + std::string(rule);
  return text + ".";
}

std::string HintValues(const std::vector<std::string>& operations,
                       const std::vector<int32_t>& values) {
  std::vector<std::string> items;
  // Operation and value belong together by index; if the lists differ in length, the surplus of
  // the longer one is left out.
  for (size_t i = 0; i < values.size() && i < operations.size(); ++i)
    items.push_back(operations[i] + " = " + std::to_string(values[i]));
  std::string text;
  for (size_t i = 0; i < items.size(); ++i)
    text += (i ? ", " : "") + items[i];
  return text;
}

std::string HintLine(std::string_view next) {
  return "So geht es weiter: " + std::string(next);
}

}  // namespace kalvora::texts

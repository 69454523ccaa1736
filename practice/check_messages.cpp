/*
 * Builds the German texts with which the step checker answers the learner. Fixed sentences are
 * constants, and sentences that carry numbers or pieces of a term are put together by functions
 * that return a new string. Some results are parts for others: ForVariables fills the last
 * argument of Changed, and a Fault sentence is what the checker hands to RightSoFarButStuck.
 */
#include "practice/check_messages.h"

#include <array>

namespace kalvora::texts {

namespace {

std::string Quoted(std::string_view text) {
  return "„" + std::string(text) + "“";
}

}  // namespace

const std::string kAfterEnd = "Die Aufgabe ist schon fertig gerechnet.";
const std::string kUnchanged =
    "Hier hat sich nichts verändert: rechne mindestens eine Rechnung aus, die an der Reihe ist.";
const std::string kOrderUnnamed =
    "Der Wert stimmt, aber hier wurde etwas gerechnet, das noch nicht an der Reihe war.";
const std::string kChangedUnnamed = "Der Wert des Terms hat sich verändert.";
// Ends without a blank, so whatever is appended has to bring its own.
const std::string kRightSoFar = "Bis hierher richtig.";
const std::string kNothingToCheck =
    "Hier gibt es nichts zu prüfen. Schreibe eine Aufgabe in eine Zeile (oder hole dir eine mit " +
    Quoted("Aufgabe") +
    ") und darunter deine Rechenschritte, eine Zeile pro Schritt. Setze dann die Schreibmarke "
    "in diese Zeilen und klicke auf " +
    Quoted("Prüfen") + ".";

std::string Fault(std::string_view operation, std::string_view engineMessage) {
  return "Die Aufgabe lässt sich nicht fertig rechnen: " + std::string(operation) + " ergibt " +
         Quoted(engineMessage) + ".";
}

// The position counts from 1 in the line as typed and may be one past its end.
std::string NotATerm(int64_t position, std::string_view errorText) {
  return "Das ist kein gültiger Term: Position " + std::to_string(position) + ", " +
         std::string(errorText) + ".";
}

std::string Value(std::string_view operation, int32_t expected, int32_t given) {
  return std::string(operation) + " ergibt " + std::to_string(expected) + ", nicht " +
         std::to_string(given) + ".";
}

std::string Order(std::string_view operation, TRule rule) {
  // Indexed by the numeric value of TRule, so the entries must stay in the enumerators' order.
  // Each brings its own full stop.
  static constexpr std::array<const char*, 3> kRules = {"von links nach rechts.",
                                                        "Punkt vor Strich.", "Klammern zuerst."};
  return std::string(operation) +
         " ist noch nicht an der Reihe: " + kRules[static_cast<size_t>(rule)];
}

// An empty where is fine: 7, 9 and "" end in "vorher 7, jetzt 9."
std::string Changed(int64_t before, int64_t after, std::string_view where) {
  return "Der Wert des Terms hat sich verändert: vorher " + std::to_string(before) + ", jetzt " +
         std::to_string(after) + std::string(where) + ".";
}

// The leading blank lets the result follow a number directly, as in "jetzt 9 (für X = 3, Y = -7)".
std::string ForVariables(std::string_view var1, int64_t x, std::string_view var2, int64_t y) {
  return " (für " + std::string(var1) + " = " + std::to_string(x) + ", " + std::string(var2) +
         " = " + std::to_string(y) + ")";
}

// Zero steps, when the task itself is already a single integer, takes the plural: "(in 0
// Schritten)".
std::string Finished(std::string_view result, int steps) {
  return "Alles richtig! Ergebnis: " + std::string(result) + " (in " + std::to_string(steps) +
         (steps == 1 ? " Schritt)" : " Schritten)");
}

std::string NextStep(size_t ready) {
  if (ready == 0) return kRightSoFar + " Der Term lässt sich nicht weiter ausrechnen.";
  if (ready == 1) return kRightSoFar + " Im nächsten Schritt ist 1 Rechnung an der Reihe.";
  return kRightSoFar + " Im nächsten Schritt sind " + std::to_string(ready) +
         " Rechnungen an der Reihe.";
}

std::string RightSoFarButStuck(const std::string& fault) {
  return kRightSoFar + " " + fault;
}

}  // namespace kalvora::texts

// The ways a pupil writes a term as the school does, which the check, `kalvora-term check`,
// `grade` and the window once read each in their own way: one table, run through the
// check's routine, the command line and the window.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace kalvora::testing {

// Lines as typed into the step display (or given to `kalvora-term check`), blocks separated
// by a blank line; every line is right, and Results holds each block's result in order.
struct TNotationCase {
  std::string Name;
  std::vector<std::string> Lines;
  std::vector<std::string> Results;
};

inline void PrintTo(const TNotationCase& c, std::ostream* os) {
  *os << c.Name;
}

inline const std::vector<TNotationCase>& NotationCases() {
  static const std::vector<TNotationCase> cases = {
      {"dot operator", {"3\u22C54+2", "12+2", "14"}, {"14"}},
      {"minus sign", {"10\u22123", "7"}, {"7"}},
      {"division sign", {"12\u00F74", "3"}, {"3"}},
      {"bars and minus sign", {"|\u22124|+2", "4+2", "6"}, {"6"}},
      {"middle dot, colon, bullet, times, en dash",
       {"2\u00B73+8:4", "6+2", "8", "", "2\u22193\u00D74\u20131", "6\u00D74\u20131", "24\u20131",
        "23"},
       {"8", "23"}},
      {"no-break spaces", {"2\u00A0+\u202F3\u00A0\u00B7\u00A04", "2 + 12", "14"}, {"14"}},
      {"tab-only separator line", {"2+3", "5", "\t", "4+4", "8"}, {"5", "8"}},
      {"steps written with =", {"2+3*4", "= 2+12", "  = 14"}, {"14"}},
      {"comment lines", {"# Kalvora: Anna, 15.12.2026", "2+3", "# nachgerechnet", "5"}, {"5"}},
      {"heading lines",
       {"Aufgabe 1:", "2+3", "5", "", "Aufgabe 2:", "4+4", "8", "", "  Übung 3 :", "9:3", "3"},
       {"5", "8", "3"}},
  };
  return cases;
}

// A term typed into the term field with the step display's lines after clicking
// "&Rechenschritt" until it is done: the first line keeps the signs as typed, the step's own
// lines are written as the step writes them.
struct TTermFieldCase {
  std::string Typed;
  std::vector<std::string> Lines;
};

inline const std::vector<TTermFieldCase>& TermFieldCases() {
  static const std::vector<TTermFieldCase> cases = {
      {"17:5+1", {"17:5+1", "Division geht nicht auf!", "Rest wird weggelassen!", "3+1", "4"}},
      {"3\u00B74+2", {"3\u00B74+2", "12+2", "14"}},
      {"|\u22124|\u00B72", {"|\u22124|\u00B72", "4*2", "8"}},
      {"-3\u00D74", {"(-3)\u00D74", "-12"}},
  };
  return cases;
}

}  // namespace kalvora::testing

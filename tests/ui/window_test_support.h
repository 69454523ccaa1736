// Helpers shared by the window tests.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <string>
#include <vector>

#include "step/plain_window.h"

namespace kalvora::testing {

// How long a test waits for a condition before it gives up: a guard against a run that hangs,
// not a measure of speed. On a loaded machine the X server and the window manager may take
// seconds to map, activate or resize a window, longer than Qt Test's own 5 s.
constexpr int kGuardMs = 20000;

}  // namespace kalvora::testing

// Qt Test's waits on a condition, with the guard above in place of their 5 s.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kalvora::testing::kGuardMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, message) \
  QTRY_VERIFY2_WITH_TIMEOUT(expr, message, kalvora::testing::kGuardMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) \
  QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kalvora::testing::kGuardMs)

namespace kalvora::testing {

// The window is shown on the screen / is the active one, within the guard.
[[nodiscard]] inline bool WaitExposed(QWidget* window) {
  return QTest::qWaitForWindowExposed(window, kGuardMs);
}
[[nodiscard]] inline bool WaitActive(QWidget* window) {
  return QTest::qWaitForWindowActive(window, kGuardMs);
}

// UTF-8 text of the Qt-free code as the window's text.
inline QString Text(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The message box the window shows, if one is open.
inline QMessageBox* OpenMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

// What "&Rechenschritt" writes back into the term field, click by click, until the term is a
// single integer: the lines a learner who gets every step right types.
inline std::vector<std::string> Solution(const std::string& task) {
  TPlainWindow plain;
  plain.Term = task;
  std::vector<std::string> steps;
  for (int click = 0; click < 100; ++click) {
    const TClick done = plain.Click();
    if (done.Outcome.End != TStepEnd::Value) break;
    steps.push_back(done.Term);
  }
  return steps;
}

}  // namespace kalvora::testing

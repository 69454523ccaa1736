// Helpers shared by the window tests.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <string>
#include <vector>

#include "step/plain_window.h"

namespace kalvora::testing {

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

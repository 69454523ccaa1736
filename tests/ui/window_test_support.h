// Helpers shared by the window tests.
#pragma once

#include <QApplication>
#include <QMessageBox>

namespace kalvora::testing {

// The message box the window shows, if one is open.
inline QMessageBox* OpenMessageBox() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box && box->isVisible()) return box;
  }
  return nullptr;
}

}  // namespace kalvora::testing

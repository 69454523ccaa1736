// Keeping the pupil's work: the kept work put back (in parts, after the first paint) and
// saved soon after each change, the question at "&Ende" when it could not be, and the text
// files of "Speichern unter…" and "Öffnen…". The formats are practice/work_file.h's; the
// store (ui/work_store.h) holds the files.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "practice/work_file.h"
#include "ui/main_window.h"
#include "ui/window_parts.h"

namespace kalvora {

namespace {

// A kept display is put back this many bytes at first, before the window is painted,
// and then so many per turn of the event loop (some 40 ms each).
constexpr qsizetype kRestoreFirst = 4 * 1024;
constexpr qsizetype kRestorePart = 128 * 1024;

}  // namespace

bool TForm1::SaveAsClick() {
  FinishRestoring();
  if (Name.isEmpty()) {
    Name = Ask.Name();
    if (Name.isEmpty()) return false;
    WorkChanged();
  }
  const QString path = Ask.File(true);
  if (path.isEmpty()) return false;
  SaveDisplayTo(path);
  return true;
}

void TForm1::OpenClick() {
  FinishRestoring();
  if (!mTerme->document()->isEmpty() && !Ask.Replace()) return;
  const QString path = Ask.File(false);
  if (!path.isEmpty()) OpenIntoDisplay(path);
}

void TForm1::SaveDisplayTo(const QString& path) {
  QString text = mTerme->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  TSavedDisplay display;
  display.Text = text.toStdString();
  display.Sheet = SheetCode.toStdString();
  // Each line of a paragraph broken with Shift+Enter is marked as the paragraph is.
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next()) {
    const char letter = MarkLetter(MarkOf(block));
    display.Roles.append(static_cast<size_t>(ParagraphLines(block).size()), letter);
  }
  const std::string data = SavedTextFile(
      Name.toStdString(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString(),
      display);
  TWriteOptions options;
  options.FollowLink = true;  // the file the learner chose, wherever a link leads
  if (const int error = WriteWholeFile(QFile::encodeName(path).toStdString(), data, options);
      error != 0) {
    throw std::runtime_error(QStringLiteral("Die Datei kann nicht gespeichert werden: %1")
                                 .arg(GermanReason(error))
                                 .toStdString());
  }
  TypedSinceSaveAs = false;
}

QByteArray TForm1::ReadChosenFile(const QString& path) {
  // A FIFO or a device chosen by mistake is not waited on.
  const TFileBytes file = ReadRegularFile(path);
  if (file.State != TFileBytes::Read) {
    throw std::runtime_error(QStringLiteral("Die Datei kann nicht geöffnet werden: %1")
                                 .arg(ReadReason(file))
                                 .toStdString());
  }
  return file.Bytes;
}

void TForm1::OpenIntoDisplay(const QString& path) {
  const QByteArray data = ReadChosenFile(path);
  const TSavedDisplay opened =
      OpenedText(std::string_view(data.constData(), static_cast<size_t>(data.size())));
  // One edit that Ctrl+Z takes back, the strikes the file marks included; the other marks are
  // the lines' roles, the rest is the learner's.
  QTextCursor cursor(mTerme->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(opened.Text), PlainFormat());
  size_t line = 0;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid();
       block = block.next(), ++line) {
    block.setUserData(nullptr);
    const TLineMark mark =
        line < opened.Roles.size() ? MarkOfLetter(opened.Roles[line]) : TLineMark::None;
    if (mark == TLineMark::Gestrichen) {
      Strike(cursor, block);
    } else if (mark != TLineMark::None) {
      SetMark(block, mark);
    }
  }
  cursor.endEditBlock();
  KeepSheetCode(opened.Sheet);
  cursor.movePosition(QTextCursor::Start);
  mTerme->setTextCursor(cursor);
  mTerme->setFocus(Qt::OtherFocusReason);
  // What the display holds now is in that file.
  TypedSinceSaveAs = false;
}

void TForm1::ShowStepMenu(const QPoint& position) {
  std::unique_ptr<QMenu> menu(mTerme->createStandardContextMenu(position));
  menu->addSeparator();
  menu->addAction(aSpeichern);
  menu->addAction(aOeffnen);
  menu->addAction(aArbeitsblatt);
  menu->exec(mTerme->viewport()->mapToGlobal(position));
}

void TForm1::KeepWorkIn(TWorkStore* store) {
  Store = store;
  NotSaving.clear();
  const QString saveYourself =
      QStringLiteral("Mit „Speichern unter…“ (Strg+S) kannst du deine Arbeit selbst sichern.");
  const TLockResult lock = Store->Lock();
  if (lock.State == TLockResult::HeldHere || lock.State == TLockResult::HeldElsewhere) {
    NotSaving =
        lock.State == TLockResult::HeldHere
            ? QStringLiteral("Kalvora ist schon in einem anderen Fenster offen.")
            : QStringLiteral("Kalvora ist schon auf dem Computer „%1“ mit deinem Ordner offen.")
                  .arg(QString::fromStdString(lock.Host));
    ShowMessageBox(this, QMessageBox::Information,
                   QStringLiteral("%1 Was du hier machst, wird nicht gespeichert; das andere "
                                  "Fenster behält seine Arbeit. %2")
                       .arg(NotSaving, saveYourself),
                   "StoreBox");
    return;
  }
  if (lock.State == TLockResult::Taken) {
    LockTimer.start();
  } else {
    // Shown as it was kept, but nothing is written into a folder that refuses it.
    const QString refuses =
        QStringLiteral("Der Ordner für deine Arbeit kann nicht beschrieben werden");
    NotSaving = QStringLiteral("%1. %2").arg(refuses, GermanReason(lock.Error));
    ShowMessageBox(this, QMessageBox::Warning,
                   QStringLiteral("%1:\n%2\n%3\n\nWas du hier machst, wird dort nicht "
                                  "gespeichert. %4")
                       .arg(refuses, QDir::toNativeSeparators(Store->Folder()),
                            GermanReason(lock.Error), saveYourself),
                   "StoreBox");
  }
  QString problem;
  const TKeptWork work = Store->Load(problem);
  Restore(work);
  Changed = false;
  // The display holds what the folder keeps.
  TypedSinceSaveAs = false;
  SaveTimer.stop();
  if (!problem.isEmpty()) ShowMessageBox(this, QMessageBox::Warning, problem, "StoreBox");
}

void TForm1::RestoreClearedRoles() {
  QTextDocument* document = mTerme->document();
  // The length first: most changes are no undoing of "&Löschen".
  if (ClearedRoles.empty() || document->characterCount() != ClearedText.size() + 1 ||
      document->toRawText() != ClearedText)
    return;
  for (const auto& [number, mark] : ClearedRoles) {
    QTextBlock block = document->findBlockByNumber(number);
    // The undo put the text's formats back (the strikes too); only the marks were lost.
    if (block.isValid() && MarkOf(block) == TLineMark::None && mark != TLineMark::Gestrichen)
      block.setUserData(new TLineOrigin(mark, block.text()));
  }
}

void TForm1::WorkChanged() {
  if (!Store || Restoring) return;
  Changed = true;
  // From the first change on, not from the last: typing on and on still saves every 2 s.
  if (!SaveTimer.isActive()) SaveTimer.start();
}

bool TForm1::SaveWork() {
  return SaveNow(true);
}

bool TForm1::SaveNow(bool sayFailure) {
  SaveTimer.stop();
  if (!Store) return SaveFailure.isEmpty();
  // Entries that a full disk held back go in at every save.
  Store->WriteUnwrittenRecord();
  if (!Changed || !Store->Saving()) return SaveFailure.isEmpty();
  QString error;
  if (!Store->Save(Work(), error)) {
    SaveFailure = error;
    // Never over the question at the end, which says it too.
    if (sayFailure && !SaveFailureShown && !AskingAtEnd) {
      SaveFailureShown = true;
      SaveFailureBox =
          ShowErrorBox(this, QStringLiteral("Deine Arbeit kann nicht gespeichert werden: %1\n\n"
                                            "Sie bleibt in diesem Fenster. Speichere sie mit "
                                            "Strg+S an einem anderen Ort.")
                                 .arg(error));
    }
    return false;
  }
  Changed = false;
  SaveFailure.clear();
  // A later failure is news again.
  SaveFailureShown = false;
  return true;
}

bool TForm1::MayCloseUnsaved() {
  const bool saving = Store && Store->Saving();
  const bool saved = SaveNow(false);
  // A window that saves nothing loses what the display holds unless Strg+S wrote it.
  const bool workLost =
      saving || !Store ? !saved : TypedSinceSaveAs && !mTerme->document()->isEmpty();
  const QString why = saving || !Store
                          ? SaveFailure
                          : (NotSaving.isEmpty() ? TWorkStore::NotSavingReason() : NotSaving);
  const size_t entries = Store ? Store->UnwrittenRecord().size() : 0;
  const bool recordLost = saving && entries > 0;
  if (!workLost && !recordLost) return true;
  // The question says what the failed save's box says: it takes the place of one still open.
  if (SaveFailureBox) SaveFailureBox->close();
  if (workLost) SaveFailureShown = true;
  QStringList lost;
  if (workLost) lost << QStringLiteral("Deine Arbeit ist nicht gespeichert: %1").arg(why);
  if (recordLost)
    lost << (entries == 1
                 ? QStringLiteral("Eine Rechnung fehlt in deinem Fortschritt.")
                 : QStringLiteral("%1 Rechnungen fehlen in deinem Fortschritt.").arg(entries));
  QMessageBox box(
      QMessageBox::Warning, windowTitle(),
      lost.join(QLatin1Char('\n')) +
          (workLost ? QStringLiteral("\n\nSpeichere sie mit Strg+S an einem anderen Ort.")
                    : QString()),
      QMessageBox::NoButton, this);
  box.setObjectName(QStringLiteral("EndeBox"));
  QPushButton* saveAs =
      workLost ? box.addButton(QStringLiteral("Speichern unter…"), QMessageBox::AcceptRole)
               : nullptr;
  QPushButton* drop =
      box.addButton(QStringLiteral("Trotzdem beenden"), QMessageBox::DestructiveRole);
  QPushButton* stay = box.addButton(QStringLiteral("Nicht beenden"), QMessageBox::RejectRole);
  box.setDefaultButton(saveAs ? saveAs : stay);
  box.setEscapeButton(stay);
  AskingAtEnd = true;
  box.exec();
  AskingAtEnd = false;
  if (box.clickedButton() == drop) return true;
  if (saveAs && box.clickedButton() == saveAs) {
    try {
      return SaveAsClick();
    } catch (const std::exception& error) {
      ShowErrorBox(this, QString::fromUtf8(error.what()));
    }
  }
  return false;
}

TKeptWork TForm1::Work() const {
  TKeptWork work;
  QString text = mTerme->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  work.Text = text.toUtf8();
  qsizetype number = 0;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid();
       block = block.next(), ++number) {
    const TLineMark mark = MarkOf(block);
    if (mark == TLineMark::None) continue;
    work.Roles.resize(number + 1, kPupilLetter);
    work.Roles[number] = MarkLetter(mark);
  }
  work.Caret = mTerme->textCursor().position();
  work.Level = Session.LevelState();
  work.Name = Name;
  work.Sheet = SheetCode;
  return work;
}

void TForm1::Restore(const TKeptWork& work) {
  FinishRestoring();
  Session.RestoreLevel(work.Level);
  ShowLevel();
  Name = work.Name;
  KeepSheetCode(work.Sheet.toStdString());
  mTerme->clear();
  RestText = work.Text;
  RestTextStore = work.TextStore;
  RestFrom = 0;
  RestRoles = work.Roles;
  RestCaret = work.Caret;
  Restoring = true;
  // What fits on a screen or two at once, before the window is first painted; the rest once
  // the display has been painted (or after half a second, should it not be shown).
  RestWaitsForPaint = true;
  RestoreSomeLines(kRestoreFirst);
  if (!Restoring) {
    RestWaitsForPaint = false;
    return;
  }
  QTimer::singleShot(500, this, [this] { RestoreAfterPaint(); });
}

void TForm1::RestoreAfterPaint() {
  if (!RestWaitsForPaint) return;
  RestWaitsForPaint = false;
  QTimer::singleShot(0, this, [this] { RestoreSomeLines(kRestorePart); });
}

void TForm1::RestoreSomeLines(qsizetype bytes) {
  if (!Restoring) return;
  qsizetype end = RestFrom + bytes >= RestText.size() ? RestText.size()
                                                      : RestText.indexOf('\n', RestFrom + bytes);
  end = end < 0 ? RestText.size() : end;
  // A part ends at a line break, so that no character is split between two parts.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString part = decoder(QByteArrayView(RestText).sliced(RestFrom, end - RestFrom));
  if (decoder.hasError()) {
    // Not the text this program wrote: the file is set aside as one that cannot be read.
    Restoring = false;
    RestText.clear();
    RestTextStore.reset();
    RestRoles.clear();
    mTerme->clear();
    Session.RestoreLevel({});
    ShowLevel();
    Name.clear();
    if (Store)
      ShowMessageBox(this, QMessageBox::Warning,
                     Store->SetAside(QStringLiteral("Die Datei ist beschädigt.")), "StoreBox");
    return;
  }
  QTextCursor cursor(mTerme->document());
  cursor.movePosition(QTextCursor::End);
  // Putting back is no edit to undo, and no change to save.
  mTerme->document()->setUndoRedoEnabled(false);
  cursor.insertText(part);
  mTerme->document()->setUndoRedoEnabled(true);
  RestFrom = end;
  if (RestFrom < RestText.size()) {
    if (!RestWaitsForPaint) QTimer::singleShot(0, this, [this] { RestoreSomeLines(kRestorePart); });
    return;
  }
  // Whole: who wrote which paragraph, and the caret.
  QTextDocument* document = mTerme->document();
  QTextBlock block = document->begin();
  QTextCursor strike(document);
  document->setUndoRedoEnabled(false);
  for (qsizetype number = 0; number < RestRoles.size() && block.isValid();
       ++number, block = block.next()) {
    const TLineMark mark = MarkOfLetter(RestRoles[number]);
    if (mark == TLineMark::Gestrichen) {
      Strike(strike, block);
    } else if (mark != TLineMark::None) {
      SetMark(block, mark);
    }
  }
  document->setUndoRedoEnabled(true);
  QTextCursor caret(document);
  caret.setPosition(std::clamp(RestCaret, 0, document->characterCount() - 1));
  mTerme->setTextCursor(caret);
  mTerme->ensureCursorVisible();
  Restoring = false;
  RestText.clear();
  RestTextStore.reset();
  RestRoles.clear();
}

void TForm1::FinishRestoring() {
  RestWaitsForPaint = false;
  if (Restoring) RestoreSomeLines(RestText.size());
}

}  // namespace kalvora

// The program's one window, TForm1 (object Form1): the term field, the step display, the
// four speed buttons, the two practice buttons above the base-set picture, the picture and
// the hidden fields through which the calculation step talks to the engine. The window is
// the step's TStepControls.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "engine/term_engine.h"
#include "practice/session.h"
#include "step/calc_step.h"
#include "ui/work_store.h"

class QAction;
class QApplication;

namespace kalvora {

// A panel with a raised outer and a lowered inner bevel, one pixel each.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The window's fonts, at the pixel sizes its controls use (main_window.cpp).
class TFonts;

class TForm1 : public QWidget, public TStepControls {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The event handlers.
  void EndeClick();
  void BerechneClick();
  void bDruckClick();
  void bMemoLoeschenClick();
  void bAufgabeClick();
  void bPruefenClick();
  void bTippClick();
  void eTermEnter();
  void FormShow();

  // The lines of the step display, as the printout takes them: one per paragraph, a
  // trailing empty paragraph not counted, UTF-8.
  std::vector<std::string> StepLines() const;
  // Who wrote each of those lines: "&Aufgabe" a task line, "&Rechenschritt" the program's
  // lines, the learner the rest; a line the learner has changed is the learner's.
  std::vector<TLineRole> StepRoles() const;

  // What "&Drucken" does with the lines of the step display; the second argument sounds
  // the window's beep. The window prints through PrintStepDisplay; tests put their own here.
  using TPrintHandler =
      std::function<void(const std::vector<std::string>& lines, const std::function<void()>& beep)>;
  TPrintHandler PrintHandler;

  // Keeps the work in store from now on: what it holds is shown, and every change is saved
  // there at most 2 s later, and when the window closes. A store that another window holds
  // or that cannot be read is said in a box; the window then starts empty. A folder that
  // cannot be written is said too; its work is shown, and nothing is saved there.
  void KeepWorkIn(TWorkStore* store);
  // Runs run from the event loop once the window has been painted for the first time: what
  // the first picture does not need (the data folder, its lock, the kept work) waits for it.
  void AfterFirstPaint(std::function<void()> run);
  // Saves the work now if anything changed since the last save, and the record's entries
  // that could not be written yet; false when the work could not be saved. The first failure
  // after a good save is said in a box.
  bool SaveWork();
  // The work as it stands, and the work put back.
  TKeptWork Work() const;
  void Restore(const TKeptWork& work);

  // "Speichern unter…" (Ctrl+S) and "Öffnen…" (Ctrl+O). True when the file was written.
  bool SaveAsClick();
  void OpenClick();
  // Writes the display to a file: the comment line "# Kalvora: <Name>, <date>", then each
  // line of the display. Throws with a German message when it cannot.
  void SaveDisplayTo(const QString& path);
  // Puts a text file into the display, the comment line left out; UTF-8, else Latin-1.
  void OpenIntoDisplay(const QString& path);
  // The bytes of a file the learner chose; throws the message box's text when it cannot be
  // read.
  static QByteArray ReadChosenFile(const QString& path);
  // What the two ask the user; dialogs unless a test answers.
  struct TQuestions {
    std::function<QString(bool save)> File;  // a file name, "" for cancel
    std::function<QString()> Name;           // the learner's name, "" for cancel
    std::function<bool()> Replace;           // whether to replace a display that is not empty
    // A sheet's code as typed, or a sheet's text file; both "" for cancel.
    std::function<std::pair<QString, QString>()> Sheet;
  };
  TQuestions Ask;
  QAction* aSpeichern;
  QAction* aOeffnen;
  // «Arbeitsblatt…» (Alt+B): a sheet's tasks into the display, each a task of its own.
  QAction* aArbeitsblatt;
  void SheetClick();
  void PutSheetTasks(const std::vector<std::string>& tasks);
  // The display's tasks come from the sheet of code (kept work, an opened file): the session
  // is told its tasks, so that their checks move no level, as after «Arbeitsblatt…».
  void KeepSheetCode(const std::string& code);

  // The «Fortschritt» view (Alt+F, or a click on lStufe); returns it, open.
  QDialog* ShowProgress();
  QAction* aFortschritt;

  // The pupil's practice that the window shows: every rule of "&Aufgabe", "&Prüfen" and
  // "&Tipp" is the session's; the window reads the display for it and shows its answers.
  TPracticeSession Session;
  // Makes the tasks of "&Aufgabe" (the session's); seeded at random, so that every run brings
  // other tasks, unless KALVORA_SEED gives the seed. Tests give it a seed of their own.
  TTaskGenerator& TaskGenerator;
  // The level of the next task of "&Aufgabe" (1 to 3).
  int PracticeLevel() const { return Session.Level(); }
  // The step display as the session reads it: StepLines, StepRoles and the caret's line.
  TDisplay Display() const;

  // TStepControls, over the widgets below.
  std::string TermText() override;
  void SetTermText(const std::string& text) override;
  void AppendStepLine(const std::string& line) override;
  void FocusSteps() override;
  void SetStepEnabled(bool enabled) override;
  std::string Var1Name() override;
  std::string Var2Name() override;
  void SetValueText(const std::string& text) override;
  void AppendListing(const std::string& text) override;
  void Beep() override;

  // Visible controls.
  TPanel* Panel1;
  QLabel* Label1;
  QLineEdit* eTerm;
  QPlainTextEdit* mTerme;
  TPanel* Panel2;
  QToolButton* Berechne;
  QToolButton* bMemoLoeschen;
  QToolButton* bDruck;
  QToolButton* Ende;
  TPanel* Panel3;
  QToolButton* bAufgabe;
  QToolButton* bPruefen;
  QToolButton* bTipp;
  QLabel* Image1;
  QLabel* lStufe;  // the level of "&Aufgabe", below the picture
  // Hidden controls: stores between the step and the engine, never shown.
  QLineEdit* eVar;
  QLineEdit* eVar2;
  QLineEdit* eWert;
  QPlainTextEdit* mListing;  // the hidden memo "m"

 signals:
  // Sent on every beep, after the platform's alert sound.
  void Beeped();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The constructor's parts, one per group of controls.
  void SetUpWindow(const TFonts& fonts);
  void BuildTermPanel(const TFonts& fonts);     // Panel1: Label1, eTerm
  void BuildStepDisplay(const TFonts& fonts);   // mTerme
  void BuildSpeedButtons();                     // Panel2: the four speed buttons
  void BuildBaseSetPanel(const TFonts& fonts);  // Panel3: Image1
  void BuildPracticeButtons();                  // Panel3: bAufgabe, bPruefen, bTipp above Image1
  void BuildHiddenControls();                   // eVar, eVar2, eWert, m
  QToolButton* CreateSpeedButton(TPanel* panel, const char* name, const QString& caption,
                                 const QString& accessibleName, const QString& hint, int top,
                                 void (TForm1::*handler)());
  void PlaceOnScreen();
  // Sizes the client area so that the window with its frame is 566 x 300 pixels, and centres
  // it once the frame is known; never once someone else has sized the window.
  void FitOuterSize();
  // Image1: the base-set bitmap in the palette's button face, at the screen's pixel density.
  void ShowBaseSetPicture();
  // The step display's line that holds the caret, counted as StepLines counts lines.
  size_t CaretLine() const;
  // Selects a line of the step display, counted as StepLines counts lines.
  void SelectLine(size_t line);
  // Where a line of the step display is on the screen, as far as it is in view; empty when
  // it is not.
  QRect LineOnScreen(size_t line) const;
  // Shows the level in lStufe.
  void ShowLevel();

  TEngineVars Vars;
  // Lines a click appends to the step display, laid out once when the click ends.
  QStringList PendingStepLines;
  bool InClick = false;
  bool Shown = false;
  QSize FittedSize;  // the size FitOuterSize last gave the window
  bool OuterSizeSettled = false;
  QImage BaseSetBitmap;  // as stored: black on the grey 212, 208, 200
  // The operations stage 1 marks, on the paragraph whose text was MarkedText; they go when
  // that paragraph is edited, and at the next check or hint.
  QTextCursor MarkedLine;
  QString MarkedText;
  void ClearHintMarks();
  void DropMarksOnEdit();
  void MarkOperations(const THint& hint);
  // Writes the hint's next line below its last right line, as the program's line, with the
  // caret on a fresh line below it; the display line it went to.
  size_t WriteHintLine(const THintAnswer& answer);
  // Keeping the work.
  bool Painted = false;
  std::function<void()> FirstPaintDone;
  TWorkStore* Store = nullptr;
  QString Name;          // the learner's name for saved files
  QString SheetCode;     // the code of the sheet the display's tasks come from, "" when none
  QTimer SaveTimer;      // runs from the first change after a save
  bool Changed = false;  // since the last save
  bool SaveFailureShown = false;
  QString SaveFailure;                   // why the last save failed, "" after a good one
  QPointer<QMessageBox> SaveFailureBox;  // the box that said so, while it is open
  // SaveWork, with the first failure's box or without it (the question at the end says it).
  bool SaveNow(bool sayFailure);
  // Why this window saves nothing into its folder (another window holds it, it cannot be
  // written), "" when it saves.
  QString NotSaving;
  // The display changed since it was last written to a file with "Speichern unter…" or read
  // from one with "Öffnen…": what a window that saves nothing would lose.
  bool TypedSinceSaveAs = false;
  bool AskingAtEnd = false;  // the question of MayCloseUnsaved is open
  QTimer LockTimer;          // marks the data folder's lock as in use
  void WorkChanged();
  // At the window's end: whether it may close although the work or progress is not saved
  // (the learner saved it elsewhere, or chose to drop it).
  bool MayCloseUnsaved();
  // What "&Löschen" last removed, with who wrote which paragraph: the text's own undo brings
  // the text back but not the block data, which is put back when the text is whole again.
  QString ClearedText;
  std::vector<std::pair<int, TLineMark>> ClearedRoles;
  void RestoreClearedRoles();
  // A long kept display is put back in parts, one per turn of the event loop, so that the
  // window shows and answers at once; anything that reads or changes the display first puts
  // back the rest (FinishRestoring).
  QByteArray RestText;  // what is still to be put back, UTF-8
  qsizetype RestFrom = 0;
  QByteArray RestRoles;
  std::shared_ptr<const void> RestTextStore;  // keeps RestText's bytes
  int RestCaret = 0;
  bool Restoring = false;
  bool RestWaitsForPaint = false;
  void RestoreAfterPaint();
  void RestoreSomeLines(qsizetype bytes);
  void FinishRestoring();
  // The record of checks that no store keeps.
  std::vector<TRecordEntry> UnsavedRecord;
  void Record(const TRecordEntry& entry);
  // The clock, as the session takes it.
  static TMoment Now();
  void ShowStepMenu(const QPoint& position);
};

// The default error handler: runs one event handler and shows anything it throws in a
// message box titled with the window's caption; the event loop then goes on.
void RunGuarded(QWidget* window, const std::function<void()>& handler);

// Shows an error message in an application-modal message box that does not block the
// caller: the box deletes itself when closed. Returns the box.
QMessageBox* ShowErrorBox(QWidget* window, const QString& message);

// Loads Qt's German texts (context menus, message box buttons) when they are installed.
void InstallGermanTranslation(QApplication& app);

}  // namespace kalvora

#include "ui/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

#include "practice/tasks.h"
#include "ui/window_parts.h"

#ifdef KALVORA_PRINT_MODULE
#include "print/module_loader.h"
#include "print/printer_channel.h"
#endif

// The resources live in a static library; naming their initialiser keeps the linker
// from dropping them. Q_INIT_RESOURCE must not be used inside a namespace.
static void InitWindowResources() {
  Q_INIT_RESOURCE(kalvora_window);
}

namespace kalvora {

namespace {

// A step display's paragraph longer than this is wrapped anywhere rather than at word
// boundaries: Qt's word wrap looks for a break through the rest of the paragraph at every
// display line, so a long term without blanks takes time by the square of its length
// (seconds at 50,000 characters, minutes at 1,000,000).
constexpr int kWordWrapLimit = 10000;

// The main window is read by screen readers as a frame, as any program's main window, not
// as an anonymous pane inside one.
QAccessibleInterface* WindowAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("kalvora::TForm1") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  return nullptr;
}

// Word wrap for the memo unless one of its paragraphs is too long for it (kWordWrapLimit);
// called on every change, before the memo lays the changed text out.
void WrapByLongestLine(QPlainTextEdit* memo, int from, int added) {
  QTextDocument* document = memo->document();
  const bool anywhere = memo->wordWrapMode() == QTextOption::WrapAnywhere;
  // Word wrap needs a look at the changed paragraphs only; going back to it, at all.
  QTextBlock block = anywhere ? document->begin() : document->findBlock(from);
  const QTextBlock last = anywhere ? document->lastBlock() : document->findBlock(from + added);
  bool longLine = false;
  for (; block.isValid() && !longLine; block = block.next()) {
    longLine = block.length() > kWordWrapLimit;
    if (block == last) break;
  }
  if (longLine != anywhere)
    memo->setWordWrapMode(longLine ? QTextOption::WrapAnywhere
                                   : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

#ifdef KALVORA_PRINT_MODULE
// Prints through the print module, loaded on the first print and kept for the rest of the
// program's life. A module that cannot be loaded is reported like any other failure to
// print, and the next click tries again.
void PrintThroughModule(const std::vector<std::string>& lines, const std::function<void()>& beep) {
  static TPrintModuleEntry print = nullptr;
  if (!print) {
    std::string reason;
    print = LoadModuleEntry<TPrintModuleEntry>(KALVORA_PRINT_MODULE, kPrintModuleEntry, reason);
    if (!print) throw std::runtime_error("Die Druckfunktion kann nicht geladen werden: " + reason);
  }
  print(lines, beep);
}
#endif

// The hint is the tooltip and also what a screen reader describes the control with.
void Describe(QWidget* control, const QString& accessibleName, const QString& hint) {
  control->setToolTip(hint);
  control->setAccessibleName(accessibleName);
  control->setAccessibleDescription(hint);
}

QLineEdit* HiddenEdit(QWidget* parent, const char* name, const QRect& geometry,
                      const QString& text) {
  auto* edit = Placed(new QLineEdit(text, parent), name, geometry);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->hide();
  return edit;
}

// An Alt combination that would type its character into an edit field.
bool IsAltTyping(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers();
  return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key->text().isEmpty() &&
         key->text().at(0).isPrint();
}

// The seed of the session's tasks: KALVORA_SEED when it holds one (tests fix the tasks of
// "&Aufgabe" with it; anything else in it is passed over), else a random one.
uint64_t SessionSeed() {
  const char* chosen = std::getenv("KALVORA_SEED");
  if (const auto seed = chosen ? ParseSeed(chosen) : std::nullopt) return *seed;
  return std::random_device{}();
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent), Session(SessionSeed()), TaskGenerator(Session.TaskGenerator()) {
  InitWindowResources();
  QAccessible::installFactory(WindowAccessible);  // once: Qt keeps each factory only once
  // Made once: it asks the system which font families are installed.
  const TFonts fonts;
  SetUpWindow(fonts);
  // The controls in the order they stack, which is also their order in the focus chain.
  BuildTermPanel(fonts);
  BuildStepDisplay(fonts);
  BuildSpeedButtons();
  BuildBaseSetPanel(fonts);
  BuildPracticeButtons();
  BuildHiddenControls();

  // Tab runs between the step display and the term field only.
  setTabOrder(mTerme, eTerm);
  setTabOrder(eTerm, mTerme);

  aSpeichern = new QAction(QStringLiteral("&Speichern unter…"), this);
  aSpeichern->setObjectName(QStringLiteral("aSpeichern"));
  aSpeichern->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  aOeffnen = new QAction(QStringLiteral("Ö&ffnen…"), this);
  aOeffnen->setObjectName(QStringLiteral("aOeffnen"));
  aOeffnen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  for (QAction* action : {aSpeichern, aOeffnen})
    action->setShortcutContext(Qt::WindowShortcut);
  addActions({aSpeichern, aOeffnen});
  connect(aSpeichern, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { SaveAsClick(); }); });
  connect(aOeffnen, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { OpenClick(); }); });
  aArbeitsblatt = new QAction(QStringLiteral("Ar&beitsblatt…"), this);
  aArbeitsblatt->setObjectName(QStringLiteral("aArbeitsblatt"));
  aArbeitsblatt->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
  aArbeitsblatt->setShortcutContext(Qt::WindowShortcut);
  addAction(aArbeitsblatt);
  connect(aArbeitsblatt, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { SheetClick(); }); });
  aFortschritt = new QAction(QStringLiteral("&Fortschritt"), this);
  aFortschritt->setObjectName(QStringLiteral("aFortschritt"));
  aFortschritt->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F));
  aFortschritt->setShortcutContext(Qt::WindowShortcut);
  addAction(aFortschritt);
  connect(aFortschritt, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { ShowProgress(); }); });
  mTerme->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(mTerme, &QWidget::customContextMenuRequested, this, &TForm1::ShowStepMenu);

  Ask.File = [this](bool save) {
    const QString filter = QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)");
    return save ? QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), QString(),
                                               filter)
                : QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), QString(), filter);
  };
  Ask.Name = [this] {
    return QInputDialog::getText(this, windowTitle(),
                                 QStringLiteral("Wie heißt du? Der Name steht oben in der Datei."))
        .trimmed();
  };
  Ask.Sheet = [this] { return AskForSheet(this); };
  Ask.Replace = [this] {
    return QMessageBox::question(this, windowTitle(),
                                 QStringLiteral("Im Anzeigefeld steht schon etwas. Soll es durch "
                                                "die Datei ersetzt werden? (Strg+Z holt es "
                                                "zurück.)")) == QMessageBox::Yes;
  };

  SaveTimer.setSingleShot(true);
  SaveTimer.setInterval(2000);
  connect(&SaveTimer, &QTimer::timeout, this, [this] { SaveWork(); });
  LockTimer.setInterval(std::chrono::milliseconds(TFolderLock::kTouchEvery));
  connect(&LockTimer, &QTimer::timeout, this, [this] {
    if (Store) Store->TouchLock();
  });
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, &TForm1::WorkChanged);
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, [this] {
    if (!Restoring) TypedSinceSaveAs = true;
  });
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, &TForm1::RestoreClearedRoles);
  connect(mTerme, &QPlainTextEdit::cursorPositionChanged, this, &TForm1::WorkChanged);
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, &TForm1::DropMarksOnEdit);

#ifdef KALVORA_PRINT_MODULE
  PrintHandler = PrintThroughModule;
#endif
}

void TForm1::BuildTermPanel(const TFonts& fonts) {
  Panel1 = Placed(new TPanel(this), "Panel1", {8, 8, 441, 41});

  Label1 = Placed(new QLabel(QStringLiteral("Term:"), Panel1), "Label1", {8, 6, 50, 24});
  Label1->setFont(fonts.Sans(19));
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  eTerm = Placed(new QLineEdit(Panel1), "eTerm", {72, 8, 361, 26});
  eTerm->setFont(fonts.Mono(16));
  // Terms of any length: Qt's default of 32767 characters would cut a longer paste silently.
  eTerm->setMaxLength(std::numeric_limits<int>::max());
  Describe(
      eTerm, QStringLiteral("Term"),
      QStringLiteral("Eingabe des Terms: Vier Grundrechenarten und Klammern mit ganzen Zahlen"));
  eTerm->installEventFilter(this);
  Label1->setBuddy(eTerm);
  // Enter (and the keypad's Enter) in the term field is a click on "&Rechenschritt", which
  // does nothing while the button is disabled.
  connect(eTerm, &QLineEdit::returnPressed, this, [this] { Berechne->click(); });
}

void TForm1::BuildStepDisplay(const TFonts& fonts) {
  mTerme = Placed(new QPlainTextEdit(this), "mTerme", {8, 56, 441, 209});
  mTerme->setFont(fonts.Mono(19));
  mTerme->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  mTerme->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mTerme->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mTerme->setTabChangesFocus(true);
  connect(mTerme->document(), &QTextDocument::contentsChange, mTerme,
          [this](int from, int, int added) { WrapByLongestLine(mTerme, from, added); });
  // What the pupil types is never struck or in the program's colour, not even at the end of
  // such a line.
  connect(mTerme, &QPlainTextEdit::cursorPositionChanged, mTerme, [this] {
    if (mTerme->textCursor().hasSelection()) return;
    const QTextCharFormat format = mTerme->currentCharFormat();
    if (format.fontStrikeOut() || format.hasProperty(QTextFormat::ForegroundBrush))
      mTerme->setCurrentCharFormat(PlainFormat());
  });
  Describe(mTerme, QStringLiteral("Rechenschritte"), QStringLiteral("Anzeige der Rechenschritte"));
  mTerme->installEventFilter(this);
  mTerme->viewport()->installEventFilter(this);
}

void TForm1::BuildSpeedButtons() {
  Panel2 = Placed(new TPanel(this), "Panel2", {456, 8, 97, 113});
  Berechne = CreateSpeedButton(
      Panel2, "Berechne", QStringLiteral("&Rechenschritt"), QStringLiteral("Rechenschritt"),
      QStringLiteral("Einzelner Rechenschritt"), 8, &TForm1::BerechneClick);
  bMemoLoeschen = CreateSpeedButton(
      Panel2, "bMemoLoeschen", QStringLiteral("&Löschen"), QStringLiteral("Löschen"),
      QStringLiteral("Löschen des Anzeigefeldes für die Rechenschritte"), 32,
      &TForm1::bMemoLoeschenClick);
  bDruck =
      CreateSpeedButton(Panel2, "bDruck", QStringLiteral("&Drucken"), QStringLiteral("Drucken"),
                        QStringLiteral("Drucken der Rechenschritte"), 56, &TForm1::bDruckClick);
  Ende = CreateSpeedButton(Panel2, "Ende", QStringLiteral("&Ende"), QStringLiteral("Ende"),
                           QStringLiteral("Programmende"), 80, &TForm1::EndeClick);
}

// A flat speed button on a panel that never takes the focus; its click runs handler under
// the default error handler.
QToolButton* TForm1::CreateSpeedButton(TPanel* panel, const char* name, const QString& caption,
                                       const QString& accessibleName, const QString& hint, int top,
                                       void (TForm1::*handler)()) {
  auto* button = Placed(new QToolButton(panel), name, {8, top, 81, 22});
  button->setText(caption);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Describe(button, accessibleName, hint);
  connect(button, &QToolButton::clicked, this,
          [this, handler] { RunGuarded(this, [this, handler] { (this->*handler)(); }); });
  return button;
}

// In the free part of Panel3, above the picture, in the rhythm of Panel2's buttons.
void TForm1::BuildPracticeButtons() {
  bAufgabe =
      CreateSpeedButton(Panel3, "bAufgabe", QStringLiteral("&Aufgabe"), QStringLiteral("Aufgabe"),
                        QStringLiteral("Neue Übungsaufgabe"), 8, &TForm1::bAufgabeClick);
  bPruefen =
      CreateSpeedButton(Panel3, "bPruefen", QStringLiteral("&Prüfen"), QStringLiteral("Prüfen"),
                        QStringLiteral("Eigene Rechenschritte prüfen"), 32, &TForm1::bPruefenClick);
  bTipp = CreateSpeedButton(Panel3, "bTipp", QStringLiteral("&Tipp"), QStringLiteral("Tipp"),
                            QStringLiteral("Hilfe zum nächsten Schritt"), 56, &TForm1::bTippClick);
  // The window's own font, as on the other speed buttons, not the panel's symbol font.
  for (QToolButton* button : {bAufgabe, bPruefen, bTipp})
    button->setFont(font());
  lStufe = Placed(new QLabel(Panel3), "lStufe", {8, 113, 81, 22});
  lStufe->setFont(font());
  lStufe->setAlignment(Qt::AlignCenter);
  lStufe->setAccessibleDescription(
      QStringLiteral("Stufe der Übungsaufgaben; ein Klick zeigt den Fortschritt (Alt+F)"));
  lStufe->setToolTip(lStufe->accessibleDescription());
  lStufe->setCursor(Qt::PointingHandCursor);
  lStufe->installEventFilter(this);
  ShowLevel();
}

void TForm1::BuildHiddenControls() {
  eVar = HiddenEdit(this, "eVar", {96, 40, 73, 21}, QStringLiteral("x"));
  eVar2 = HiddenEdit(this, "eVar2", {360, 40, 73, 21}, QStringLiteral("y"));
  eWert = HiddenEdit(this, "eWert", {80, 104, 169, 21}, QString());
  mListing = Placed(new QPlainTextEdit(this), "m", {264, 144, 233, 97});
  mListing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mListing->setFocusPolicy(Qt::NoFocus);
  mListing->hide();
}

// --- Event handlers ---------------------------------------------------------------------

void TForm1::EndeClick() {
  close();
}

void TForm1::BerechneClick() {
  FinishRestoring();
  // The step display shows the click's lines when the click ends, however it ends; nothing
  // is painted in between, so only the cost of laying them out one by one is saved.
  InClick = true;
  struct TFlush {
    TForm1* Form;
    ~TFlush() {
      Form->InClick = false;
      if (!Form->PendingStepLines.isEmpty())
        AppendLines(Form->mTerme, Form->PendingStepLines, TLineMark::Rechenschritt);
      Form->PendingStepLines.clear();
    }
  } flush{this};
  const TStepOutcome outcome = kalvora::ClickStep(*this, Vars);
  // Shown by the default error handler, after the lines of the click.
  if (outcome.End == TStepEnd::Fault) throw TEngineError(std::string(outcome.Fault));
}

void TForm1::bDruckClick() {
  FinishRestoring();
  if (PrintHandler) PrintHandler(StepLines(), [this] { Beep(); });
}

void TForm1::bMemoLoeschenClick() {
  FinishRestoring();
  ClearedText = mTerme->document()->toRawText();
  ClearedRoles.clear();
  int number = 0;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid();
       block = block.next(), ++number) {
    const TLineMark mark = MarkOf(block);
    if (mark != TLineMark::None) ClearedRoles.emplace_back(number, mark);
  }
  // As one edit, so that Ctrl+Z brings it all back.
  QTextCursor cursor(mTerme->document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  mTerme->setTextCursor(cursor);
  mTerme->setFocus(Qt::OtherFocusReason);
}

void TForm1::eTermEnter() {
  Berechne->setEnabled(true);
}

void TForm1::FormShow() {
  eTerm->setFocus(Qt::OtherFocusReason);
  // While the window is not yet active the focus event only comes with the activation,
  // which eTermEnter ignores; the handler runs here instead.
  if (!eTerm->hasFocus()) eTermEnter();
}

// --- TStepControls ----------------------------------------------------------------------

std::string TForm1::TermText() {
  return eTerm->text().toUtf8().toStdString();
}

void TForm1::SetTermText(const std::string& text) {
  const QString term = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // The same text again would only be laid out anew, which for a long term is most of what
  // a click costs, and the caret would jump to the end.
  if (term != eTerm->text()) eTerm->setText(term);
}

void TForm1::AppendStepLine(const std::string& line) {
  const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  if (InClick) {
    PendingStepLines.append(text);
  } else {
    AppendLines(mTerme, {text}, TLineMark::Rechenschritt);
  }
}

void TForm1::FocusSteps() {
  mTerme->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetStepEnabled(bool enabled) {
  Berechne->setEnabled(enabled);
}

std::string TForm1::Var1Name() {
  return eVar->text().toUtf8().toStdString();
}

std::string TForm1::Var2Name() {
  return eVar2->text().toUtf8().toStdString();
}

void TForm1::SetValueText(const std::string& text) {
  eWert->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TForm1::AppendListing(const std::string& text) {
  QString listing = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (listing.endsWith(QLatin1String("\r\n"))) listing.chop(2);
  AppendLines(mListing, listing.split(QStringLiteral("\r\n")));
}

void TForm1::Beep() {
  QApplication::beep();
  emit Beeped();
}

// --- Window events ----------------------------------------------------------------------

void TForm1::AfterFirstPaint(std::function<void()> run) {
  if (Painted) {
    QTimer::singleShot(0, this, std::move(run));
    return;
  }
  FirstPaintDone = std::move(run);
  // A window that is never painted (minimised at start) still gets its work.
  QTimer::singleShot(1000, this, [this] {
    if (FirstPaintDone) std::exchange(FirstPaintDone, nullptr)();
  });
}

void TForm1::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (Painted) return;
  Painted = true;
  // After the whole window is painted and on the screen, not inside this paint.
  if (FirstPaintDone)
    QTimer::singleShot(0, this, [this] {
      if (FirstPaintDone) std::exchange(FirstPaintDone, nullptr)();
    });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (!MayCloseUnsaved()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (Restoring && (watched == mTerme || watched == mTerme->viewport()) &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod ||
       event->type() == QEvent::MouseButtonPress || event->type() == QEvent::ContextMenu ||
       event->type() == QEvent::DragEnter))
    FinishRestoring();
  if (RestWaitsForPaint && watched == mTerme->viewport() && event->type() == QEvent::Paint)
    RestoreAfterPaint();
  if (watched == lStufe && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    RunGuarded(this, [this] { ShowProgress(); });
    return true;
  }
  if (watched == Image1 &&
      (event->type() == QEvent::PaletteChange || event->type() == QEvent::ScreenChangeInternal)) {
    ShowBaseSetPicture();
  } else if (watched == eTerm && event->type() == QEvent::FocusIn) {
    // The window becoming active again (after a message box, after switching programs,
    // after a context menu) is no entering of the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      RunGuarded(this, [this] { eTermEnter(); });
  } else if ((watched == eTerm || watched == mTerme) && event->type() == QEvent::KeyPress &&
             IsAltTyping(static_cast<QKeyEvent*>(event))) {
    // An Alt combination that no enabled accelerator took (Alt+R on a disabled step
    // button) must not type its letter into the field.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- Default error handler --------------------------------------------------------------

QMessageBox* ShowErrorBox(QWidget* window, const QString& message) {
  return ShowMessageBox(window, QMessageBox::Critical, message, "ErrorBox");
}

void RunGuarded(QWidget* window, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(window, QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorBox(window, QStringLiteral("Unbekannter Fehler"));
  }
}

void InstallGermanTranslation(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_de"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace kalvora

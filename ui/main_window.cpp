#include "ui/main_window.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibrary>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QShowEvent>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "check/check_messages.h"
#include "check/text_lines.h"
#include "ui/progress_view.h"

#ifdef KALVORA_PRINT_MODULE
#include "print/printer_channel.h"
#endif

// The resources live in a static library; naming their initialiser keeps the linker
// from dropping them. Q_INIT_RESOURCE must not be used inside a namespace.
static void InitWindowResources() {
  Q_INIT_RESOURCE(kalvora_window);
}

namespace kalvora {

// The window's fonts at their pixel sizes. A family that is not installed is left out of
// the request: asking Qt for a missing family first makes it search the system's
// substitutes for that family, anew for every size and weight, and the stand-ins named
// after each design family are what that search finds.
class TFonts {
 public:
  TFonts() {
    // A family that several foundries provide is listed as "Family [Foundry]".
    for (const QString& family : QFontDatabase::families())
      Installed << family.section(QStringLiteral(" ["), 0, 0);
  }

  // The window's own font and the label's: a regular proportional font.
  QFont Sans(int pixels) const {
    return Pixel({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")}, pixels, false);
  }

  // The term field and the step display: a bold monospaced font. Liberation Mono is
  // metric-compatible with Courier New.
  QFont Mono(int pixels) const {
    return Pixel({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                  QStringLiteral("DejaVu Sans Mono")},
                 pixels, true);
  }

  // The base-set panel's symbol font, which nothing on the panel displays.
  QFont Symbol(int pixels) const {
    return Pixel({QStringLiteral("Symbol erw."), QStringLiteral("DejaVu Sans")}, pixels, false);
  }

 private:
  QStringList Installed;

  QFont Pixel(const QStringList& families, int pixels, bool bold) const {
    QStringList present;
    for (const QString& family : families)
      if (Installed.contains(family, Qt::CaseInsensitive)) present << family;
    QFont font;
    // With none of them installed, Qt looks for a stand-in by the style hint.
    font.setFamilies(present.isEmpty() ? families : present);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setStyleHint(bold ? QFont::TypeWriter : QFont::SansSerif);
    return font;
  }
};

namespace {

constexpr QSize kOuterSize(566, 300);

// The base-set bitmap's grey, which stands for the button face around it.
constexpr QRgb kBitmapFace = qRgb(212, 208, 200);

// A step display's paragraph longer than this is wrapped anywhere rather than at word
// boundaries: Qt's word wrap looks for a break through the rest of the paragraph at every
// display line, so a long term without blanks takes time by the square of its length
// (seconds at 50,000 characters, minutes at 1,000,000).
constexpr int kWordWrapLimit = 10000;

// A kept display is put back this many bytes at first, before the window is painted,
// and then so many per turn of the event loop (some 40 ms each).
constexpr qsizetype kRestoreFirst = 4 * 1024;
constexpr qsizetype kRestorePart = 128 * 1024;

// Reads an image the program carries, in a format Qt reads by itself. With the format named
// and detection off, Qt does not load every image plugin first to ask whether it reads the
// format better.
QImage BuiltInImage(const QString& file, const char* format) {
  QImageReader reader(file, format);
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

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
    QLibrary module(QCoreApplication::applicationDirPath() +
                    QStringLiteral("/" KALVORA_PRINT_MODULE));
    print = reinterpret_cast<TPrintModuleEntry>(module.resolve(kPrintModuleEntry));
    if (!print) {
      throw std::runtime_error(QStringLiteral("Die Druckfunktion kann nicht geladen werden: %1")
                                   .arg(module.errorString())
                                   .toStdString());
    }
  }
  print(lines, beep);
}
#endif

#ifdef KALVORA_WITH_ICON
// One size of the window icon, stored as raw premultiplied ARGB pixels in an uncompressed
// resource: shown straight from the program's memory, nothing to decode.
QPixmap IconPixels(const QString& file, int size) {
  const QResource resource(file);
  const qint64 bytes = qint64{4} * size * size;
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
      resource.size() != bytes)
    return {};
  return QPixmap::fromImage(
      QImage(resource.data(), size, size, 4 * size, QImage::Format_ARGB32_Premultiplied));
}
#endif

// Names a new control and puts it at its place on its parent.
template <typename TControl>
TControl* Placed(TControl* control, const char* name, const QRect& geometry) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(geometry);
  return control;
}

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

// Who wrote a paragraph of the step display, and its text at the time: the paragraph is
// theirs while its text is unchanged.
class TLineOrigin : public QTextBlockUserData {
 public:
  TLineOrigin(TLineRole role, QString text) : Role(role), Text(std::move(text)) {}
  const TLineRole Role;
  const QString Text;
};

TLineRole RoleOf(const QTextBlock& block) {
  const auto* origin = static_cast<const TLineOrigin*>(block.userData());
  return origin && origin->Text == block.text() ? origin->Role : TLineRole::Pupil;
}

// Appends lines the way a memo's line list does, each line ending with a line break: a line
// goes into the empty last paragraph (an empty memo, or the fresh line after the last
// append), or into a new one when text was typed after the last break; a fresh empty
// paragraph follows it, where the caret is left, so that typing starts a new line. The
// memo's lines do not count that trailing empty paragraph (StepLines). role says who wrote
// the lines.
void AppendLines(QPlainTextEdit* memo, const QStringList& lines,
                 TLineRole role = TLineRole::Pupil) {
  QTextCursor cursor(memo->document());
  cursor.movePosition(QTextCursor::End);
  // One edit block: the memo lays out the new lines once, not once per line.
  cursor.beginEditBlock();
  for (const QString& line : lines) {
    if (!cursor.block().text().isEmpty()) cursor.insertBlock();
    cursor.insertText(line);
    cursor.block().setUserData(role == TLineRole::Pupil ? nullptr : new TLineOrigin(role, line));
    cursor.insertBlock();
    // A block split off another may carry its origin along.
    cursor.block().setUserData(nullptr);
  }
  cursor.endEditBlock();
  memo->setTextCursor(cursor);
  memo->ensureCursorVisible();
}

// Where a line of a memo begins and ends (below).
std::optional<std::pair<int, int>> LineSpan(const QPlainTextEdit* memo, size_t line);

// An Alt combination that would type its character into an edit field.
bool IsAltTyping(const QKeyEvent* key) {
  const Qt::KeyboardModifiers mods = key->modifiers();
  return (mods & Qt::AltModifier) && !(mods & Qt::ControlModifier) && !key->text().isEmpty() &&
         key->text().at(0).isPrint();
}

// The lines of one paragraph of a memo: a line break typed with Shift+Enter stays inside
// the paragraph, and still ends a line.
QStringList ParagraphLines(const QTextBlock& block) {
  return block.text().split(QChar::LineSeparator);
}

// A message box titled with the window's caption, application-modal, that does not block
// the caller: the box deletes itself when closed.
QMessageBox* ShowMessageBox(QWidget* window, QMessageBox::Icon icon, const QString& message,
                            const char* name) {
  const QString title = window ? window->windowTitle() : QStringLiteral("Kalvora");
  auto* box = new QMessageBox(icon, title, message, QMessageBox::Ok, window);
  box->setObjectName(QString::fromLatin1(name));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  // Without a window manager nothing gives the window the focus back when the box closes.
  if (window)
    QObject::connect(box, &QDialog::finished, window, [window] { window->activateWindow(); });
  box->show();
  box->activateWindow();
  return box;
}

// Moves a shown box so that it covers nothing of keep (screen coordinates): below it, above
// it, or beside the window, whichever fits on the screen first. The box is placed by its
// inside; until the window manager has framed it, its frame is taken to be at least as wide
// as any manager's, so that the real frame covers no more than the one reckoned with.
void PlaceClearOf(QWidget* box, const QRect& keep, const QRect& window) {
  box->adjustSize();
  const QRect inside = box->geometry();
  const QRect outside = box->frameGeometry();
  QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                 outside.right() - inside.right(), outside.bottom() - inside.bottom());
  if (frame.isNull()) frame = QMargins(8, 40, 8, 12);
  const QSize outer = inside.size().grownBy(frame);
  QScreen* screen = QGuiApplication::screenAt(keep.center());
  if (!screen) screen = box->screen();
  const QRect free = screen->availableGeometry();
  const int gap = 8;
  const int centred = window.center().x() - outer.width() / 2;
  const int middle = window.center().y() - outer.height() / 2;
  const QPoint places[] = {
      {centred, keep.bottom() + 1 + gap},
      {centred, keep.top() - gap - outer.height()},
      {window.right() + 1 + gap, middle},
      {window.left() - gap - outer.width(), middle},
      {free.right() + 1 - outer.width(), free.bottom() + 1 - outer.height()},
      {free.left(), free.top()},
  };
  for (QPoint place : places) {
    QRect rect(place, outer);
    // Pulled sideways onto the screen, which does not bring it over keep vertically.
    if (rect.left() < free.left()) rect.moveLeft(free.left());
    if (rect.right() > free.right()) rect.moveRight(free.right());
    if (!free.contains(rect) || rect.intersects(keep)) continue;
    box->setGeometry(QRect(rect.topLeft() + QPoint(frame.left(), frame.top()), inside.size()));
    return;
  }
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect outer = rect();
  qDrawShadePanel(&painter, outer, palette(), false, 1);
  qDrawShadePanel(&painter, outer.adjusted(1, 1, -1, -1), palette(), true, 1);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent), TaskGenerator(std::random_device{}()) {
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
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, &TForm1::RestoreClearedRoles);
  connect(mTerme, &QPlainTextEdit::cursorPositionChanged, this, &TForm1::WorkChanged);
  connect(mTerme->document(), &QTextDocument::contentsChanged, this, &TForm1::DropMarksOnEdit);

#ifdef KALVORA_PRINT_MODULE
  PrintHandler = PrintThroughModule;
#endif
}

void TForm1::SetUpWindow(const TFonts& fonts) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Kalvora"));
  setFont(fonts.Sans(11));
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);
  resize(kOuterSize);

#ifdef KALVORA_WITH_ICON
  QIcon icon;
  for (const int size : {16, 32, 64, 128})
    icon.addPixmap(IconPixels(QStringLiteral(":/kalvora/icon/kalvora-%1.argb").arg(size), size));
  setWindowIcon(icon);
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

void TForm1::BuildBaseSetPanel(const TFonts& fonts) {
  Panel3 = Placed(new TPanel(this), "Panel3", {456, 128, 97, 137});
  Panel3->setFont(fonts.Symbol(32));

  Image1 = Placed(new QLabel(Panel3), "Image1", {2, 80, 93, 33});
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(false);
  BaseSetBitmap = BuiltInImage(QStringLiteral(":/kalvora/grundmenge.bmp"), "bmp");
  ShowBaseSetPicture();
  // Drawn anew when the palette or the screen's pixel density changes.
  Image1->installEventFilter(this);
  Image1->setAccessibleName(QStringLiteral("Grundmenge: ganze Zahlen"));
  Image1->setAccessibleDescription(
      QStringLiteral("Die Terme rechnen mit den ganzen Zahlen (G = Z)"));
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

void TForm1::ShowLevel() {
  const QString text = QStringLiteral("Stufe %1").arg(Level.Level());
  lStufe->setText(text);
  lStufe->setAccessibleName(text);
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
        AppendLines(Form->mTerme, Form->PendingStepLines, TLineRole::Shown);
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
    const TLineRole role = RoleOf(block);
    if (role != TLineRole::Pupil) ClearedRoles.emplace_back(number, role);
  }
  // As one edit, so that Ctrl+Z brings it all back.
  QTextCursor cursor(mTerme->document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  mTerme->setTextCursor(cursor);
  mTerme->setFocus(Qt::OtherFocusReason);
}

void TForm1::bAufgabeClick() {
  FinishRestoring();
  const std::string task = TaskGenerator.Next(Level.Level());
  Level.Generated(task);
  TaskGiven[task] = QDateTime::currentDateTime();
  SetTermText(task);
  // The task opens a block of its own, set apart from the lines above by an empty line.
  const std::vector<std::string> shown = StepLines();
  QStringList lines;
  if (!shown.empty() && !IsBlankLine(shown.back())) lines << QString();
  if (!lines.isEmpty()) AppendLines(mTerme, lines);
  AppendLines(mTerme, {QString::fromStdString(task)}, TLineRole::Task);
  SetStepEnabled(true);
  FocusSteps();
}

void TForm1::bPruefenClick() {
  FinishRestoring();
  ClearHintMarks();
  const std::vector<std::string> lines = StepLines();
  const std::vector<TLineRole> roles = StepRoles();
  TBlockCheck check = Checker.CheckBlockAt(lines, roles, CaretLine(), Var1Name(), Var2Name());
  const int hints = check.Verdicts.empty() ? 0 : HintsIn(check.First, lines);
  if (check.Finished && hints > 0)
    check.Message = texts::Finished(check.Result, check.Steps, hints, check.Ahead);
  // The level the task was made at, while the level still knows it.
  const int level = Level.MadeAt(check.Task);
  const int moved = Level.Checked(check);
  WorkChanged();
  // Only the tasks "&Aufgabe" gave are practice to record.
  if (check.GeneratedTask) Record(check, level, hints);
  QString message =
      QString::fromUtf8(check.Message.data(), static_cast<qsizetype>(check.Message.size()));
  if (moved != 0) {
    ShowLevel();
    message += QStringLiteral(" Weiter mit Stufe %1.").arg(Level.Level());
  }
  FocusSteps();
  if (check.FirstWrong) SelectLine(*check.FirstWrong);
  QMessageBox* box = ShowMessageBox(
      this, check.Warning ? QMessageBox::Warning : QMessageBox::Information, message, "PruefenBox");
  // The box stands clear of the line it is about and of the block's task.
  QRect keep;
  if (check.FirstWrong) keep = LineOnScreen(*check.FirstWrong);
  if (!check.Verdicts.empty()) keep = keep.united(LineOnScreen(check.First));
  if (!keep.isEmpty()) PlaceClearOf(box, keep, frameGeometry());
}

void TForm1::bTippClick() {
  FinishRestoring();
  ClearHintMarks();
  const std::vector<std::string> lines = StepLines();
  const size_t caret = CaretLine();
  // The stage goes by the block's last right line, which the hint finds; the stages differ
  // only in their message.
  THint hint = HintAt(lines, StepRoles(), caret, kFirstHintStage, Var1Name(), Var2Name());
  const int stage = hint.HasTerm ? HintStages.Press(hint.Line, hint.Term) : kFirstHintStage;
  hint.Message = HintMessage(hint, stage);
  if (hint.First < hint.End && !hint.Finished) ++HintsUsed[{hint.First, lines[hint.First]}];
  QRect keep;
  if (hint.HasTerm) {
    if (stage == kFirstHintStage) MarkOperations(hint);
    size_t line = hint.Line;
    if (stage == kLastHintStage && !hint.Next.empty()) line = WriteHintLine(hint);
    keep = LineOnScreen(line);
  }
  if (hint.First < hint.End) keep = keep.united(LineOnScreen(hint.First));
  FocusSteps();
  QMessageBox* box = ShowMessageBox(
      this, QMessageBox::Information,
      QString::fromUtf8(hint.Message.data(), static_cast<qsizetype>(hint.Message.size())),
      "TippBox");
  if (!keep.isEmpty()) PlaceClearOf(box, keep, frameGeometry());
}

int TForm1::HintsIn(size_t first, const std::vector<std::string>& lines) const {
  if (first >= lines.size()) return 0;
  const auto used = HintsUsed.find({first, lines[first]});
  return used == HintsUsed.end() ? 0 : used->second;
}

void TForm1::MarkOperations(const THint& hint) {
  const auto span = LineSpan(mTerme, hint.Line);
  if (!span || hint.Marks.empty()) return;
  // The marks count bytes of the line's UTF-8 text; the display counts UTF-16 units.
  QTextCursor line(mTerme->document());
  line.setPosition(span->first);
  line.setPosition(span->second, QTextCursor::KeepAnchor);
  const QByteArray bytes = line.selectedText().toUtf8();
  const auto units = [&](size_t offset) {
    const auto end = static_cast<qsizetype>(std::min<size_t>(offset, bytes.size()));
    return static_cast<int>(QString::fromUtf8(bytes.left(end)).size());
  };
  QTextCharFormat marked;
  marked.setBackground(QColor(255, 221, 87));
  marked.setForeground(QColor(Qt::black));
  QList<QTextEdit::ExtraSelection> marks;
  for (const auto& [first, end] : hint.Marks) {
    QTextCursor cursor(mTerme->document());
    cursor.setPosition(span->first + units(first));
    cursor.setPosition(span->first + units(end), QTextCursor::KeepAnchor);
    marks.append({cursor, marked});
  }
  mTerme->setExtraSelections(marks);
  MarkedLine = line;
  MarkedText = line.block().text();
}

void TForm1::ClearHintMarks() {
  if (MarkedLine.isNull()) return;
  MarkedLine = QTextCursor();
  MarkedText.clear();
  mTerme->setExtraSelections({});
}

void TForm1::DropMarksOnEdit() {
  if (!MarkedLine.isNull() && MarkedLine.block().text() != MarkedText) ClearHintMarks();
}

size_t TForm1::WriteHintLine(const THint& hint) {
  const auto span = LineSpan(mTerme, hint.Line);
  if (!span) return hint.Line;
  const QString next =
      QString::fromUtf8(hint.Next.data(), static_cast<qsizetype>(hint.Next.size()));
  QTextDocument* document = mTerme->document();
  QTextCursor cursor(document);
  cursor.setPosition(span->second);
  // One edit that Ctrl+Z takes back.
  cursor.beginEditBlock();
  cursor.insertBlock();
  cursor.insertText(next);
  const int written = cursor.blockNumber();
  // The rest of a paragraph broken with Shift+Enter stays a line of its own below.
  if (!cursor.atBlockEnd()) cursor.insertBlock();
  QTextBlock block = document->findBlockByNumber(written);
  block.setUserData(new TLineOrigin(TLineRole::Shown, block.text()));
  // The caret on a fresh line below it: an empty one that is there, or a new one.
  QTextBlock below = block.next();
  if (!below.isValid() || !below.text().isEmpty()) {
    cursor.setPosition(block.position() + block.length() - 1);
    cursor.insertBlock();
    cursor.block().setUserData(nullptr);
    below = cursor.block();
  }
  cursor.endEditBlock();
  cursor.setPosition(below.position());
  mTerme->setTextCursor(cursor);
  mTerme->ensureCursorVisible();
  return hint.Line + 1;
}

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
  QByteArray data = QStringLiteral("# Kalvora: %1, %2\n")
                        .arg(Name, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))
                        .toUtf8();
  data += text.toUtf8();
  TWriteOptions options;
  options.FollowLink = true;  // the file the learner chose, wherever a link leads
  if (const int error = WriteWholeFile(
          QFile::encodeName(path).toStdString(),
          std::string_view(data.constData(), static_cast<size_t>(data.size())), options);
      error != 0) {
    throw std::runtime_error(QStringLiteral("Die Datei kann nicht gespeichert werden: %1")
                                 .arg(GermanReason(error))
                                 .toStdString());
  }
}

void TForm1::OpenIntoDisplay(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("Die Datei kann nicht geöffnet werden: %1")
                                 .arg(file.errorString())
                                 .toStdString());
  }
  const QByteArray data = file.readAll();
  const std::string utf8 = AsUtf8(std::string_view(data.constData(), data.size()));
  std::vector<std::string> lines = SplitLines(utf8);
  if (!lines.empty() && lines.front().starts_with("# Kalvora: ")) lines.erase(lines.begin());
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines[i];
  }
  // A file that ends with a line break leaves the caret on a fresh line, as the display was.
  if (!lines.empty() && (data.endsWith('\n') || data.endsWith('\r'))) joined += '\n';
  // One edit that Ctrl+Z takes back; the file's lines are all the learner's.
  QTextCursor cursor(mTerme->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(QString::fromStdString(joined));
  cursor.endEditBlock();
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next())
    block.setUserData(nullptr);
  cursor.movePosition(QTextCursor::Start);
  mTerme->setTextCursor(cursor);
  mTerme->setFocus(Qt::OtherFocusReason);
}

void TForm1::Record(const TBlockCheck& check, int level, int hints) {
  TRecordEntry entry;
  const QDateTime now = QDateTime::currentDateTime();
  entry.Time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
  entry.Task = check.Task;
  entry.Level = level;
  if (check.Finished) {
    entry.Result = TRecordResult::Finished;
  } else if (check.FirstWrong) {
    entry.Result = TRecordResult::Wrong;
    const TLineVerdict& wrong = check.Verdicts.at(*check.FirstWrong - check.First);
    entry.Reason = ReasonName(wrong.Reason);
    entry.Rule = wrong.Rule;
  }
  entry.Hints = hints;
  if (const auto given = TaskGiven.find(check.Task); given != TaskGiven.end())
    entry.Seconds = given->second.secsTo(now);
  if (Store) {
    Store->AppendRecord(entry);  // kept by the store until it is written
  } else {
    UnsavedRecord.push_back(entry);
  }
}

QDialog* TForm1::ShowProgress() {
  TRecordRead record;
  if (Store) record = Store->ReadRecord();
  record.Entries.insert(record.Entries.end(), UnsavedRecord.begin(), UnsavedRecord.end());
  auto* view =
      new TProgressView(this, Level.Level(), record.Entries, QDate::currentDate(), record.Skipped);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setWindowModality(Qt::ApplicationModal);
  connect(view, &QDialog::finished, this, [this] { activateWindow(); });
  view->show();
  view->activateWindow();
  return view;
}

void TForm1::ShowStepMenu(const QPoint& position) {
  std::unique_ptr<QMenu> menu(mTerme->createStandardContextMenu(position));
  menu->addSeparator();
  menu->addAction(aSpeichern);
  menu->addAction(aOeffnen);
  menu->exec(mTerme->viewport()->mapToGlobal(position));
}

// --- Keeping the work -------------------------------------------------------------------

void TForm1::KeepWorkIn(TWorkStore* store) {
  Store = store;
  const QString saveYourself =
      QStringLiteral("Mit „Speichern unter…“ (Strg+S) kannst du deine Arbeit selbst sichern.");
  const TLockResult lock = Store->Lock();
  if (lock.State == TLockResult::HeldHere || lock.State == TLockResult::HeldElsewhere) {
    const QString where =
        lock.State == TLockResult::HeldHere
            ? QStringLiteral("Kalvora ist schon in einem anderen Fenster offen.")
            : QStringLiteral("Kalvora ist schon auf dem Computer „%1“ mit deinem Ordner offen.")
                  .arg(QString::fromStdString(lock.Host));
    ShowMessageBox(this, QMessageBox::Information,
                   QStringLiteral("%1 Was du hier machst, wird nicht gespeichert; das andere "
                                  "Fenster behält seine Arbeit. %2")
                       .arg(where, saveYourself),
                   "StoreBox");
    return;
  }
  if (lock.State == TLockResult::Taken) {
    LockTimer.start();
  } else {
    // Shown as it was kept, but nothing is written into a folder that refuses it.
    ShowMessageBox(
        this, QMessageBox::Warning,
        QStringLiteral("Der Ordner für deine Arbeit kann nicht beschrieben werden:\n"
                       "%1\n%2\n\nWas du hier machst, wird dort nicht gespeichert. %3")
            .arg(QDir::toNativeSeparators(Store->Folder()), GermanReason(lock.Error), saveYourself),
        "StoreBox");
  }
  QString problem;
  const TKeptWork work = Store->Load(problem);
  Restore(work);
  Changed = false;
  SaveTimer.stop();
  if (!problem.isEmpty()) ShowMessageBox(this, QMessageBox::Warning, problem, "StoreBox");
}

void TForm1::RestoreClearedRoles() {
  QTextDocument* document = mTerme->document();
  // The length first: most changes are no undoing of "&Löschen".
  if (ClearedRoles.empty() || document->characterCount() != ClearedText.size() + 1 ||
      document->toRawText() != ClearedText)
    return;
  for (const auto& [number, role] : ClearedRoles) {
    QTextBlock block = document->findBlockByNumber(number);
    if (block.isValid() && RoleOf(block) == TLineRole::Pupil)
      block.setUserData(new TLineOrigin(role, block.text()));
  }
}

void TForm1::WorkChanged() {
  if (!Store || Restoring) return;
  Changed = true;
  // From the first change on, not from the last: typing on and on still saves every 2 s.
  if (!SaveTimer.isActive()) SaveTimer.start();
}

bool TForm1::SaveWork() {
  SaveTimer.stop();
  if (!Store || !Changed || !Store->Saving()) return SaveFailure.isEmpty();
  QString error;
  if (!Store->Save(Work(), error)) {
    SaveFailure = error;
    if (!SaveFailureShown) {
      SaveFailureShown = true;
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
  const bool workLost = !SaveWork();
  const size_t entries = Store ? Store->UnwrittenRecord().size() : 0;
  const bool recordLost = Store && Store->Saving() && entries > 0;
  if (!workLost && !recordLost) return true;
  QStringList lost;
  if (workLost) lost << QStringLiteral("Deine Arbeit ist nicht gespeichert: %1").arg(SaveFailure);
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
  box.exec();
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
    const TLineRole role = RoleOf(block);
    if (role == TLineRole::Pupil) continue;
    work.Roles.resize(number + 1, kPupilLetter);
    work.Roles[number] = role == TLineRole::Task ? kTaskLetter : kShownLetter;
  }
  work.Caret = mTerme->textCursor().position();
  work.Level = Level.State();
  work.Name = Name;
  return work;
}

void TForm1::Restore(const TKeptWork& work) {
  FinishRestoring();
  Level.Restore(work.Level);
  ShowLevel();
  Name = work.Name;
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
    Level.Restore({});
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
  for (qsizetype number = 0; number < RestRoles.size() && block.isValid();
       ++number, block = block.next()) {
    const char letter = RestRoles[number];
    if (letter != kPupilLetter)
      block.setUserData(new TLineOrigin(letter == kTaskLetter ? TLineRole::Task : TLineRole::Shown,
                                        block.text()));
  }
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
    AppendLines(mTerme, {text}, TLineRole::Shown);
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

std::vector<std::string> TForm1::StepLines() const {
  std::vector<std::string> lines;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next()) {
    for (const QString& line : ParagraphLines(block))
      lines.push_back(line.toUtf8().toStdString());
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

size_t TForm1::CaretLine() const {
  const QTextCursor caret = mTerme->textCursor();
  const QTextBlock here = caret.block();
  qsizetype line = 0;
  for (QTextBlock block = mTerme->document()->begin(); block != here; block = block.next())
    line += ParagraphLines(block).size();
  line += here.text().left(caret.positionInBlock()).count(QChar::LineSeparator);
  return static_cast<size_t>(line);
}

std::vector<TLineRole> TForm1::StepRoles() const {
  std::vector<TLineRole> roles;
  for (QTextBlock block = mTerme->document()->begin(); block.isValid(); block = block.next()) {
    const TLineRole role = RoleOf(block);
    roles.insert(roles.end(), static_cast<size_t>(ParagraphLines(block).size()), role);
  }
  roles.resize(StepLines().size());
  return roles;
}

namespace {

// Where a line of a memo begins and ends, counted as StepLines counts lines; nothing when
// there is no such line.
std::optional<std::pair<int, int>> LineSpan(const QPlainTextEdit* memo, size_t line) {
  for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
    const QStringList parts = ParagraphLines(block);
    const auto count = static_cast<size_t>(parts.size());
    if (line >= count) {
      line -= count;
      continue;
    }
    qsizetype start = block.position();
    for (size_t i = 0; i < line; ++i)
      start += parts[static_cast<qsizetype>(i)].size() + 1;
    const qsizetype end = start + parts[static_cast<qsizetype>(line)].size();
    return std::pair{static_cast<int>(start), static_cast<int>(end)};
  }
  return std::nullopt;
}

}  // namespace

void TForm1::SelectLine(size_t line) {
  const auto span = LineSpan(mTerme, line);
  if (!span) return;
  // The caret at the line's start, so that a long line is shown from its beginning.
  QTextCursor cursor(mTerme->document());
  cursor.setPosition(span->second);
  cursor.setPosition(span->first, QTextCursor::KeepAnchor);
  mTerme->setTextCursor(cursor);
  mTerme->ensureCursorVisible();
}

QRect TForm1::LineOnScreen(size_t line) const {
  const auto span = LineSpan(mTerme, line);
  if (!span) return {};
  QTextCursor start(mTerme->document());
  start.setPosition(span->first);
  QTextCursor end(mTerme->document());
  end.setPosition(span->second);
  const QRect first = mTerme->cursorRect(start);
  const QRect last = mTerme->cursorRect(end);
  // The whole width of the display, for a wrapped line as for a short one.
  QRect rect(0, first.top(), mTerme->viewport()->width(), last.bottom() - first.top() + 1);
  rect = rect.intersected(mTerme->viewport()->rect());
  if (rect.isEmpty()) return {};
  return QRect(mTerme->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

// --- Window events ----------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
  if (!MayCloseUnsaved()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;
  if (!Shown) {
    Shown = true;
    PlaceOnScreen();
  }
  FitOuterSize();
  // Without a window manager (a bare X server) no window becomes active by itself.
  activateWindow();
  RunGuarded(this, [this] { FormShow(); });
}

// A window manager reports its frame only once it has framed and placed the window, which
// shows as the window moving and becoming active.
void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) FitOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  FitOuterSize();
}

void TForm1::FitOuterSize() {
  if (OuterSizeSettled) return;
  // Sized by someone else (the user, the window manager): that size stays.
  if (FittedSize.isValid() && size() != FittedSize) {
    OuterSizeSettled = true;
    return;
  }
  QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // Asked before the manager has described its frame, Qt measures a frame that is not
  // yet drawn, which comes out negative: not known yet.
  if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
    frame = QMargins();
  FittedSize = kOuterSize.shrunkBy(frame);
  if (size() != FittedSize) resize(FittedSize);
  if (!frame.isNull()) {
    OuterSizeSettled = true;
    // Placed before the frame was known, the window stood where the frame should.
    PlaceOnScreen();
  }
}

void TForm1::ShowBaseSetPicture() {
  QImage picture = BaseSetBitmap.convertToFormat(QImage::Format_RGB32);
  const QRgb face = Image1->palette().color(QPalette::Button).rgb();
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    std::replace(line, line + picture.width(), kBitmapFace, face);
  }
  // On a denser screen each pixel becomes a square of whole device pixels, so that Qt
  // does not blur the picture when it scales it up.
  const int factor = static_cast<int>(std::ceil(Image1->devicePixelRatioF()));
  if (factor > 1) {
    picture =
        picture.scaled(picture.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    picture.setDevicePixelRatio(factor);
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
}

void TForm1::PlaceOnScreen() {
  const QRect free = screen()->availableGeometry();
  move(free.x() + (free.width() - kOuterSize.width()) / 2,
       free.y() + (free.height() - kOuterSize.height()) / 2);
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

void ShowErrorBox(QWidget* window, const QString& message) {
  ShowMessageBox(window, QMessageBox::Critical, message, "ErrorBox");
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

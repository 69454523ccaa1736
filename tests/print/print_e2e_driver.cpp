// Drives the real window's "&Drucken" on the offscreen platform, and checks the document
// that reached the print system.
//
//   print_e2e_driver print <display> <outdir> <expect>
//     display: steps | long_lines | few
//     expect: outcomes of successive clicks, comma-separated: printed, beep, no-printer,
//     no-default, no-module (the print module is missing);
//     before every click but the first, the command in KALVORA_E2E_BETWEEN runs.
//     Fills the step display, clicks "&Drucken", checks the message box and the beeps
//     against <expect>, and writes the display's lines to <outdir>/expected.txt.
//   print_e2e_driver check <pdf> <expected.txt> <rows | unwrapped>
//     rows: one page, every printed line in its place, blank lines included.
//     unwrapped: several pages; the text, with the wrapping undone, is the whole document,
//     and nothing lies outside the margins.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/main_window.h"
#include "print/printer_channel.h"

namespace {

using kalvora::TForm1;

// Returns 1 so that a caller can write "return Fail(...)" and the value travels up to main as the
// exit status. 0 means passed and 2 a wrong command line.
int Fail(const QString& message) {
  std::fprintf(stderr, "FAIL: %s\n", message.toUtf8().constData());
  return 1;
}

// Handling one event can queue further ones, so a single round might leave windows half updated.
// The rounds are bounded and do not wait for time to pass: only what is already queued gets done.
void Settle() {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
}

// Print refuses to go on if this yields fewer than six lines, so a step button that does nothing
// cannot pass unnoticed behind the two lines typed at the end.
void FillSteps(TForm1& form) {
  // Real steps through the step button, then lines a user typed, with umlauts.
  for (const char* term : {"(17+4)*3-(10-4)/2", "7/2+1"}) {
    form.eTerm->setText(QString::fromUtf8(term));
    form.eTermEnter();
    // Clicks until the button disables itself, at most 20 times, so a term that never finishes
    // cannot hang the driver. Settling after each click makes the loop condition see the button's
    // new state.
    for (int i = 0; i < 20 && form.Berechne->isEnabled(); ++i) {
      form.Berechne->click();
      Settle();
    }
  }
  form.mTerme->appendPlainText(QStringLiteral("Übung für Jürgen: Größe ändern, Maß halten"));
  form.mTerme->appendPlainText(QStringLiteral("ÄÖÜ äöü ß (12+3)*4"));
}

void FillLongLines(TForm1& form) {
  QStringList lines;
  for (int i = 1; i <= 200; ++i) {
    QString line = QStringLiteral("Zeile %1: ").arg(i, 3, 10, QLatin1Char('0'));
    // Words that can be broken at blanks, then one long run without any blank.
    for (int k = 0; k < 8; ++k)
      line += QStringLiteral("(%1+%2)*Größe ").arg(i * 7 + k).arg(k);
    // With no blank in it, this run can only be broken between characters if it does not fit the
    // width. The two-byte «ü» would expose a break that counts bytes.
    for (int k = 0; k < 30; ++k)
      line += QStringLiteral("%1ü").arg(i * 13 + k);
    lines << line;
  }
  form.mTerme->setPlainText(lines.join(QLatin1Char('\n')));
}

// True when no command is set, so a run without the variable just clicks again. A command that
// does not start, takes over 30 seconds, crashes or returns non-zero counts as failed.
bool Between() {
  const QByteArray command = qgetenv("KALVORA_E2E_BETWEEN");
  if (command.isEmpty()) return true;
  QProcess process;
  process.start(QStringLiteral("bash"), {QStringLiteral("-c"), QString::fromLocal8Bit(command)});
  // The exit status is tested before the code, since the code of a crashed process means nothing.
  return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

// Clicks "&Drucken" once and checks the outcome: "printed" (no message box, no beep),
// "beep" (one beep, no message box), "no-printer", "no-default" or "no-module" (that
// message box, no beep).
int ClickPrint(TForm1& form, const std::vector<std::string>& before, int& beeps,
               const QString& outcome) {
  // This is the caller's counter, which the handler connected in Print raises during the click. It
  // is reset here so that each click is judged alone.
  beeps = 0;
  // The click has to return while a message box is still open, since the boxes are collected
  // afterwards. A box that ran its own blocking loop would stop the driver here.
  form.bDruck->click();
  Settle();

  QStringList boxes;
  // The application also lists hidden top-level widgets, so only visible boxes count. Each one is
  // closed at once, otherwise it would be counted again after the next click.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
      boxes << box->text();
      box->close();
    }
  }
  Settle();

  // Compared for each outcome, failures included: printing must leave the display as it was.
  if (form.StepLines() != before) return Fail(QStringLiteral("printing changed the display"));
  if (outcome == QLatin1String("beep")) {
    if (!boxes.isEmpty()) return Fail(QStringLiteral("message box: ") + boxes.join(" | "));
    if (beeps != 1) return Fail(QStringLiteral("%1 beep(s), wanted 1").arg(beeps));
    std::printf("one beep\n");
    return 0;
  }
  // From here on the expected outcomes are silent, so a single beep is a failure.
  if (beeps != 0) return Fail(QStringLiteral("%1 beep(s)").arg(beeps));
  // Only the start of the text is compared. What follows is the reason for the failed load, which
  // is printed for the log.
  if (outcome == QLatin1String("no-module")) {
    if (boxes.size() != 1 ||
        !boxes[0].startsWith(QStringLiteral("Die Druckfunktion kann nicht geladen werden: ")))
      return Fail(
          QStringLiteral("message boxes [%1], wanted the missing module").arg(boxes.join(" | ")));
    std::printf("message box: %s\n", boxes[0].toUtf8().constData());
    return 0;
  }
  if (outcome == QLatin1String("printed")) {
    if (!boxes.isEmpty()) return Fail(QStringLiteral("message box: ") + boxes.join(" | "));
    std::printf("printed\n");
    return 0;
  }
  const QString wanted =
      QString::fromUtf8(outcome == QLatin1String("no-default") ? kalvora::kNoDefaultPrinterText
                                                               : kalvora::kNoPrinterText);
  // Comparing whole lists demands exactly one box with exactly this text; no box, or a second one,
  // fails as well.
  if (boxes != QStringList{wanted})
    return Fail(QStringLiteral("message boxes [%1], wanted [%2]").arg(boxes.join(" | "), wanted));
  std::printf("message box: %s\n", wanted.toUtf8().constData());
  return 0;
}

int Print(const QString& display, const QString& outdir, const QString& expect) {
  TForm1 form;
  form.show();
  Settle();
  int beeps = 0;
  // Connected before the first click, so no beep is missed. The handler runs while this function's
  // event loop calls do, and writes to the local counter.
  QObject::connect(&form, &TForm1::Beeped, [&beeps] { ++beeps; });

  if (display == QLatin1String("steps")) {
    FillSteps(form);
  } else if (display == QLatin1String("long_lines")) {
    FillLongLines(form);
  } else {
    form.mTerme->setPlainText(QStringLiteral("(1+2)*3\n3*3\n9"));
  }
  // One snapshot serves twice: it becomes expected.txt, and each click is checked against it.
  const std::vector<std::string> before = form.StepLines();
  if (display == QLatin1String("steps") && before.size() < 6)
    return Fail(QStringLiteral("the step button gave too few lines: %1").arg(before.size()));

  QFile out(outdir + QStringLiteral("/expected.txt"));
  if (!out.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write expected.txt"));
  // Each line gets a line break, the last one too. Check relies on that when it drops the empty
  // piece after the final break.
  for (const std::string& line : before) {
    out.write(line.data(), static_cast<qint64>(line.size()));
    out.write("\n");
  }
  out.close();

  // One click per expected outcome; between clicks the script's command changes the print
  // system, and the next click must see the change.
  const QStringList outcomes = expect.split(QLatin1Char(','));
  // The command runs before each click but the first, so N outcomes mean N clicks and N-1
  // commands. The same window is kept throughout, which is what shows whether it notices a changed
  // print system.
  for (qsizetype i = 0; i < outcomes.size(); ++i) {
    if (i > 0 && !Between()) return Fail(QStringLiteral("the command between clicks failed"));
    if (const int rc = ClickPrint(form, before, beeps, outcomes[i]); rc != 0) return rc;
  }
  return 0;
}

// --- Checking the delivered document ------------------------------------------------------

struct TWord {
  // Coordinates are in points, counted from the top left corner of the page, so a larger Y lies
  // further down.
  QString Text;
  double XMin, YMin, XMax, YMax;
};
struct TLine {
  std::vector<TWord> Words;
  double YMin = 0;
  // Joins the words with single blanks. The number of blanks between words is lost here, so
  // expected text must be simplified before it is compared.
  QString Text() const {
    QStringList parts;
    for (const TWord& w : Words)
      parts << w.Text;
    return parts.join(QLatin1Char(' '));
  }
};
struct TPage {
  double Width = 0, Height = 0;
  std::vector<TLine> Lines;
};

// Reads pdftotext's nested page, line and word elements into the last page and last line added;
// other elements are passed over. Returns false if the tool fails or its XML is broken, and pages
// may then be partly filled.
bool ReadPages(const QString& pdf, std::vector<TPage>& pages) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                 pdf, QStringLiteral("-")});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return false;
  QXmlStreamReader xml(process.readAllStandardOutput());
  auto number = [&xml](const char* name) { return xml.attributes().value(name).toDouble(); };
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("page")) {
      pages.push_back({number("width"), number("height"), {}});
    } else if (xml.name() == QLatin1String("line") && !pages.empty()) {
      pages.back().Lines.push_back({{}, number("yMin")});
    } else if (xml.name() == QLatin1String("word") && !pages.empty() &&
               !pages.back().Lines.empty()) {
      // The box is taken before readElementText, which moves the reader to the end tag, where the
      // attributes are gone.
      TWord word{{}, number("xMin"), number("yMin"), number("xMax"), number("yMax")};
      word.Text = xml.readElementText();
      pages.back().Lines.back().Words.push_back(word);
    }
  }
  return !xml.hasError();
}

QString Simplified(const QString& text) {
  return text.simplified();
}

QString WithoutBlanks(const QString& text) {
  QString result;
  for (QChar c : text)
    if (!c.isSpace()) result += c;
  return result;
}

// Rebuilds the printed document as blank line, heading, blank line, display, and compares the PDF
// with it. "rows" checks where each line stands on one page; "unwrapped" ignores line breaks and
// checks completeness and margins.
int Check(const QString& pdf, const QString& expectedFile, const QString& mode) {
  QFile in(expectedFile);
  if (!in.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read ") + expectedFile);
  QStringList document{QString(), QString::fromUtf8(kalvora::kPrintHeading), QString()};
  QStringList display = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  display.removeLast();  // after the last line break
  document += display;

  std::vector<TPage> pages;
  if (!ReadPages(pdf, pages) || pages.empty())
    return Fail(QStringLiteral("pdftotext could not read ") + pdf);
  // Millimetres to points: 72 points make an inch of 25.4 mm.
  const double margin = kalvora::kPrintMarginMm * 72.0 / 25.4;

  if (mode == QLatin1String("rows")) {
    if (pages.size() != 1) return Fail(QStringLiteral("%1 pages, wanted 1").arg(pages.size()));
    const std::vector<TLine>& lines = pages[0].Lines;
    if (lines.size() < 2) return Fail(QStringLiteral("too few lines printed"));
    // The line pitch is not known here, so it is taken as the smallest gap between neighbouring
    // lines. Gaps of up to 1 point are ignored as the same row. This needs two lines of text in
    // adjacent rows somewhere on the page.
    double pitch = 1e9;
    for (std::size_t i = 1; i < lines.size(); ++i)
      if (lines[i].YMin - lines[i - 1].YMin > 1)
        pitch = std::min(pitch, lines[i].YMin - lines[i - 1].YMin);
    // Place every printed line in its row; rows without text are the empty lines.
    QStringList rows;
    for (const TLine& line : lines) {
      // With a margin of 50 and a pitch of 12, a line at 62.5 gives 1.04 and lands in row 1, the
      // heading's. More than 0.3 off a whole row counts as misplaced.
      const double rowf = (line.YMin - margin) / pitch;
      const long row = std::lround(rowf);
      if (row < 0 || std::abs(rowf - static_cast<double>(row)) > 0.3)
        return Fail(
            QStringLiteral("line '%1' is off the line grid (row %2)").arg(line.Text()).arg(rowf));
      while (rows.size() <= row)
        rows << QString();
      if (!rows[row].isEmpty()) return Fail(QStringLiteral("two lines in row %1").arg(row));
      rows[row] = line.Text();
    }
    // Blank lines at the end leave no trace in the PDF, so the rows are filled up. The loop below
    // runs to the longer list, so surplus printed rows are caught too.
    while (rows.size() < document.size())
      rows << QString();
    for (qsizetype i = 0; i < std::max(rows.size(), document.size()); ++i) {
      const QString got = i < rows.size() ? Simplified(rows[i]) : QString();
      const QString want = i < document.size() ? Simplified(document[i]) : QString();
      if (got != want)
        return Fail(QStringLiteral("row %1: printed '%2', wanted '%3'").arg(i).arg(got, want));
    }
    std::printf("%lld rows as expected\n", static_cast<long long>(document.size()));
    return 0;
  }

  // unwrapped
  if (pages.size() < 2) return Fail(QStringLiteral("only %1 page").arg(pages.size()));
  QString printed;
  qsizetype printedLines = 0;
  for (const TPage& page : pages) {
    for (const TLine& line : page.Lines) {
      ++printedLines;
      for (const TWord& w : line.Words) {
        printed += w.Text;
        // One point of slack on each side absorbs rounding in the reported boxes.
        if (w.XMin < margin - 1 || w.XMax > page.Width - margin + 1 || w.YMin < margin - 1 ||
            w.YMax > page.Height - margin + 1)
          return Fail(QStringLiteral("'%1' lies outside the margins").arg(w.Text));
      }
    }
  }
  // Wrapping adds line breaks and may swallow blanks, so all white space is removed on both sides.
  // This mode therefore proves that no other character is lost, added or moved, but says nothing
  // about blanks.
  const QString wanted = WithoutBlanks(document.join(QString()));
  if (WithoutBlanks(printed) != wanted) {
    const QString got = WithoutBlanks(printed);
    qsizetype at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
      ++at;
    return Fail(QStringLiteral("text differs at character %1: printed '%2', wanted '%3'")
                    .arg(at)
                    .arg(got.mid(at, 40), wanted.mid(at, 40)));
  }
  // Lines with text print at least one line each, and blank ones give none. Only more printed
  // lines than this prove that something was wrapped.
  const qsizetype nonEmpty = std::count_if(document.begin(), document.end(),
                                           [](const QString& s) { return !s.trimmed().isEmpty(); });
  if (printedLines <= nonEmpty)
    return Fail(QStringLiteral("no line was wrapped (%1 printed lines)").arg(printedLines));
  std::printf("%zu pages, %lld printed lines for %lld display lines, text complete\n", pages.size(),
              static_cast<long long>(printedLines), static_cast<long long>(display.size()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Taken from Qt, not from argv, because Qt removes its own options such as "-platform". Five
  // entries are the program's name, the mode and three arguments.
  const QStringList args = QApplication::arguments();
  if (args.size() == 5 && args[1] == QLatin1String("print"))
    return Print(args[2], args[3], args[4]);
  if (args.size() == 5 && args[1] == QLatin1String("check"))
    return Check(args[2], args[3], args[4]);
  std::fprintf(stderr, "usage: print_e2e_driver print|check ...\n");
  return 2;
}

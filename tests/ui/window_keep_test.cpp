// The learner's work kept: across starts in the data folder (a window closed and a new one
// opened on the same folder is what the next start sees), undoable Löschen, and the display
// saved to and opened from a file. Every test has a fresh data folder of its own.
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "practice/record.h"
#include "practice/safe_write.h"
#include "practice/tasks.h"
#include "step/plain_window.h"
#include "ui/main_window.h"
#include "ui/progress_view.h"
#include "ui/work_store.h"
#include "window_test_support.h"

using kalvora::TForm1;
using kalvora::TLineRole;
using kalvora::TWorkStore;
using kalvora::testing::OpenMessageBox;
using kalvora::testing::Solution;

namespace {

// A file that cannot be opened gives the same empty array as an empty one, so a comparison with
// QByteArray() holds for both.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly empties a file that is already there, so the data replaces the old content. The folder
// must exist, since none is made here.
bool WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The other files of a folder, by name, with their contents.
QMap<QString, QByteArray> Files(const QString& folder) {
  // A QMap keeps its keys sorted, so two snapshots of a folder compare equal whatever order the
  // disk lists them in, and first() and firstKey() belong to the same file.
  QMap<QString, QByteArray> files;
  // The lock belongs to a running window and is no work, so leaving it out lets the tests count
  // and compare just the learner's files. QDir::Files also passes over FIFOs and sockets.
  for (const QString& name : QDir(folder).entryList(QDir::Files))
    if (name != QLatin1String("kalvora.lock")) files[name] = ReadFile(folder + '/' + name);
  return files;
}

// Makes folder read-only for this process: by its permissions, or for root (whom they do not
// stop) by a read-only bind mount in a mount namespace of this test's own.
bool MakeReadOnly(const QString& folder) {
  // The system calls below take bytes in the file system's encoding, not a QString.
  const QByteArray path = QFile::encodeName(folder);
  // Mode 0555 still lets the folder be listed and its files be read, so kept work can load while
  // creating, renaming or deleting an entry fails.
  if (geteuid() != 0) return ::chmod(path.constData(), 0555) == 0;
  // Being static, this runs once per process and its result stands for later calls. The private
  // remount keeps the read-only mounts made below from spreading to the namespace the process came
  // from.
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  // It takes two calls because Linux ignores the read-only flag when a bind mount is first made;
  // it takes effect in the remount of that bind. If either call fails, the result is false and the
  // caller can skip its test.
  return own && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
             0;
}

// A window that keeps its work in a folder, as the program's start makes it.
struct TStart {
  std::unique_ptr<TWorkStore> Store;
  std::unique_ptr<TForm1> Form;
  // When the constructor returns, the window is on the screen and has been given its folder, so a
  // test can look for the start's message box at once. Where the box may come later, tests wait
  // with QTRY_VERIFY instead.
  TStart(const QString& folder) {
    Form = std::make_unique<TForm1>();
    Form->show();
    Store = std::make_unique<TWorkStore>(folder);
    Form->KeepWorkIn(Store.get());
  }
  // The window was handed a bare pointer to the store, so it must go first. The order of the two
  // members would give the same result; changing either needs a look at the other.
  ~TStart() {
    Form.reset();
    Store.reset();
  }
};

// A disk with room for `room` bytes more; then every write fails as a full disk's does.
kalvora::TWriteCall DiskWithRoom(size_t room) {
  // The count is shared, so copies of the returned function draw on the same remaining room
  // instead of each having a full disk of its own.
  auto left = std::make_shared<size_t>(room);
  return [left](int fd, const void* data, size_t size) -> ssize_t {
    // errno must be set before returning -1, because the caller takes the reason for the failure
    // from it, as with the real write().
    if (*left == 0) {
      errno = ENOSPC;
      return -1;
    }
    // A write larger than the room is cut short, as on a real disk. With room for 20 bytes, a
    // write of 50 returns 20, and the next call for the other 30 fails with ENOSPC.
    const ssize_t n = ::write(fd, data, std::min(size, *left));
    // A failed write must leave the count alone: -1 turned into a size_t and subtracted would
    // raise it by one.
    if (n > 0) *left -= static_cast<size_t>(n);
    return n;
  };
}

// What the window's end asked while end ran: the question's text ("" when it asked
// nothing), answered with the button of that caption, and how many other message boxes stood
// beside it.
struct TEndeQuestion {
  QString Asked;
  int OtherBoxes = 0;
};

// The timer fires only while end runs an event loop, as a modal question does. If end returns
// without one, no tick comes and Asked stays empty, which the tests read as "no question". The
// caption must match a button exactly, since otherwise nothing is clicked and the question stays
// open.
TEndeQuestion AskedAtEnde(const QString& button, const std::function<void()>& end) {
  TEndeQuestion question;
  QTimer answer;
  answer.setInterval(20);
  // Capturing by reference is sound because the timer is a local of the same function: the
  // connection ends with it, before the captured variables can be used again.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QMessageBox* ende = nullptr;
    int others = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      // Closed boxes can still be among the top-level widgets until they are deleted, so hidden
      // ones are not counted.
      if (!box || !box->isVisible()) continue;
      if (box->objectName() == QLatin1String("EndeBox")) {
        ende = box;
      } else {
        ++others;
      }
    }
    // No question yet: the next tick looks again. Other boxes seen until then are not recorded,
    // because what matters is which ones stand beside the question.
    if (!ende) return;
    // Text and count are taken before the click, which ends the question.
    question.Asked = ende->text();
    question.OtherBoxes = others;
    for (QAbstractButton* choice : ende->buttons())
      if (choice->text() == button) choice->click();
  });
  answer.start();
  end();
  return question;
}
// The box the window opened, read and closed.
QString TakeBox() {
  // With no box open the result is empty, so TakeBox().isEmpty() is how the tests state that the
  // window said nothing.
  QMessageBox* box = OpenMessageBox();
  if (!box) return {};
  // The text is copied out before close(), after which the box may no longer be used.
  const QString text = box->text();
  box->close();
  // Runs the events that closing left behind, so that the next look for a box does not meet this
  // one halfway gone.
  QCoreApplication::processEvents();
  return text;
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after it. A slot
// named like a test plus _data fills that test's table, and the test then runs once for each row,
// again with a fresh folder.
class TWindowKeepTest : public QObject {
  Q_OBJECT

 private:
  // Made anew in init() and deleted with its content in cleanup(). Files that must lie outside the
  // window's own folder, such as link targets and exported texts, go directly into it.
  std::unique_ptr<QTemporaryDir> data;
  // A subfolder that init() does not create. Tests can thus begin with no folder at all, make it
  // themselves with mkpath, or put a plain file in its place.
  QString Folder() const { return data->path() + QStringLiteral("/Kalvora"); }

  // Each character is sent as text with an unknown key code, so that "ß" or "·" works on any
  // keyboard layout. It goes straight to the widget, whether or not that has the focus. Line
  // breaks are sent apart from this, as Key_Return.
  static void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }

 private slots:
  void init() {
    data = std::make_unique<QTemporaryDir>();
    QVERIFY(data->isValid());
    // Set again for every test, since dataFolderFromTheEnvironment() removes it.
    qputenv("KALVORA_DATA_DIR", Folder().toUtf8());
  }

  // Runs after a failed test too, where boxes may still stand open; left there, they would be
  // taken for boxes of the next test.
  void cleanup() {
    while (OpenMessageBox())
      TakeBox();
    ::umount2(QFile::encodeName(Folder()).constData(), MNT_DETACH);  // of a read-only folder
    // Comes after the unmount above, because files under a read-only mount could not be deleted.
    // Where nothing was mounted, the unmount fails and its result is ignored.
    data.reset();
  }

  // With the variable set, the folder is exactly its value. Without it the place depends on the
  // user's system, so just the last part of the path is checked.
  void dataFolderFromTheEnvironment() {
    QCOMPARE(TWorkStore::DefaultFolder(), Folder());
    qunsetenv("KALVORA_DATA_DIR");
    QVERIFY(TWorkStore::DefaultFolder().endsWith(QStringLiteral("/Kalvora")));
  }

  // The expected values live outside the inner block, whose end destroys the first window and its
  // store. Only then may the second start open the folder; with both alive it would be refused, as
  // secondWindowSavesNothing() shows.
  void keptAcrossStarts() {
    std::vector<std::string> lines;
    std::vector<TLineRole> roles;
    QString text;
    int caret = 0;
    {
      TStart first(Folder());
      TForm1& form = *first.Form;
      QVERIFY(TakeBox().isEmpty());  // nothing kept yet, nothing to say
      // A fixed seed gives the same tasks in every run.
      form.TaskGenerator = kalvora::TTaskGenerator(3);
      form.bAufgabe->click();
      form.Berechne->click();
      Type(form.mTerme, QStringLiteral("Grüße, ß · €"));
      // The level and its open tasks go with it.
      form.bAufgabe->click();
      QCOMPARE(form.PracticeLevel(), 1);
      QTextCursor cursor = form.mTerme->textCursor();
      // Position 3 is neither the start nor the end, so a caret that was merely left at a default
      // place would not pass the comparison below.
      cursor.setPosition(3);
      form.mTerme->setTextCursor(cursor);
      lines = form.StepLines();
      roles = form.StepRoles();
      text = form.mTerme->toPlainText();
      caret = form.mTerme->textCursor().position();
      // Makes sure that the roles to be compared hold something other than the learner's own
      // lines.
      QCOMPARE(roles.front(), TLineRole::Task);
      form.close();
    }
    TStart second(Folder());
    TForm1& form = *second.Form;
    QVERIFY(TakeBox().isEmpty());
    QCOMPARE(form.mTerme->toPlainText(), text);
    QCOMPARE(form.StepLines(), lines);
    QCOMPARE(form.StepRoles(), roles);
    QCOMPARE(form.mTerme->textCursor().position(), caret);
    QCOMPARE(form.lStufe->text(), QStringLiteral("Stufe 1"));
    // The term field starts empty.
    QVERIFY(form.eTerm->text().isEmpty());
  }

  // The work is written through a store instead of a window, so that level 3 can be tested without
  // practising up to it.
  void levelKept() {
    kalvora::TKeptWork work;
    work.Text = "1+2\n";
    work.Level.Current = 3;
    work.Level.Row = 1;
    work.Level.Tasks = {{"1+2", 3}};
    {
      TWorkStore store(Folder());
      // The lock is taken before saving, as a window would hold it, and the block ends before the
      // start below so that the folder is free again.
      QCOMPARE(store.Lock().State, kalvora::TLockResult::Taken);
      QString error;
      QVERIFY2(store.Save(work, error), qPrintable(error));
    }
    TStart start(Folder());
    QCOMPARE(start.Form->PracticeLevel(), 3);
    QCOMPARE(start.Form->lStufe->text(), QStringLiteral("Stufe 3"));
    // Compares the whole level, with its row and open tasks, which the label does not show.
    QCOMPARE(start.Form->Work().Level, work.Level);
  }

  // The column says what the learner does while the display is still being filled. The empty value
  // matches no branch of the test, so the text is simply waited for.
  void longDisplayPutBackInParts_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("left alone") << "";
    QTest::newRow("typed into at once") << "type";
    QTest::newRow("clicked into at once") << "click";
    QTest::newRow("closed at once") << "close";
  }

  void longDisplayPutBackInParts() {
    // Megabytes of work come back whole, however soon the learner starts.
    QFETCH(QString, then);
    kalvora::TKeptWork work;
    QString text;
    // Each round adds four paragraphs: a task, its result, a word and an empty line. For i = 0
    // these are "0*(3+4)", "0*7", "Übung" and "".
    for (int i = 0; text.size() < 3000000; ++i)
      text += QStringLiteral("%1*(3+4)\n%1*7\nÜbung\n\n").arg(i);
    // "Ü" takes two bytes in UTF-8, so positions in the kept bytes and in the display drift apart
    // further with each round. The caret below is counted in characters of the QString.
    work.Text = text.toUtf8();
    // Every task line, the last block's program line and a line struck by Tipp.
    const qsizetype paragraphs = text.count(QLatin1Char('\n')) + 1;
    // One role letter per paragraph, without the empty one after the last break. N rounds make
    // 4N+1 paragraphs and thus 4N letters, with 't' at 0, 4, 8 and so on.
    for (qsizetype i = 0; i + 1 < paragraphs; ++i)
      work.Roles += i % 4 == 0 ? 't' : 'p';
    // With 4N+1 paragraphs this is index 4N-3, the "%1*7" line of the last round. A role so close
    // to the end shows that the last part gets its roles too.
    work.Roles[paragraphs - 4] = 's';
    work.Roles[1] = 'x';
    // The window's own Work() is compared with this string below and gives no trailing 'p'. Here
    // the two letters after the 's' go, which leaves 4N-2.
    while (work.Roles.endsWith('p'))
      work.Roles.chop(1);
    // The text ends in "Übung" and two breaks, so three characters before the end is between "n"
    // and "g", in the part that is put back last.
    work.Caret = static_cast<int>(text.size()) - 3;
    {
      TWorkStore store(Folder());
      QCOMPARE(store.Lock().State, kalvora::TLockResult::Taken);
      QString error;
      QVERIFY(store.Save(work, error));
    }
    const QByteArray saved = ReadFile(Folder() + QStringLiteral("/work.kalvora"));
    TStart start(Folder());
    TForm1& form = *start.Form;
    // Proves that the display is still incomplete here, so that the actions below really meet it
    // halfway. Without this check a text loaded in one go would pass unnoticed.
    QVERIFY(form.mTerme->document()->characterCount() < text.size());
    if (then == QLatin1String("type")) {
      form.mTerme->setFocus();
      // The "x" must land at the kept caret near the end, although that part of the text may not
      // be there yet. The expected text and caret move along by one character.
      Type(form.mTerme, QStringLiteral("x"));
      text.insert(work.Caret, QLatin1Char('x'));
      ++work.Caret;
    } else if (then == QLatin1String("click")) {
      // Which character lies under the point depends on the font, so the expected caret is read
      // back from the window. What is tested is that filling in the rest does not move it.
      QTest::mouseClick(form.mTerme->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
      work.Caret = form.mTerme->textCursor().position();
    } else if (then == QLatin1String("close")) {
      form.close();
      // Closing halfway must not save the part shown so far over the complete work.
      QCOMPARE(ReadFile(Folder() + QStringLiteral("/work.kalvora")), saved);
      return;
    }
    // The rest arrives through the event loop, which QTRY_COMPARE keeps running until the texts
    // match or its time is up.
    QTRY_COMPARE(form.mTerme->toPlainText(), text);
    QCOMPARE(form.mTerme->textCursor().position(), work.Caret);
    const kalvora::TKeptWork back = form.Work();
    QCOMPARE(back.Roles, work.Roles);
    // Block 1 is the line given role 'x' above; its strike-through has to come back with the text.
    QVERIFY(form.mTerme->document()
                ->findBlockByNumber(1)
                .begin()
                .fragment()
                .charFormat()
                .fontStrikeOut());
    // Putting back is no edit: Ctrl+Z takes back only what was typed.
    QCOMPARE(form.mTerme->document()->availableUndoSteps(), then == QLatin1String("type") ? 1 : 0);
  }

  // Differs from the "text not UTF-8" row of unreadableFileSetAside() in where the bad byte lies:
  // here the first part has been shown before it is reached.
  void textNotUtf8FoundWhilePuttingBack() {
    // A file whose text goes wrong deep inside is found out while it is put back: the box,
    // an empty window, and the file set aside as it was.
    kalvora::TKeptWork work;
    // 100,000 rounds of 7 bytes put 700,000 bytes of good text before the byte 0xff, which cannot
    // occur in UTF-8.
    for (int i = 0; i < 100000; ++i)
      work.Text += "1+2\n3\n\n";
    work.Text += "\xff\n";
    // Level 3 is kept so that level 1 at the end shows that the level of the rejected file was
    // dropped along with its text.
    work.Level.Current = 3;
    {
      TWorkStore store(Folder());
      QCOMPARE(store.Lock().State, kalvora::TLockResult::Taken);
      QString error;
      QVERIFY(store.Save(work, error));
    }
    const QByteArray saved = ReadFile(Folder() + QStringLiteral("/work.kalvora"));
    TStart start(Folder());
    // The box is waited for, since the fault comes to light only when the putting back gets to the
    // bad byte.
    QTRY_VERIFY(OpenMessageBox());
    QVERIFY(TakeBox().contains(QStringLiteral("beschädigt")));
    QVERIFY(start.Form->mTerme->toPlainText().isEmpty());
    QCOMPARE(start.Form->PracticeLevel(), 1);
    const QMap<QString, QByteArray> files = Files(Folder());
    // One file means that the old work was moved, not copied, and that the emptied window has not
    // written a new work file.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first(), saved);
  }

  void savedSoonAfterAChange() {
    TStart start(Folder());
    const QString file = start.Store->WorkFile();
    // A start without a change writes no work file, so its appearance below must come from the
    // typing.
    QVERIFY(!QFile::exists(file));
    // Typing on and on still saves: the save runs from the first change and is not put off
    // by each further key. How soon it comes is the timer's, not asserted here, since a
    // loaded machine stretches any time measured; the guard only ends a run that would type
    // for ever.
    QElapsedTimer guard;
    guard.start();
    start.Form->mTerme->setFocus();
    while (!QFile::exists(file) && guard.elapsed() < 60000) {
      Type(start.Form->mTerme, QStringLiteral("1"));
      // The wait runs the event loop, without which the timer behind the save could never fire.
      QTest::qWait(100);
    }
    QVERIFY2(QFile::exists(file), "no save in a minute of typing");
  }

  void unreadableFileSetAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    const QByteArray level = "\"level\":{\"current\":1,\"row\":0,\"tasks\":[]}";
    // Builds a file whose header states the length of the text and of the roles in bytes; rest is
    // the text directly followed by the role letters. The lengths are passed separately so that a
    // row can make them disagree with the content.
    const auto file = [&](int text, int roles, const QByteArray& rest) {
      return "Kalvora work 1\n{\"text\":" + QByteArray::number(text) +
             ",\"roles\":" + QByteArray::number(roles) + ",\"caret\":0," + level +
             ",\"name\":\"\"}\n" + rest;
    };
    // The four bytes "1+2\n" are the text and "pt" are two roles. This row must load, which shows
    // that the other rows fail through their own defect and not through the way the file is built.
    QTest::newRow("sound, for comparison") << file(4, 2, "1+2\npt") << "";
    // The length 6 is given because the content has a zero byte, at which the array would
    // otherwise end after "text".
    QTest::newRow("not ours") << QByteArray("text\x00\xff", 6) << "beschädigt";
    QTest::newRow("empty") << QByteArray() << "beschädigt";
    QTest::newRow("only the first line") << QByteArray("Kalvora work 1\n") << "beschädigt";
    // The header promises 4 + 2 = 6 bytes and 5 follow. The next row has 7, so both directions are
    // covered.
    QTest::newRow("cut short") << file(4, 2, "1+2\np") << "beschädigt";
    QTest::newRow("longer than it says") << file(4, 2, "1+2\nptp") << "beschädigt";
    // The length is the string "4" instead of the number 4, in a file that is otherwise well
    // formed.
    QTest::newRow("a part of the wrong kind")
        << QByteArray("Kalvora work 1\n{\"text\":\"4\",\"roles\":0,\"caret\":0," + level +
                      ",\"name\":\"\"}\n1+2\n")
        << "beschädigt";
    QTest::newRow("a role unknown") << file(4, 2, "1+2\npq") << "beschädigt";
    // The lengths are right here: "1+", the byte 0xfc and the break make four bytes. Only the
    // encoding is wrong, as 0xfc alone is "ü" in Latin-1 but no UTF-8.
    QTest::newRow("text not UTF-8") << file(4, 0, "1+\xfc\n") << "beschädigt";
    // A file with a higher format number is not damaged, and the learner must be told the
    // difference. It is still set aside, so that this window's saves do not overwrite it.
    QTest::newRow("a later format")
        << QByteArray("Kalvora work 2\nwhatever comes then") << "neuere Version";
  }

  void unreadableFileSetAside() {
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    // The start would make the folder itself, but the file has to be there before it.
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteFile(Folder() + QStringLiteral("/work.kalvora"), content));
    TStart start(Folder());
    TForm1& form = *start.Form;
    const QString box = TakeBox();
    // An empty "why" marks the row that loads: no box, and the role 'p' comes back as the
    // learner's line.
    if (why.isEmpty()) {
      QVERIFY2(box.isEmpty(), qPrintable(box));
      QCOMPARE(form.StepLines(), std::vector<std::string>{"1+2"});
      QCOMPARE(form.StepRoles(), std::vector<TLineRole>{TLineRole::Pupil});
      return;
    }
    QVERIFY2(box.contains(why), qPrintable(box));
    QVERIFY(!OpenMessageBox());  // once
    QVERIFY(form.mTerme->toPlainText().isEmpty());
    // Set aside under a dated name, byte for byte, and named in the box.
    const QMap<QString, QByteArray> files = Files(Folder());
    // One file, so nothing is left under the old name and no new work has been written yet.
    QCOMPARE(files.size(), 1);
    const QString aside = files.firstKey();
    QVERIFY2(aside.startsWith(QStringLiteral("work-") + QDate::currentDate().toString(Qt::ISODate)),
             qPrintable(aside));
    QCOMPARE(files.first(), content);
    QVERIFY(box.contains(aside));
    // The new work is saved beside it; the old file stays as it was.
    Type(form.mTerme, QStringLiteral("7*8"));
    QVERIFY(form.SaveWork());
    QCOMPARE(Files(Folder()).value(aside), content);
    QVERIFY(ReadFile(start.Store->WorkFile()).contains("7*8"));
  }

  void specialFilesSetAside_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // Two files by four kinds make eight rows. newRow() copies the name it is given, so the
    // temporary string may go.
    for (const char* name : {"work.kalvora", "record.jsonl"})
      for (const char* kind : {"FIFO", "link to a FIFO", "link to a device", "socket"})
        QTest::newRow((std::string(name) + ", " + kind).c_str()) << name << kind;
  }

  void specialFilesSetAside() {
    // Never opened, never waited on: the entry in the data folder is moved aside (a link
    // itself, not what it names), said once, and the window works on.
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QVERIFY(QDir().mkpath(Folder()));
    const QString path = Folder() + QLatin1Char('/') + name;
    const QByteArray entry = QFile::encodeName(path);
    // Lies beside the window's folder, not in it, so that after the start it can be seen whether
    // the target of the link stayed where it was.
    const QString fifo = data->filePath(QStringLiteral("fifo"));
    if (kind == QLatin1String("FIFO")) {
      QCOMPARE(::mkfifo(entry.constData(), 0600), 0);
    } else if (kind == QLatin1String("link to a FIFO")) {
      QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
      QVERIFY(QFile::link(fifo, path));
    } else if (kind == QLatin1String("link to a device")) {
      // Reading this device never comes to an end, so a start that followed the link would not
      // finish. A FIFO without a writer would block it already on opening.
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // Cleared to zero, so the path copied in below is terminated.
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // sun_path is a short fixed array. The strict comparison leaves room for the terminating
      // zero; a longer temporary path fails here instead of being written past the end.
      QVERIFY(static_cast<size_t>(entry.size()) < sizeof address.sun_path);
      std::copy(entry.begin(), entry.end(), address.sun_path);
      // bind() creates the entry in the folder, and the entry stays after the descriptor is
      // closed.
      QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      ::close(fd);
    }
    // lstat looks at the entry itself and does not follow a link. The inode number noted here
    // identifies the entry after it has been moved.
    struct stat before {};
    QCOMPARE(::lstat(entry.constData(), &before), 0);

    TStart start(Folder());
    TForm1& form = *start.Form;
    QTRY_VERIFY(OpenMessageBox());
    const QString box = TakeBox();
    QVERIFY2(box.contains(QStringLiteral("keine gewöhnliche Datei")) &&
                 box.contains(QStringLiteral("gesichert unter")),
             qPrintable(box));
    QVERIFY(!OpenMessageBox());
    // Moved aside under a dated name, the same entry, and named in the box.
    const QString stem = name.section(QLatin1Char('.'), 0, 0) + QLatin1Char('-') +
                         QDate::currentDate().toString(Qt::ISODate);
    // QDir::System is needed because a plain file listing passes over FIFOs, sockets and devices.
    // The pattern is the name up to its first dot, then the date: "record.jsonl" is looked for as
    // "record-", today's date and anything after it.
    const QStringList aside = QDir(Folder()).entryList({stem + QLatin1Char('*')}, QDir::System);
    QCOMPARE(aside.size(), 1);
    QVERIFY(box.contains(aside.first()));
    struct stat moved {};
    QCOMPARE(
        ::lstat(QFile::encodeName(Folder() + QLatin1Char('/') + aside.first()).constData(), &moved),
        0);
    // The same inode means that the entry was renamed, not copied or made again.
    QCOMPARE(moved.st_ino, before.st_ino);
    QVERIFY(!QFileInfo::exists(path));
    // Moving the link must leave the FIFO it names in its place and of its kind.
    if (kind == QLatin1String("link to a FIFO")) {
      struct stat target {};
      QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &target), 0);
      QVERIFY(S_ISFIFO(target.st_mode));
    }
    // The window saves, checks and shows its progress into new files.
    form.TaskGenerator = kalvora::TTaskGenerator(41);
    form.bAufgabe->click();
    // Return opens a line below the task for the learner's answer; "0" is a wrong one, which is
    // enough for an entry in the record.
    QTest::keyClick(form.mTerme, Qt::Key_Return);
    Type(form.mTerme, QStringLiteral("0"));
    form.bPruefen->click();
    TakeBox();
    QVERIFY(form.SaveWork());
    QVERIFY(ReadFile(start.Store->WorkFile()).contains("\n0"));
    QVERIFY(QFileInfo(start.Store->RecordFile()).isFile());
    // One check, one entry, now read from a new regular file. The empty list of unwritten entries
    // below says that it reached the disk.
    QCOMPARE(start.Store->ReadRecord().Entries.size(), size_t{1});
    QVERIFY(start.Store->UnwrittenRecord().empty());
  }

  void chosenFileThatIsNoFile() {
    // "Öffnen…" of a FIFO says why, at once.
    const QString fifo = data->filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TForm1 form;
    // Stands in for the file dialog, which would otherwise wait for a user.
    form.Ask.File = [&](bool) { return fifo; };
    form.show();
    form.aOeffnen->trigger();
    QTRY_VERIFY(OpenMessageBox());
    const QString box = TakeBox();
    QVERIFY2(box.startsWith(QStringLiteral("Die Datei kann nicht geöffnet werden: Das ist keine "
                                           "gewöhnliche Datei.")),
             qPrintable(box));
  }

  // Both windows live at once in the same process, so the lock has to tell windows apart and not
  // just processes.
  void secondWindowSavesNothing() {
    TStart first(Folder());
    Type(first.Form->mTerme, QStringLiteral("erstes"));
    QVERIFY(first.Form->SaveWork());
    TStart second(Folder());
    const QString box = TakeBox();
    QVERIFY2(box.contains(QStringLiteral("anderen Fenster")), qPrintable(box));
    // A store that is not saving is what makes the window ask when it closes with typed work,
    // instead of losing that work silently.
    QVERIFY(!second.Store->Saving());
    Type(second.Form->mTerme, QStringLiteral("zweites"));
    const TEndeQuestion question =
        AskedAtEnde(QStringLiteral("Trotzdem beenden"), [&] { second.Form->close(); });
    QVERIFY(!question.Asked.isEmpty());
    QVERIFY(!second.Form->isVisible());
    QVERIFY(ReadFile(first.Store->WorkFile()).contains("erstes"));
    QVERIFY(!ReadFile(first.Store->WorkFile()).contains("zweites"));
  }

  // "before" is a list of steps carried out in order, so "type, save as" and "save as, type"
  // differ just in whether the last typing was written. An empty "asked" means that the window
  // must close without a question.
  void windowThatSavesNothingAsksAtEnde_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("closed");
    const QString other = QStringLiteral(
        "Deine Arbeit ist nicht gespeichert: Kalvora ist schon in einem anderen Fenster offen.");
    QTest::newRow("another window, typed: stay") << "other"
                                                 << "type"
                                                 << "Nicht beenden" << other << false;
    QTest::newRow("another window, typed: saved elsewhere") << "other"
                                                            << "type"
                                                            << "Speichern unter…" << other << true;
    QTest::newRow("another window, typed after Strg+S") << "other"
                                                        << "save as, type"
                                                        << "Nicht beenden" << other << false;
    QTest::newRow("another window, saved with Strg+S") << "other"
                                                       << "type, save as"
                                                       << ""
                                                       << "" << true;
    QTest::newRow("another window, nothing typed") << "other"
                                                   << ""
                                                   << ""
                                                   << "" << true;
    // Undoing the typing brings the display back to where it began, so there is nothing left to
    // lose and no question.
    QTest::newRow("another window, typing undone") << "other"
                                                   << "type, undo"
                                                   << ""
                                                   << "" << true;
    QTest::newRow("a file where the folder should be, typed: stay")
        << "file"
        << "type"
        << "Nicht beenden"
        << "Deine Arbeit ist nicht gespeichert: Der Ordner für deine Arbeit kann nicht "
           "beschrieben werden. Das ist kein Ordner, sondern eine Datei."
        << false;
  }

  void windowThatSavesNothingAsksAtEnde() {
    // Such a window asks as a failed save does, as long as its display holds typing that no
    // Strg+S wrote.
    QFETCH(QString, folder);
    QFETCH(QString, before);
    QFETCH(QString, answer);
    QFETCH(QString, asked);
    QFETCH(bool, closed);
    // Declared before the second start so that it outlives it: its lock must be held for the whole
    // test.
    std::unique_ptr<TStart> first;
    if (folder == QLatin1String("other")) {
      first = std::make_unique<TStart>(Folder());
    } else {
      QVERIFY(WriteFile(Folder(), "kein Ordner"));
    }
    TStart start(Folder());
    TForm1& form = *start.Form;
    // Reads and closes the box of the start, so that it cannot be counted beside the question
    // later.
    QVERIFY(!TakeBox().isEmpty());
    QVERIFY(!start.Store->Saving());
    const QString elsewhere = data->filePath(QStringLiteral("gerettet.txt"));
    form.Ask.Name = [] { return QStringLiteral("Anna"); };
    form.Ask.File = [&](bool) { return elsewhere; };
    for (const QString& step : before.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
      if (step == QLatin1String("type")) {
        Type(form.mTerme, QStringLiteral("2*3+4"));
      } else if (step == QLatin1String("save as")) {
        QVERIFY(form.SaveAsClick());
        // Removed at once, so that a file found there at the end can only come from the question's
        // save button.
        QFile::remove(elsewhere);
      } else if (step == QLatin1String("undo")) {
        // Typing may make up more than one undo step, so it goes on until none is left.
        while (form.mTerme->document()->isUndoAvailable())
          form.mTerme->undo();
      }
    }
    const TEndeQuestion question = AskedAtEnde(answer, [&] { form.EndeClick(); });
    // The two cases are needed because every text starts with the empty string: a question that
    // should not have come would pass startsWith("").
    QVERIFY2(asked.isEmpty() ? question.Asked.isEmpty() : question.Asked.startsWith(asked),
             qPrintable(question.Asked));
    if (!asked.isEmpty())
      QVERIFY2(question.Asked.endsWith(
                   QStringLiteral("\n\nSpeichere sie mit Strg+S an einem anderen Ort.")),
               qPrintable(question.Asked));
    QCOMPARE(question.OtherBoxes, 0);
    QCOMPARE(form.isVisible(), !closed);
    QCOMPARE(QFile::exists(elsewhere), answer == QStringLiteral("Speichern unter…"));
    // Compares the end of the file, because a saved display begins with a comment line holding the
    // name and the date.
    if (QFile::exists(elsewhere)) QVERIFY(ReadFile(elsewhere).endsWith("2*3+4"));
    // The first window was never typed into and saved nothing, so a work file here would have been
    // written by the second one.
    if (first) QVERIFY(!QFile::exists(first->Store->WorkFile()));
    QVERIFY(!OpenMessageBox());
  }

  void folderThatCannotBeMade() {
    // A file where the folder should be: the window says so and saves nothing.
    QVERIFY(WriteFile(Folder(), "kein Ordner"));
    TStart start(Folder());
    const QString box = TakeBox();
    QVERIFY2(box.contains(QStringLiteral("kann nicht beschrieben werden")), qPrintable(box));
    Type(start.Form->mTerme, QStringLiteral("1+2"));
    QVERIFY(!AskedAtEnde(QStringLiteral("Trotzdem beenden"), [&] {
               start.Form->close();
             }).Asked.isEmpty());
    // The file standing in the folder's place must be neither deleted nor overwritten to make
    // room.
    QCOMPARE(ReadFile(Folder()), QByteArray("kein Ordner"));
  }

  void fullDiskKeepsTheOldWork() {
    TStart start(Folder());
    TForm1& form = *start.Form;
    Type(form.mTerme, QStringLiteral("alte Arbeit"));
    QVERIFY(form.SaveWork());
    // The exact bytes that must survive a save that breaks off halfway.
    const QByteArray old = ReadFile(start.Store->WorkFile());
    // A megabyte pasted, and a disk with room for 57,344 bytes of it.
    start.Store->SetWriteCall(DiskWithRoom(57'344));
    form.mTerme->insertPlainText(QStringLiteral("\n") + QString(1'000'000, QLatin1Char('7')));
    QVERIFY(!form.SaveWork());
    const QString box = TakeBox();
    QVERIFY2(box.contains(QStringLiteral("kein Platz")) && box.contains(QStringLiteral("Strg+S")),
             qPrintable(box));
    QCOMPARE(ReadFile(start.Store->WorkFile()), old);
    // No half-written file may be left beside the work either: on a full disk it would take up the
    // room that the next save needs.
    QCOMPARE(Files(Folder()).keys(), QStringList{QStringLiteral("work.kalvora")});
    // Said once, not at every save; the work stays in the window.
    Type(form.mTerme, QStringLiteral("8"));
    // The save still fails, which the result tells the caller; just the box is held back, since
    // the learner already knows.
    QVERIFY(!form.SaveWork());
    QVERIFY(!OpenMessageBox());
    QVERIFY(form.mTerme->toPlainText().endsWith(QStringLiteral("78")));
    // Room again: saved, and a later failure is said again.
    start.Store->SetWriteCall({});
    Type(form.mTerme, QStringLiteral("9"));
    QVERIFY(form.SaveWork());
    QVERIFY(ReadFile(start.Store->WorkFile()).contains("789"));
    start.Store->SetWriteCall(DiskWithRoom(0));
    Type(form.mTerme, QStringLiteral("0"));
    QVERIFY(!form.SaveWork());
    // The successful save in between has reset the "already said" state, so this failure gets its
    // box again.
    QVERIFY(!TakeBox().isEmpty());
  }

  // boxFirst lets a save fail before the end is asked for, so that its box still stands when the
  // question comes up.
  void fullDiskAtEnde_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("boxFirst");
    QTest::addColumn<bool>("closed");
    QTest::newRow("stay") << QStringLiteral("Nicht beenden") << false << false;
    QTest::newRow("stay, the failed save's box still open")
        << QStringLiteral("Nicht beenden") << true << false;
    QTest::newRow("drop the work") << QStringLiteral("Trotzdem beenden") << false << true;
    QTest::newRow("save it elsewhere") << QStringLiteral("Speichern unter…") << false << true;
  }

  void fullDiskAtEnde() {
    // The failed save's box and the question never stand together: the question alone says
    // it, at the first failure and after it.
    QFETCH(QString, answer);
    QFETCH(bool, boxFirst);
    QFETCH(bool, closed);
    TStart start(Folder());
    TForm1& form = *start.Form;
    Type(form.mTerme, QStringLiteral("2*3+4*5"));
    QVERIFY(form.SaveWork());
    const QByteArray old = ReadFile(start.Store->WorkFile());
    // Ten bytes do not even hold the first line of a work file, so each save from here on fails.
    start.Store->SetWriteCall(DiskWithRoom(10));
    QTest::keyClick(form.mTerme, Qt::Key_Return);
    Type(form.mTerme, QStringLiteral("6+20"));
    if (boxFirst) {
      QVERIFY(!form.SaveWork());
      QVERIFY(OpenMessageBox());
    }
    const QString elsewhere = data->filePath(QStringLiteral("gerettet.txt"));
    form.Ask.Name = [] { return QStringLiteral("Anna"); };
    form.Ask.File = [&](bool) { return elsewhere; };
    const TEndeQuestion question = AskedAtEnde(answer, [&] { form.EndeClick(); });
    QVERIFY2(question.Asked.contains(QStringLiteral(
                 "nicht gespeichert: Auf dem Datenträger ist kein Platz mehr frei.")) &&
                 question.Asked.endsWith(
                     QStringLiteral("Speichere sie mit Strg+S an einem anderen Ort.")),
             qPrintable(question.Asked));
    QCOMPARE(question.OtherBoxes, 0);
    // The box of the earlier failed save must not come back after the question has been answered.
    QVERIFY(!OpenMessageBox());
    QCOMPARE(form.isVisible(), !closed);
    QCOMPARE(ReadFile(start.Store->WorkFile()), old);
    // The file written elsewhere holds the new line as well, while the work file above keeps the
    // old state.
    if (answer.startsWith(QStringLiteral("Speichern")))
      QVERIFY(ReadFile(elsewhere).endsWith("2*3+4*5\n6+20"));
    if (!closed) {
      // Said: the next failure brings no box.
      Type(form.mTerme, QStringLiteral("1"));
      QVERIFY(!form.SaveWork());
      QVERIFY(!OpenMessageBox());
    }
    start.Store->SetWriteCall({});
  }

  void recordEntriesKeptUntilTheyCanBeWritten() {
    TStart start(Folder());
    TForm1& form = *start.Form;
    // Each call is one practised task: a new task, one line below it, a check, and the check's box
    // closed. The answer "0" is wrong, so every call should add one entry to the record.
    const auto check = [&](const QString& line) {
      form.bAufgabe->click();
      QTest::keyClick(form.mTerme, Qt::Key_Return);
      Type(form.mTerme, line);
      form.bPruefen->click();
      TakeBox();
    };
    // Counts the entries in the record file, or gives -1 when a line does not parse or the file
    // does not end in a line break. "a\nb\n" splits into "a", "b" and "", so three parts mean two
    // entries; an empty file gives 0.
    const auto lines = [&] {
      QList<QByteArray> lines = ReadFile(start.Store->RecordFile()).split('\n');
      for (const QByteArray& line : lines.mid(0, lines.size() - 1))
        if (!kalvora::ParseRecordLine(line.toStdString())) return -1;
      return lines.last().isEmpty() ? static_cast<int>(lines.size()) - 1 : -1;
    };
    form.TaskGenerator = kalvora::TTaskGenerator(41);
    // The disk full after half a line: nothing of the entry is in the file.
    QVERIFY(QDir().mkpath(Folder()));
    // Less than one entry needs, so the write begins and breaks off. Such a fragment must be taken
    // back, or the next entry would be joined to it in one unreadable line.
    start.Store->SetWriteCall(DiskWithRoom(20));
    check(QStringLiteral("0"));
    QCOMPARE(ReadFile(start.Store->RecordFile()), QByteArray());
    // The entry that did not get to the disk is held in the store's memory.
    QCOMPARE(start.Store->UnwrittenRecord().size(), size_t{1});
    // Still counted in the progress.
    QCOMPARE(start.Store->ReadRecord().Entries.size(), size_t{1});
    // Room again: the next save writes it, each entry a whole line.
    start.Store->SetWriteCall({});
    Type(form.mTerme, QStringLiteral("1"));
    QVERIFY(form.SaveWork());
    QCOMPARE(lines(), 1);
    QVERIFY(start.Store->UnwrittenRecord().empty());
    // Full again: kept, and asked about at the end while it still fails.
    start.Store->SetWriteCall(DiskWithRoom(0));
    check(QStringLiteral("0"));
    check(QStringLiteral("0"));
    QCOMPARE(start.Store->UnwrittenRecord().size(), size_t{2});
    form.SaveWork();
    // Closes the box that the failed save may have opened before the question is asked for.
    TakeBox();
    const TEndeQuestion question =
        AskedAtEnde(QStringLiteral("Nicht beenden"), [&] { form.EndeClick(); });
    QVERIFY2(question.Asked.contains(QStringLiteral("2 Rechnungen fehlen in deinem Fortschritt.")),
             qPrintable(question.Asked));
    QVERIFY(form.isVisible());
    // Room by the end: written then, and the window goes without a question.
    start.Store->SetWriteCall({});
    QVERIFY(
        AskedAtEnde(QStringLiteral("Nicht beenden"), [&] { form.EndeClick(); }).Asked.isEmpty());
    QVERIFY(!form.isVisible());
    // The one entry written earlier and the two held back make three, each written once.
    QCOMPARE(lines(), 3);
  }

  // Of the four lines, the second breaks off in the middle and the fourth is no entry at all. The
  // two sound ones around them show that reading goes on after a damaged line.
  void damagedRecordLinesAreCountedInTheProgress() {
    QVERIFY(QDir().mkpath(Folder()));
    const QByteArray entry =
        "{\"time\":\"2026-12-01T10:00:00+01:00\",\"task\":\"1+2\",\"level\":1,"
        "\"result\":\"finished\",\"hints\":0}\n";
    QVERIFY(WriteFile(Folder() + QStringLiteral("/record.jsonl"),
                      entry + "{\"time\":\"2026-12\n" + entry + "kaputt\n"));
    TStart start(Folder());
    QDialog* view = start.Form->ShowProgress();
    const QString summary = static_cast<kalvora::TProgressView*>(view)->Summary->text();
    QVERIFY2(summary.contains(QStringLiteral("2 Zeilen deines Fortschritts sind beschädigt")),
             qPrintable(summary));
    view->close();
  }

  // An empty "box" means that the lock is taken over without a word. Only the last row, which has
  // both the "Kalvora lock" heading and another computer's name, counts as in use; the older one
  // names a computer but lacks the heading.
  void locksLeftBehindAndLocksInUse_data() {
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<QString>("box");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("damaged") << QByteArray("\x01kaputt") << "";
    QTest::newRow("of an older program") << QByteArray("4242\nkalvora\nraum-12-pc\n") << "";
    QTest::newRow("a window on another computer")
        << QByteArray("Kalvora lock\n4242\n123\nboot\nraum-12-pc\n")
        << "auf dem Computer „raum-12-pc“";
  }

  void locksLeftBehindAndLocksInUse() {
    QFETCH(QByteArray, lock);
    QFETCH(QString, box);
    QVERIFY(QDir().mkpath(Folder()));
    // Sound work with a text of 4 bytes and no roles, so that a lock taken over can be told by the
    // work being shown.
    QVERIFY(WriteFile(Folder() + QStringLiteral("/work.kalvora"),
                      "Kalvora work 1\n{\"text\":4,\"roles\":0,\"caret\":0,\"level\":{"
                      "\"current\":1,\"row\":0,\"tasks\":[]},\"name\":\"\"}\n1+2\n"));
    QVERIFY(WriteFile(Folder() + QStringLiteral("/kalvora.lock"), lock));
    TStart start(Folder());
    const QString said = TakeBox();
    if (box.isEmpty()) {
      // Taken over: the kept work is shown and saved as usual.
      QVERIFY2(said.isEmpty(), qPrintable(said));
      QCOMPARE(start.Form->StepLines(), std::vector<std::string>{"1+2"});
      QVERIFY(start.Store->Saving());
      return;
    }
    QVERIFY2(said.contains(box) && said.contains(QStringLiteral("Strg+S")), qPrintable(said));
    QVERIFY(!start.Store->Saving());
    // The lock of the other window stays byte for byte, as that window still relies on it.
    QCOMPARE(ReadFile(Folder() + QStringLiteral("/kalvora.lock")), lock);
  }

  void leftoversAndLinksInTheFolder() {
    QVERIFY(QDir().mkpath(Folder()));
    // A save killed before its rename, and a work file that is a link to somewhere else.
    QVERIFY(WriteFile(Folder() + QStringLiteral("/work.kalvora.aB3dE9"), QByteArray(1000, 'x')));
    const QString target = data->filePath(QStringLiteral("fremd.txt"));
    // The target lies outside the data folder and stands for a file of someone else that a save
    // must not touch.
    QVERIFY(WriteFile(target, "fremd"));
    QVERIFY(QFile::link(target, Folder() + QStringLiteral("/work.kalvora")));
    TStart start(Folder());
    TakeBox();  // the link's text is no kept work: set aside
    QVERIFY(!QFileInfo::exists(Folder() + QStringLiteral("/work.kalvora.aB3dE9")));
    Type(start.Form->mTerme, QStringLiteral("3*4"));
    QVERIFY(start.Form->SaveWork());
    QCOMPARE(ReadFile(target), QByteArray("fremd"));
    // The save puts a regular file under the name instead of writing through a link to its target.
    QVERIFY(!QFileInfo(start.Store->WorkFile()).isSymLink());
    QVERIFY(ReadFile(start.Store->WorkFile()).contains("3*4"));
  }

  void folderThatCannotBeWritten() {
    QVERIFY(QDir().mkpath(Folder()));
    QVERIFY(WriteFile(Folder() + QStringLiteral("/work.kalvora"),
                      "Kalvora work 1\n{\"text\":4,\"roles\":0,\"caret\":0,\"level\":{"
                      "\"current\":1,\"row\":0,\"tasks\":[]},\"name\":\"\"}\n1+2\n"));
    // Taken before the folder is made read-only, to be compared after the window has gone.
    const QMap<QString, QByteArray> before = Files(Folder());
    // Changing the mount needs rights that a test run may lack, even as root, so the test is
    // skipped then and not failed.
    if (!MakeReadOnly(Folder())) QSKIP("no way to make a folder read-only here");
    {
      TStart start(Folder());
      const QString box = TakeBox();
      QVERIFY2(box.contains(QStringLiteral("kann nicht beschrieben werden")) &&
                   box.contains(QDir::toNativeSeparators(Folder())) &&
                   box.contains(QStringLiteral("Strg+S")),
               qPrintable(box));
      // The kept work is shown; nothing is written.
      QCOMPARE(start.Form->StepLines(), std::vector<std::string>{"1+2"});
      // Work that can be read but not saved is the special point here: it is shown all the same,
      // and closing after a change asks first.
      QVERIFY(!start.Store->Saving());
      QTest::keyClick(start.Form->mTerme, Qt::Key_Return);
      Type(start.Form->mTerme, QStringLiteral("3"));
      QVERIFY(!AskedAtEnde(QStringLiteral("Trotzdem beenden"), [&] {
                 start.Form->close();
               }).Asked.isEmpty());
      QVERIFY(!start.Form->isVisible());
    }
    QCOMPARE(Files(Folder()), before);
    // Files() leaves out the lock, so it is looked for separately.
    QVERIFY(!QFileInfo::exists(Folder() + QStringLiteral("/kalvora.lock")));
  }

  void contextMenuSavesAndOpens() {
    TForm1 form;
    form.show();
    QVERIFY(kalvora::testing::WaitExposed(&form));
    QStringList entries;
    // The menu holds up the emit below until it closes, so its entries have to be read from a
    // timer started beforehand. If no menu opens, the list stays empty and the checks after it
    // fail.
    QTimer::singleShot(200, [&] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions())
          entries << action->text();
        menu->close();
      }
    });
    emit form.mTerme->customContextMenuRequested(QPoint(10, 10));
    QVERIFY2(entries.contains(QStringLiteral("&Speichern unter…")), qPrintable(entries.join('|')));
    QVERIFY(entries.contains(QStringLiteral("Ö&ffnen…")));
    // The display's own entries are still there.
    QVERIFY(entries.size() > 4);
  }

  // The display holds lines of both kinds, steps shown by the program and typed text, so that undo
  // has roles to bring back and not just characters.
  void loeschenIsUndoable() {
    TForm1 form;
    form.show();
    form.eTerm->setText(QStringLiteral("2*3+4*5"));
    form.Berechne->click();
    form.mTerme->setFocus();
    Type(form.mTerme, QStringLiteral("meins"));
    const QString before = form.mTerme->toPlainText();
    const std::vector<TLineRole> roles = form.StepRoles();
    QCOMPARE(roles.front(), TLineRole::Shown);
    form.bMemoLoeschen->click();
    QVERIFY(form.mTerme->toPlainText().isEmpty());
    // One undo step brings all of it back; redo empties it again.
    QTest::keyClick(form.mTerme, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.mTerme->toPlainText(), before);
    // With who wrote which line: the program's step is still the program's.
    QCOMPARE(form.StepRoles(), roles);
    QTest::keyClick(form.mTerme, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form.mTerme->toPlainText().isEmpty());
  }

  void saveAndOpenRoundTrip() {
    // A megabyte of lines with umlauts, empty lines and a last line without a break.
    QString text;
    // The lines differ by their numbers, so a lost or swapped piece shows in the comparison, and
    // the umlauts would give away a character cut in two.
    for (int i = 0; text.size() < 1000000; ++i)
      text += QStringLiteral("%1*(Größe-ä)+Ü%2\n%3\n\n").arg(i).arg(i % 7).arg(i);
    text += QStringLiteral("Ende ohne Zeilenumbruch öß");
    TForm1 form;
    int namesAsked = 0;
    QString answer;
    // Counting the calls shows at the end that the second save used the name given at the first.
    form.Ask.Name = [&] {
      ++namesAsked;
      return QStringLiteral("Jürgen");
    };
    // Returns the variable as it is at the time of the call, so the path can be set after the
    // hook.
    form.Ask.File = [&](bool) { return answer; };
    form.Ask.Replace = [] { return true; };
    form.show();
    // Keyboard shortcuts reach only an active window, and this test saves and opens by them.
    QVERIFY(kalvora::testing::WaitActive(&form));
    form.mTerme->setPlainText(text);
    const QString file = data->filePath(QStringLiteral("heft.txt"));
    answer = file;
    QTest::keyClick(form.mTerme, Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = ReadFile(file);
    const QByteArray head = "# Kalvora: Jürgen, " +
                            QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toUtf8() +
                            "\n";
    QVERIFY(saved.size() > 1000000);
    QCOMPARE(saved, head + text.toUtf8());

    // Opened again: the same display; saved again: the same bytes, and the name not asked.
    form.bMemoLoeschen->click();
    QTest::keyClick(form.mTerme, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(form.mTerme->toPlainText(), text);
    // Emptied so that the comparison below cannot succeed with the bytes of the first save.
    QVERIFY(WriteFile(file, {}));
    QTest::keyClick(form.mTerme, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ReadFile(file), saved);
    QCOMPARE(namesAsked, 1);
  }

  // The rows cover what opening changes in a text: line ends, a byte-order mark, the encoding, and
  // the program's own first line.
  void openAnyTextFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("display");
    QTest::newRow("UTF-8") << QByteArray("2*3\n6\n") << "2*3\n6\n";
    QTest::newRow("no last line break") << QByteArray("2*3\n6") << "2*3\n6";
    // The literal is split after the byte-order mark because a hex escape takes in all hex digits
    // that follow, so "\xbf2" would be read as one number.
    QTest::newRow("Windows line ends and a byte-order mark") << QByteArray(
                                                                    "\xef\xbb\xbf"
                                                                    "2*3\r\n6\r\n")
                                                             << "2*3\n6\n";
    // Bytes that are no valid UTF-8 are taken as Latin-1, where 0xa4 is "¤". The "e" is written as
    // \x65 because a plain "e" would be read as part of the escape before it.
    QTest::newRow("Latin-1, byte for byte")
        << QByteArray("Gr\xfc\xdf\x65 \xa4\n1+2\n") << "Grüße ¤\n1+2\n";
    QTest::newRow("our comment line left out")
        << QByteArray("# Kalvora: Ana, 01.02.2026\n1+2\n") << "1+2\n";
    // Just the program's own heading is dropped; a comment of the learner's is part of the text.
    QTest::newRow("another comment kept") << QByteArray("# Notiz\n1+2\n") << "# Notiz\n1+2\n";
    QTest::newRow("only our comment line") << QByteArray("# Kalvora: Ana, 01.02.2026\n") << "";
  }

  void openAnyTextFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, display);
    const QString path = data->filePath(QStringLiteral("in.txt"));
    QVERIFY(WriteFile(path, file));
    TForm1 form;
    int asked = 0;
    bool replace = false;
    // The flag tells saving from opening; an empty path would mean that no file was chosen.
    form.Ask.File = [&](bool save) { return save ? QString() : path; };
    form.Ask.Replace = [&] {
      ++asked;
      return replace;
    };
    form.show();
    // An empty display is replaced without a question.
    form.OpenClick();
    QCOMPARE(asked, 0);
    QCOMPARE(form.mTerme->toPlainText(), display);
    // A display that is not empty only when the learner says so, and Ctrl+Z brings it back.
    form.mTerme->setPlainText(QStringLiteral("meins"));
    form.OpenClick();
    // Asked once and answered no, so the display must be unchanged.
    QCOMPARE(asked, 1);
    QCOMPARE(form.mTerme->toPlainText(), QStringLiteral("meins"));
    replace = true;
    form.OpenClick();
    QCOMPARE(form.mTerme->toPlainText(), display);
    // Replacing the display is one undo step, so a single Ctrl+Z undoes the opening.
    QTest::keyClick(form.mTerme, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.mTerme->toPlainText(), QStringLiteral("meins"));
  }

  void recordOneEntryPerCheck() {
    TStart start(Folder());
    TForm1& form = *start.Form;
    QVERIFY(kalvora::testing::WaitActive(&form));
    form.TaskGenerator = kalvora::TTaskGenerator(41);
    // A second generator with the same seed gives the task that the button will give, as long as
    // the button makes the first call for level 1 on its own.
    const std::string task = kalvora::TTaskGenerator(41).Next(1);
    const std::vector<std::string> steps = Solution(task);
    // The first step has to differ from the last, or there would be nothing to calculate and the
    // check could not end in "finished".
    QVERIFY(steps.size() >= 2);
    form.bAufgabe->click();
    // The task written again: wrong. Then the right steps over it: finished.
    Type(form.mTerme, QString::fromStdString(task));
    form.bPruefen->click();
    TakeBox();
    // Two hints, which the finished entry counts; the wrong line stays selected.
    for (int hint = 0; hint < 2; ++hint) {
      form.bTipp->click();
      TakeBox();
    }
    for (size_t i = 0; i < steps.size(); ++i) {
      // Return goes between the steps and not before the first, which replaces the selected wrong
      // line.
      if (i > 0) QTest::keyClick(form.mTerme, Qt::Key_Return);
      Type(form.mTerme, QString::fromStdString(steps[i]));
    }
    form.bPruefen->click();
    QVERIFY(TakeBox().startsWith(QStringLiteral("Alles richtig")));
    // A task of the learner's own is no practice to record.
    QTest::keyClick(form.mTerme, Qt::Key_End, Qt::ControlModifier);
    // The second Return leaves an empty line, which separates the learner's own task from the
    // finished one.
    QTest::keyClick(form.mTerme, Qt::Key_Return);
    QTest::keyClick(form.mTerme, Qt::Key_Return);
    Type(form.mTerme, QStringLiteral("1+1"));
    QTest::keyClick(form.mTerme, Qt::Key_Return);
    Type(form.mTerme, QStringLiteral("2"));
    form.bPruefen->click();
    QVERIFY(TakeBox().startsWith(QStringLiteral("Alles richtig")));

    // Two entries, each ended by a break, split into three parts with the last one empty.
    const QList<QByteArray> lines = ReadFile(start.Store->RecordFile()).split('\n');
    QCOMPARE(lines.size(), 3);  // two entries and the end of the last line
    QVERIFY(lines[2].isEmpty());
    std::vector<kalvora::TRecordEntry> entries;
    for (int i = 0; i < 2; ++i) {
      const auto entry = kalvora::ParseRecordLine(lines[i].toStdString());
      QVERIFY(entry);
      entries.push_back(*entry);
      QCOMPARE(entry->Task, task);
      QCOMPARE(entry->Level, 1);
      // The time is optional in an entry, so it is checked for presence before its value; under a
      // minute is ample for a task solved by the test itself.
      QVERIFY(entry->Seconds && *entry->Seconds >= 0 && *entry->Seconds < 60);
      QVERIFY(QDateTime::fromString(QString::fromStdString(entry->Time), Qt::ISODate).isValid());
      QVERIFY(entry->Time.starts_with(QDate::currentDate().toString(Qt::ISODate).toStdString()));
    }
    QCOMPARE(entries[0].Result, kalvora::TRecordResult::Wrong);
    QCOMPARE(entries[0].Reason, std::string("unchanged"));
    QCOMPARE(entries[1].Result, kalvora::TRecordResult::Finished);
    QCOMPARE(entries[1].Reason, std::string());
    // The hints came between the two checks, so the first entry has none and the second has both.
    QCOMPARE(entries[0].Hints, 0);
    QCOMPARE(entries[1].Hints, 2);

    // The progress view shows it right at the first checks: by Alt+F, and by a click on the
    // level.
    for (const bool click : {false, true}) {
      if (click) {
        QTest::mouseClick(form.lStufe, Qt::LeftButton);
      } else {
        QTest::keyClick(form.mTerme, Qt::Key_F, Qt::AltModifier);
      }
      QDialog* shown = nullptr;
      // The search is inside the condition so that each try looks again and sets shown; the view
      // may appear only after some events.
      QTRY_VERIFY((shown = form.findChild<kalvora::TProgressView*>()) && shown->isVisible());
      auto* view = static_cast<kalvora::TProgressView*>(shown);
      QCOMPARE(view->windowTitle(), QStringLiteral("Fortschritt"));
      const QString summary = view->Summary->text();
      QVERIFY2(summary.startsWith(QStringLiteral("Stufe 1\n")), qPrintable(summary));
      // Two entries but one task: the wrong check and the finished one belong together. That is
      // also why the words below count it as right later and not at the first check.
      QVERIFY2(summary.contains(QStringLiteral("Heute: 1 Aufgabe (Stufe 1: 1, Stufe 2: 0")),
               qPrintable(summary));
      QVERIFY2(summary.contains(QStringLiteral("1. Zeile nicht weitergerechnet (1-mal)")),
               qPrintable(summary));
      const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM."));
      QVERIFY2(view->Words->text().contains(
                   today + QStringLiteral(" 0 beim ersten Prüfen richtig, 1 später "
                                          "richtig, 0 noch nicht richtig")),
               qPrintable(view->Words->text()));
      QCOMPARE(view->Chart->accessibleDescription(), view->Words->text());
      view->close();
      // The closed view has to be deleted before the next round, or the search there would find
      // the old one.
      QTRY_VERIFY(!form.findChild<kalvora::TProgressView*>());
      QVERIFY(!OpenMessageBox());
    }
  }

  void progressChart() {
    // Two weeks of practice, drawn: the screenshot of the README when KALVORA_SCREENSHOT
    // names a file.
    QVERIFY(QDir().mkpath(Folder()));
    QFile record(Folder() + QStringLiteral("/record.jsonl"));
    QVERIFY(record.open(QIODevice::WriteOnly));
    const QDate today = QDate::currentDate();
    // Checks that succeed and fail per day, oldest first. Index 13 is today, with 5 right and 0
    // wrong, which are the numbers expected below.
    const int right[14] = {2, 0, 3, 4, 0, 0, 5, 3, 6, 2, 0, 4, 7, 5};
    const int wrong[14] = {2, 0, 2, 1, 0, 0, 2, 1, 1, 2, 0, 1, 1, 0};
    for (int day = 0; day < 14; ++day) {
      // Day 0 gives today minus 13 days and day 13 gives today.
      const QString date = today.addDays(day - 13).toString(Qt::ISODate);
      for (int i = 0; i < right[day] + wrong[day]; ++i) {
        kalvora::TRecordEntry entry;
        // No day has more than 8 entries, so the minutes run from 10 to at most 17 and need no
        // padding.
        entry.Time = (date + QStringLiteral("T16:%1:00+01:00").arg(10 + i)).toStdString();
        // Distinct names within a day make each entry a task of its own, so none counts as a later
        // try at another.
        entry.Task = "task " + std::to_string(i);
        // Whole-number division: days 0 to 4 are level 1, days 5 to 9 level 2, and days 10 to 13
        // level 3.
        entry.Level = 1 + day / 5;
        entry.Result =
            i < right[day] ? kalvora::TRecordResult::Finished : kalvora::TRecordResult::Wrong;
        if (i >= right[day]) {
          entry.Reason = i % 2 ? "order" : "value";
          entry.Rule = i % 2 ? "Punkt vor Strich" : "";
        }
        record.write(QByteArray::fromStdString(kalvora::RecordLine(entry)) + '\n');
      }
    }
    // Closing writes out what is still buffered; the window started next reads the file from the
    // disk.
    record.close();
    TStart start(Folder());
    QDialog* shown = start.Form->ShowProgress();
    auto* view = qobject_cast<kalvora::TProgressView*>(shown);
    QVERIFY(view);
    QVERIFY(kalvora::testing::WaitExposed(view));
    QVERIFY(view->Summary->text().contains(QStringLiteral("Heute: 5 Aufgaben")));
    QVERIFY(view->Words->text().contains(today.toString(QStringLiteral("dd.MM.")) +
                                         QStringLiteral(" 5 beim ersten Prüfen richtig, 0 später "
                                                        "richtig, 0 noch nicht richtig")));
    // The bars in both colours.
    const QImage chart = view->Chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int green = 0, red = 0;
    for (int y = 0; y < chart.height(); ++y)
      for (int x = 0; x < chart.width(); ++x) {
        // The comparison adds 1 or 0. Only exact matches count, so blended pixels at the edges of
        // a bar are left out.
        green += chart.pixel(x, y) == qRgb(46, 139, 87);
        red += chart.pixel(x, y) == qRgb(205, 55, 55);
      }
    // The limits are low on purpose, as the size of the chart can vary. Green gets the higher one:
    // 41 right results are drawn against 13 wrong ones.
    QVERIFY(green > 500);
    QVERIFY(red > 100);
    const QString path = qEnvironmentVariable("KALVORA_SCREENSHOT");
    // In an ordinary run the variable is unset and no picture is written.
    if (!path.isEmpty()) {
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QVERIFY(view->grab().save(path, "PNG"));
    }
    view->close();
  }

  void openAFileThatIsNotThere() {
    TForm1 form;
    // A path in the fresh folder that nothing has created, so opening it fails on any system.
    form.Ask.File = [&](bool) { return data->filePath(QStringLiteral("fehlt.txt")); };
    form.show();
    form.mTerme->setPlainText(QStringLiteral(""));
    form.aOeffnen->trigger();
    QTRY_VERIFY(OpenMessageBox());
    QVERIFY(TakeBox().startsWith(QStringLiteral("Die Datei kann nicht geöffnet werden")));
  }
};

// Makes the QApplication and runs the tests. The class is declared in a .cpp file, so the moc
// output for its Q_OBJECT has to be included below it.
QTEST_MAIN(TWindowKeepTest)
#include "window_keep_test.moc"

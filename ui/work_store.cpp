/*
 * Loads and saves the work file and appends to the practice record of one folder. Saving and
 * appending both depend on Saving(), which needs the lock held and Refused unset, so Lock() has to
 * come before them. Load() maps the work file and hands its text out still inside the mapping; a
 * file it cannot use goes through SetAside(), which sets Refused when the move fails. Record
 * entries pass through the queue Unwritten, which survives failed writes and which ReadRecord()
 * adds to what the disk holds.
 */
#include "ui/work_store.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>

namespace kalvora {

namespace {

// Borrows the bytes without copying, so the view must not outlive the array or a change to it.
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

QString NoFileReason() {
  return QStringLiteral("Das ist keine gewöhnliche Datei.");
}

// Whether anything is at path, a dangling link too.
bool EntryExists(const QString& path) {
  // lstat() looks at the entry itself, where stat() would follow a link and report a dangling one
  // as absent.
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

}  // namespace

QString GermanReason(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    case EDQUOT:
      return QStringLiteral("Dein Speicherplatz ist voll.");
    case EACCES:
    case EPERM:
      return QStringLiteral("Du darfst hier nicht schreiben.");
    case EROFS:
      return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
      return QStringLiteral("Den Ordner gibt es nicht.");
    case ENOTDIR:
      return QStringLiteral("Das ist kein Ordner, sondern eine Datei.");
    case EIO:
      return QStringLiteral("Der Datenträger meldet einen Fehler.");
    case EFBIG:
      return QStringLiteral("Die Datei wird größer, als du hier speichern darfst.");
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

TFileBytes ReadRegularFile(const QString& path, bool map) {
  TFileBytes file;
  const TRegularFile opened = OpenRegularFile(QFile::encodeName(path).toStdString());
  file.Error = opened.Error;
  if (opened.State != TRegularFile::Opened) {
    file.State = opened.State == TRegularFile::Missing  ? TFileBytes::Missing
                 : opened.State == TRegularFile::NoFile ? TFileBytes::NoFile
                                                        : TFileBytes::Failed;
    return file;
  }
  const int fd = opened.Fd;
  const auto size = static_cast<size_t>(opened.Size);
  // mmap() refuses a length of 0, so an empty file takes the read loop below, as does a file whose
  // mapping fails.
  if (map && size > 0) {
    void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes != MAP_FAILED) {
      ::close(fd);
      // The mapping outlasts the closed descriptor. munmap() needs the length again, so the
      // deleter carries size; the last owner of the pointer unmaps.
      file.Mapping = std::shared_ptr<const void>(
          bytes, [size](const void* mapped) { ::munmap(const_cast<void*>(mapped), size); });
      // fromRawData() does not copy: Bytes points into the mapping and is valid only while some
      // copy of Mapping is alive.
      file.Bytes =
          QByteArray::fromRawData(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
      file.State = TFileBytes::Read;
      return file;
    }
  }
  // The size is only a hint for the allocation. The loop runs until read() returns 0, so a file
  // that has grown or shrunk since it was opened is still read to its actual end.
  file.Bytes.reserve(static_cast<qsizetype>(size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts read() before any data arrived is no failure; the same read is
    // tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Taken before close(), which may overwrite errno.
      file.Error = errno;
      file.State = TFileBytes::Failed;
      // Drops the part already read, so that a failed read never passes for a short file.
      file.Bytes.clear();
      ::close(fd);
      return file;
    }
    if (got == 0) break;
    file.Bytes.append(buffer, got);
  }
  ::close(fd);
  file.State = TFileBytes::Read;
  return file;
}

QString ReadReason(const TFileBytes& file) {
  if (file.State == TFileBytes::NoFile) return NoFileReason();
  return QString::fromLocal8Bit(std::strerror(file.Error));
}

// Lock_ is built from Folder_, not from the parameter, which has been moved from by then. This
// relies on Folder_ being declared before Lock_ in the class.
TWorkStore::TWorkStore(QString folder)
    : Folder_(std::move(folder)),
      Lock_((Folder_ + QStringLiteral("/kalvora.lock")).toStdString()) {}

TWorkStore::~TWorkStore() = default;

QString TWorkStore::DefaultFolder() {
  return QFile::decodeName(QByteArray::fromStdString(DataFolder()));
}

QString TWorkStore::WorkFile() const {
  return Folder_ + QStringLiteral("/work.kalvora");
}

QString TWorkStore::RecordFile() const {
  return Folder_ + QStringLiteral("/record.jsonl");
}

TLockResult TWorkStore::Lock() {
  // With an empty folder the paths would begin at the root, as in "/work.kalvora", so the claim is
  // refused before the lock is tried.
  if (Folder_.isEmpty()) return {TLockResult::NotWritable, {}, ENOENT};
  // Remembered so that the leftovers are removed only when the claim is newly won, not when Lock()
  // is called again by a window that already holds it.
  const bool before = Lock_.Held();
  const TLockResult result = Lock_.Take();
  // Only the holder may: another window's save may be under way.
  if (!before && result.State == TLockResult::Taken)
    RemoveLeftoverTemporaries(WorkFile().toStdString());
  return result;
}

TKeptWork TWorkStore::Load(QString& problem) {
  problem.clear();
  // A record that is no file is said with the work's news, in the same box.
  QString record;
  QString recordAside;
  // Saving() is asked first because RecordIsAFile() may rename the entry, which a window without
  // the claim must not do. In that case recordAside stays empty and the record is not mentioned.
  if (Saving() && !RecordIsAFile(&recordAside)) {
    record = QStringLiteral(
                 "Dein Fortschritt konnte nicht gelesen werden. %1\n\nEr bleibt in:\n%2\n\n"
                 "Was du jetzt prüfst, kommt nicht in deinen Fortschritt.")
                 .arg(NoFileReason(), QDir::toNativeSeparators(RecordFile()));
  } else if (!recordAside.isEmpty()) {
    record = QStringLiteral(
                 "Dein Fortschritt konnte nicht gelesen werden. %1\n\nDie Datei wurde "
                 "gesichert unter:\n%2\n\nDein Fortschritt beginnt neu.")
                 .arg(NoFileReason(), QDir::toNativeSeparators(recordAside));
  }
  const auto said = [&](QString work) {
    // The blank line is put in only between two texts; with one of them empty, plain joining gives
    // the other alone, or nothing.
    problem = work.isEmpty() || record.isEmpty() ? work + record : work + "\n\n" + record;
  };
  // Mapped, not read: the text of a long display is only touched part by part as it is put
  // back, after the window shows. The mapping lives as long as the work refers to it.
  const TFileBytes file = ReadRegularFile(WorkFile(), true);
  QString why;
  if (file.State == TFileBytes::Missing) {
    said({});
    return {};
  }
  if (file.State == TFileBytes::NoFile) {
    why = ReadReason(file);
  } else if (file.State == TFileBytes::Failed) {
    why = QStringLiteral("Die Datei lässt sich nicht öffnen (%1).").arg(ReadReason(file));
  } else {
    const TWorkFileRead read = ReadWorkFile(View(file.Bytes));
    if (read.State == TWorkFileRead::Later) {
      why = QStringLiteral("Eine neuere Version von Kalvora hat sie geschrieben.");
    } else if (read.State == TWorkFileRead::Damaged) {
      why = QStringLiteral("Die Datei ist beschädigt.");
    } else {
      TKeptWork work;
      const TWorkFileParts& parts = read.Work;
      // The text stays where it is when the file is mapped (the work keeps the mapping); it
      // is checked for UTF-8 as it is decoded, part by part (TForm1::Restore).
      if (file.Mapping) {
        // parts.Text lies inside the mapping, so this array does too. TextStore shares its
        // ownership and keeps the text readable after file is gone.
        work.Text =
            QByteArray::fromRawData(parts.Text.data(), static_cast<qsizetype>(parts.Text.size()));
        work.TextStore = file.Mapping;
      } else {
        // Without a mapping the bytes belong to file and go with it on return, so the text needs a
        // copy of its own.
        work.Text = QByteArray(parts.Text.data(), static_cast<qsizetype>(parts.Text.size()));
      }
      work.Roles = QByteArray(parts.Roles.data(), static_cast<qsizetype>(parts.Roles.size()));
      work.Caret = static_cast<int>(parts.Caret);
      work.Level = parts.Level;
      work.Name = QString::fromStdString(parts.Name);
      work.Sheet = QString::fromStdString(parts.Sheet);
      // The work is fine, but news about the record may still have to reach problem.
      said({});
      return work;
    }
  }
  said(SetAside(why));
  return {};
}

QString TWorkStore::MoveAside(const QString& name) const {
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  // Splits at the last dot, which name must have: "work.kalvora" gives dot 4, the stem
  // "work-<stamp>" and the extension ".kalvora".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = Folder_ + QLatin1Char('/') + name.left(dot) + QLatin1Char('-') + stamp;
  const QString extension = name.mid(dot);
  QString aside = stem + extension;
  // rename() would replace an existing file, so a taken name gets a number: a second file set
  // aside within the same second ends in "-2", the next in "-3".
  for (int n = 2; EntryExists(aside); ++n)
    aside = stem + QStringLiteral("-%1").arg(n) + extension;
  // rename() moves the entry itself: a link is moved, what it names stays where it is.
  const QString from = Folder_ + QLatin1Char('/') + name;
  if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(aside).constData()) != 0)
    return {};
  return aside;
}

QString TWorkStore::SetAside(const QString& why) {
  // Kept aside under a name of its own, so that the next save writes over nothing.
  const QString aside = MoveAside(QStringLiteral("work.kalvora"));
  if (!aside.isEmpty()) {
    return QStringLiteral(
               "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
               "Die Datei wurde gesichert unter:\n%2\n\nDas Fenster beginnt leer.")
        .arg(why, QDir::toNativeSeparators(aside));
  }
  // The unread file is still in its place and a save would replace it. Nothing here resets the
  // flag, so Saving() stays false for the life of this object.
  Refused = true;
  return QStringLiteral(
             "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
             "Sie bleibt unverändert in:\n%2\n\nDas Fenster beginnt leer, und was du "
             "jetzt machst, wird nicht gespeichert. Mit „Speichern unter…“ (Strg+S) "
             "kannst du es selbst sichern.")
      .arg(why, QDir::toNativeSeparators(WorkFile()));
}

QString TWorkStore::NotSavingReason() {
  return QStringLiteral("Dieses Fenster speichert nicht.");
}

bool TWorkStore::Save(const TKeptWork& work, QString& error) {
  if (!Saving()) {
    error = NotSavingReason();
    return false;
  }
  TWriteOptions options;
  // Readable and writable by the owner alone.
  options.NewFileMode = 0600;
  options.Write = WriteCall;
  TWorkFileParts parts;
  parts.Text = View(work.Text);
  parts.Roles = View(work.Roles);
  parts.Caret = work.Caret;
  parts.Level = work.Level;
  parts.Name = work.Name.toStdString();
  parts.Sheet = work.Sheet.toStdString();
  const std::string bytes = WorkFileBytes(parts);
  if (const int failure =
          WriteWholeFile(QFile::encodeName(WorkFile()).toStdString(), bytes, options);
      failure != 0) {
    error = GermanReason(failure);
    return false;
  }
  return true;
}

bool TWorkStore::AppendRecord(const TRecordEntry& entry) {
  // Queued before any writing, so the entry goes behind older unwritten ones and the record keeps
  // its order even after a failure.
  Unwritten.push_back(entry);
  return WriteUnwrittenRecord();
}

bool TWorkStore::WriteUnwrittenRecord() {
  if (Unwritten.empty()) return true;
  // The order matters: RecordIsAFile() may move the entry aside, so it is reached only with the
  // claim held.
  if (!Saving() || !RecordIsAFile()) return false;
  const std::string path = QFile::encodeName(RecordFile()).toStdString();
  size_t written = 0;
  while (written < Unwritten.size() &&
         AppendWholeLine(path, RecordLine(Unwritten[written]), 0600, WriteCall) == 0)
    ++written;
  // Only the entries written leave the queue. If the second of three fails, written is 1, the
  // first is erased and two remain, so the next call starts at the failed one and writes none
  // twice.
  Unwritten.erase(Unwritten.begin(), Unwritten.begin() + static_cast<ptrdiff_t>(written));
  return Unwritten.empty();
}

bool TWorkStore::RecordIsAFile(QString* aside) {
  // stat() follows links, so a link to a regular file may be appended to, while a link to a folder
  // or device is itself moved aside.
  struct stat info {};
  // Missing, a dangling link or out of reach: the append says what is wrong, if anything.
  if (::stat(QFile::encodeName(RecordFile()).constData(), &info) != 0 || S_ISREG(info.st_mode))
    return true;
  const QString moved = MoveAside(QString::fromLatin1(kRecordFile));
  if (aside) *aside = moved;
  return !moved.isEmpty();
}

TRecordRead TWorkStore::ReadRecord() const {
  TRecordRead read;
  const TFileBytes file = ReadRegularFile(RecordFile());
  // A record that is missing or cannot be read counts as empty here, so the result then holds just
  // the unwritten entries.
  if (file.State == TFileBytes::Read) read = ReadRecordText(View(file.Bytes));
  read.Entries.insert(read.Entries.end(), Unwritten.begin(), Unwritten.end());
  return read;
}

}  // namespace kalvora

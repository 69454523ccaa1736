/*
 * Keeps the work file and the practice record in one folder and decides whether this window may
 * write there. Lock claims the folder, and Save and AppendRecord both depend on Saving, which
 * needs that claim and a clear Refused flag. Load and ReadRecord work without the claim. A work
 * file that Load cannot use goes through SetAside, which either renames it, so that saving can go
 * on, or sets Refused. Record entries wait in Unwritten until they reach the disk.
 */
#include "ui/work_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>

namespace kalvora {

namespace {

// The view owns nothing, so bytes must outlive its use.
std::string_view View(const QByteArray& bytes) {
  return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

}  // namespace

// Numbers without a text of their own fall back to the system's message, which need not be German.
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
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

// Folder_ is declared before Lock_ and so is initialised first; Lock_ must read the member,
// because the parameter has been moved from.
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
  // With an empty folder the paths would begin at the root directory, so the claim is refused
  // before Take is called.
  if (Folder_.isEmpty()) return {TLockResult::NotWritable, {}, ENOENT};
  const bool before = Lock_.Held();
  const TLockResult result = Lock_.Take();
  // Only the holder may: another window's save may be under way.
  if (!before && result.State == TLockResult::Taken)
    RemoveLeftoverTemporaries(WorkFile().toStdString());
  return result;
}

TKeptWork TWorkStore::Load(QString& problem) {
  problem.clear();
  QFile file(WorkFile());
  if (!file.exists()) return {};
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("Die Datei lässt sich nicht öffnen (%1).").arg(file.errorString());
  } else {
    // Mapped, not read: the text of a long display is only touched part by part as it is put
    // back, after the window shows. The mapping lives as long as the work refers to it.
    auto mapped = std::make_shared<QFile>(WorkFile());
    // An empty file cannot be mapped; in that case, or when opening or mapping fails, bytes is
    // null and the contents are read through file instead.
    uchar* bytes = mapped->open(QIODevice::ReadOnly) && mapped->size() > 0
                       ? mapped->map(0, mapped->size())
                       : nullptr;
    const QByteArray data =
        bytes ? QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), mapped->size())
              : file.read(file.size());
    file.close();
    const TWorkFileRead read = ReadWorkFile(View(data));
    if (read.State == TWorkFileRead::Later) {
      why = QStringLiteral("Eine neuere Version von Kalvora hat sie geschrieben.");
    } else if (read.State == TWorkFileRead::Damaged) {
      why = QStringLiteral("Die Datei ist beschädigt.");
    } else {
      TKeptWork work;
      const TWorkFileParts& parts = read.Work;
      // The text stays where it is when the file is mapped (the work keeps the mapping); it
      // is checked for UTF-8 as it is decoded, part by part (TForm1::Restore).
      if (bytes) {
        // This array only points into the mapping, so it is valid just as long as someone holds
        // TextStore.
        work.Text =
            QByteArray::fromRawData(parts.Text.data(), static_cast<qsizetype>(parts.Text.size()));
        work.TextStore = mapped;
      } else {
        // Here the bytes belong to the local data, which ends with this call, so the text is
        // copied.
        work.Text = QByteArray(parts.Text.data(), static_cast<qsizetype>(parts.Text.size()));
      }
      work.Roles = QByteArray(parts.Roles.data(), static_cast<qsizetype>(parts.Roles.size()));
      work.Caret = static_cast<int>(parts.Caret);
      work.Level = parts.Level;
      work.Name = QString::fromStdString(parts.Name);
      work.Sheet = QString::fromStdString(parts.Sheet);
      return work;
    }
  }
  problem = SetAside(why);
  return {};
}

QString TWorkStore::SetAside(const QString& why) {
  // Kept aside under a name of its own, so that the next save writes over nothing.
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  // If the name with stamp S is taken, the loop tries work-S-2, then work-S-3, until one is free.
  QString aside = Folder_ + QStringLiteral("/work-%1.kalvora").arg(stamp);
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = Folder_ + QStringLiteral("/work-%1-%2.kalvora").arg(stamp).arg(n);
  if (QFile::rename(WorkFile(), aside)) {
    // Passing both values to one arg call fills them in a single pass, so a percent sign and digit
    // inside why or the path is not taken for a placeholder.
    return QStringLiteral(
               "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
               "Die Datei wurde gesichert unter:\n%2\n\nDas Fenster beginnt leer.")
        .arg(why, QDir::toNativeSeparators(aside));
  }
  // Nothing clears this flag again, so Saving stays false even while the lock is held, and the
  // unread file is not overwritten.
  Refused = true;
  return QStringLiteral(
             "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
             "Sie bleibt unverändert in:\n%2\n\nDas Fenster beginnt leer, und was du "
             "jetzt machst, wird nicht gespeichert. Mit „Speichern unter…“ (Strg+S) "
             "kannst du es selbst sichern.")
      .arg(why, QDir::toNativeSeparators(WorkFile()));
}

bool TWorkStore::Save(const TKeptWork& work, QString& error) {
  if (!Saving()) {
    error = QStringLiteral("Dieses Fenster speichert nicht.");
    return false;
  }
  TWriteOptions options;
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
  // WriteWholeFile returns 0 for success or an error number, which becomes the German reason;
  // error is left as it was on success.
  if (const int failure =
          WriteWholeFile(QFile::encodeName(WorkFile()).toStdString(), bytes, options);
      failure != 0) {
    error = GermanReason(failure);
    return false;
  }
  return true;
}

// The entry is queued before the check, so it is kept even when this window may not save, and
// ReadRecord still shows it.
bool TWorkStore::AppendRecord(const TRecordEntry& entry) {
  Unwritten.push_back(entry);
  if (!Saving()) return false;
  const std::string path = QFile::encodeName(RecordFile()).toStdString();
  size_t written = 0;
  // Stopping at the first failure keeps the entries in order. With three queued and the second
  // failing, written is 1, the first is erased, two remain and the result is false.
  while (written < Unwritten.size() &&
         AppendWholeLine(path, RecordLine(Unwritten[written]), 0600, WriteCall) == 0)
    ++written;
  Unwritten.erase(Unwritten.begin(), Unwritten.begin() + static_cast<ptrdiff_t>(written));
  return Unwritten.empty();
}

TRecordRead TWorkStore::ReadRecord() const {
  TRecordRead read;
  QFile file(RecordFile());
  if (file.open(QIODevice::ReadOnly)) read = ReadRecordText(View(file.readAll()));
  // Written entries have left Unwritten, so they are not added twice; a record file that does not
  // open leaves just the waiting ones.
  read.Entries.insert(read.Entries.end(), Unwritten.begin(), Unwritten.end());
  return read;
}

}  // namespace kalvora

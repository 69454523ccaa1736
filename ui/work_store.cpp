#include "ui/work_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <optional>

namespace kalvora {

namespace {

// The file: a first line naming the format, a line of JSON with the small parts and the sizes
// of the two large ones, then the display's text (UTF-8) and one letter per paragraph for
// who wrote it (p the learner, t "&Aufgabe", s "&Rechenschritt"), up to the last one not the
// learner's. The large parts stay out of the JSON, so that a display of megabytes is read
// without parsing and escaping it.
constexpr char kMagic[] = "Kalvora work ";

bool IsInt(const QJsonValue& value) {
  return value.isDouble() && value.toDouble() == static_cast<double>(value.toInt());
}

// The work in a file's bytes; nothing when a part of it is missing or of the wrong kind.
std::optional<TKeptWork> WorkOf(const QByteArray& data, qsizetype headEnd) {
  const qsizetype jsonEnd = data.indexOf('\n', headEnd + 1);
  if (jsonEnd < 0) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(data.mid(headEnd + 1, jsonEnd - headEnd - 1), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject file = document.object();
  const QJsonValue textBytes = file.value(QLatin1String("text"));
  const QJsonValue roleBytes = file.value(QLatin1String("roles"));
  const QJsonValue caret = file.value(QLatin1String("caret"));
  const QJsonValue level = file.value(QLatin1String("level"));
  const QJsonValue name = file.value(QLatin1String("name"));
  if (!IsInt(textBytes) || !IsInt(roleBytes) || !IsInt(caret) || !level.isObject() ||
      !name.isString() || textBytes.toInt() < 0 || roleBytes.toInt() < 0)
    return std::nullopt;
  // Both large parts whole, and nothing after them: a file cut short is damaged.
  const qsizetype textStart = jsonEnd + 1;
  const qsizetype rolesStart = textStart + textBytes.toInt();
  if (rolesStart + roleBytes.toInt() != data.size()) return std::nullopt;
  TKeptWork work;
  work.Roles = data.sliced(rolesStart);
  // The text stays where it is (the caller keeps it alive); it is checked for UTF-8 as it is
  // decoded, part by part (TForm1::Restore).
  work.Text = QByteArray::fromRawData(data.constData() + textStart, textBytes.toInt());
  if (!std::all_of(work.Roles.begin(), work.Roles.end(), [](char letter) {
        return letter == kPupilLetter || letter == kTaskLetter || letter == kShownLetter;
      }))
    return std::nullopt;
  work.Caret = caret.toInt();
  work.Name = name.toString();
  const QJsonObject levelObject = level.toObject();
  const QJsonValue current = levelObject.value(QLatin1String("current"));
  const QJsonValue row = levelObject.value(QLatin1String("row"));
  const QJsonValue tasks = levelObject.value(QLatin1String("tasks"));
  if (!IsInt(current) || !IsInt(row) || !tasks.isArray()) return std::nullopt;
  work.Level.Current = current.toInt();
  work.Level.Row = row.toInt();
  for (const QJsonValue& entry : tasks.toArray()) {
    const QJsonArray pair = entry.toArray();
    if (pair.size() != 2 || !pair.at(0).isString() || !IsInt(pair.at(1))) return std::nullopt;
    work.Level.Tasks.emplace_back(pair.at(0).toString().toStdString(), pair.at(1).toInt());
  }
  return work;
}

QByteArray BytesOf(const TKeptWork& work) {
  const QByteArray& text = work.Text;
  const QByteArray& roles = work.Roles;
  QJsonArray tasks;
  for (const auto& [task, level] : work.Level.Tasks)
    tasks.append(QJsonArray{QString::fromStdString(task), level});
  const QJsonObject head{
      {QLatin1String("text"), static_cast<qint64>(text.size())},
      {QLatin1String("roles"), static_cast<qint64>(roles.size())},
      {QLatin1String("caret"), work.Caret},
      {QLatin1String("level"), QJsonObject{{QLatin1String("current"), work.Level.Current},
                                           {QLatin1String("row"), work.Level.Row},
                                           {QLatin1String("tasks"), tasks}}},
      {QLatin1String("name"), work.Name},
  };
  return kMagic + QByteArray::number(TWorkStore::kFormat) + '\n' +
         QJsonDocument(head).toJson(QJsonDocument::Compact) + '\n' + text + roles;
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
    default:
      return QString::fromLocal8Bit(std::strerror(error));
  }
}

TWorkStore::TWorkStore(QString folder)
    : Folder_(std::move(folder)),
      Lock_((Folder_ + QStringLiteral("/kalvora.lock")).toStdString()) {}

TWorkStore::~TWorkStore() = default;

QString TWorkStore::DefaultFolder() {
  const QString chosen = qEnvironmentVariable("KALVORA_DATA_DIR");
  if (!chosen.isEmpty()) return chosen;
  // The application data folder of a program named Kalvora, whatever the binary is called.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Kalvora");
}

QString TWorkStore::WorkFile() const {
  return Folder_ + QStringLiteral("/work.kalvora");
}

QString TWorkStore::RecordFile() const {
  return Folder_ + QStringLiteral("/record.jsonl");
}

TLockResult TWorkStore::Lock() {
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
    uchar* bytes = mapped->open(QIODevice::ReadOnly) && mapped->size() > 0
                       ? mapped->map(0, mapped->size())
                       : nullptr;
    const QByteArray data =
        bytes ? QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), mapped->size())
              : file.read(file.size());
    file.close();
    // The first line: the magic words and the format's number.
    const qsizetype headEnd = data.indexOf('\n');
    const QByteArray head = data.left(headEnd < 0 ? 0 : headEnd);
    bool number = false;
    const int format = head.startsWith(kMagic) ? head.mid(sizeof kMagic - 1).toInt(&number) : 0;
    if (!number || format < 1) {
      why = QStringLiteral("Die Datei ist beschädigt.");
    } else if (format > kFormat) {
      why = QStringLiteral("Eine neuere Version von Kalvora hat sie geschrieben.");
    } else if (std::optional<TKeptWork> work = WorkOf(data, headEnd)) {
      if (bytes) {
        work->TextStore = mapped;
      } else {
        work->Text = QByteArray(work->Text.constData(), work->Text.size());
      }
      return std::move(*work);
    } else {
      why = QStringLiteral("Die Datei ist beschädigt.");
    }
  }
  problem = SetAside(why);
  return {};
}

QString TWorkStore::SetAside(const QString& why) {
  // Kept aside under a name of its own, so that the next save writes over nothing.
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  QString aside = Folder_ + QStringLiteral("/work-%1.kalvora").arg(stamp);
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = Folder_ + QStringLiteral("/work-%1-%2.kalvora").arg(stamp).arg(n);
  if (QFile::rename(WorkFile(), aside)) {
    return QStringLiteral(
               "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
               "Die Datei wurde gesichert unter:\n%2\n\nDas Fenster beginnt leer.")
        .arg(why, QDir::toNativeSeparators(aside));
  }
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
  const QByteArray bytes = BytesOf(work);
  if (const int failure = WriteWholeFile(
          QFile::encodeName(WorkFile()).toStdString(),
          std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), options);
      failure != 0) {
    error = GermanReason(failure);
    return false;
  }
  return true;
}

bool TWorkStore::AppendRecord(const TRecordEntry& entry) {
  Unwritten.push_back(entry);
  if (!Saving()) return false;
  const std::string path = QFile::encodeName(RecordFile()).toStdString();
  size_t written = 0;
  while (written < Unwritten.size() &&
         AppendWholeLine(path, RecordLine(Unwritten[written]), 0600, WriteCall) == 0)
    ++written;
  Unwritten.erase(Unwritten.begin(), Unwritten.begin() + static_cast<ptrdiff_t>(written));
  return Unwritten.empty();
}

TRecordRead TWorkStore::ReadRecord() const {
  TRecordRead read;
  QFile file(RecordFile());
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray data = file.readAll();
    read = ReadRecordText(std::string_view(data.constData(), static_cast<size_t>(data.size())));
  }
  read.Entries.insert(read.Entries.end(), Unwritten.begin(), Unwritten.end());
  return read;
}

}  // namespace kalvora

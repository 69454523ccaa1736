#include "ui/work_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>
#include <string_view>

#include "practice/text_lines.h"

namespace kalvora {

namespace {

// The file: a first line naming the format, a line of JSON with the small parts and the sizes
// of the two large ones, then the display's text (UTF-8) and one letter per paragraph for
// who wrote it (p the learner, t "&Aufgabe", s "&Rechenschritt"), up to the last one not the
// learner's. The large parts stay out of the JSON, so that a display of megabytes is read
// without parsing and escaping it.
constexpr char kMagic[] = "Kalvora work ";

char RoleLetter(TLineRole role) {
  switch (role) {
    case TLineRole::Task:
      return 't';
    case TLineRole::Shown:
      return 's';
    case TLineRole::Pupil:
      break;
  }
  return 'p';
}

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
  const std::string_view text(data.constData() + textStart, static_cast<size_t>(textBytes.toInt()));
  if (!IsValidUtf8(text)) return std::nullopt;

  TKeptWork work;
  work.Text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  work.Caret = caret.toInt();
  work.Name = name.toString();
  for (qsizetype i = 0; i < roleBytes.toInt(); ++i) {
    switch (data[rolesStart + i]) {
      case 'p':
        break;
      case 't':
        work.Roles.emplace_back(static_cast<int>(i), TLineRole::Task);
        break;
      case 's':
        work.Roles.emplace_back(static_cast<int>(i), TLineRole::Shown);
        break;
      default:
        return std::nullopt;
    }
  }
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
  const QByteArray text = work.Text.toUtf8();
  QByteArray roles;
  for (const auto& [paragraph, role] : work.Roles) {
    if (paragraph < 0) continue;
    if (roles.size() <= paragraph) roles.resize(paragraph + 1, 'p');
    roles[paragraph] = RoleLetter(role);
  }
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

TWorkStore::TWorkStore(QString folder) : Folder_(std::move(folder)) {}

TWorkStore::~TWorkStore() = default;

QString TWorkStore::DefaultFolder() {
  const QString chosen = qEnvironmentVariable("KALVORA_DATA_DIR");
  if (!chosen.isEmpty()) return chosen;
  // The application data folder of a program named Kalvora, whatever the binary is called.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Kalvora");
}

QString TWorkStore::WorkFile() const {
  return Folder_ + QStringLiteral("/work.json");
}

QString TWorkStore::RecordFile() const {
  return Folder_ + QStringLiteral("/record.jsonl");
}

bool TWorkStore::Lock() {
  if (Locked) return true;
  if (Folder_.isEmpty() || !QDir().mkpath(Folder_)) return false;
  LockFile = std::make_unique<QLockFile>(Folder_ + QStringLiteral("/kalvora.lock"));
  // Only a lock whose program has ended is stale, however long the other window has been
  // open.
  LockFile->setStaleLockTime(0);
  Locked = LockFile->tryLock(0);
  return Locked;
}

TKeptWork TWorkStore::Load(QString& problem) {
  problem.clear();
  QFile file(WorkFile());
  if (!file.exists()) return {};
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    why = QStringLiteral("Die Datei lässt sich nicht öffnen (%1).").arg(file.errorString());
  } else {
    const QByteArray data = file.readAll();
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
      return *work;
    } else {
      why = QStringLiteral("Die Datei ist beschädigt.");
    }
  }
  // Kept aside under a name of its own, so that the next save writes over nothing.
  const QString stamp =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  QString aside = Folder_ + QStringLiteral("/work-%1.json").arg(stamp);
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = Folder_ + QStringLiteral("/work-%1-%2.json").arg(stamp).arg(n);
  if (QFile::rename(WorkFile(), aside)) {
    problem = QStringLiteral(
                  "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
                  "Die Datei ist aufgehoben unter:\n%2\n\nDas Fenster beginnt leer.")
                  .arg(why, QDir::toNativeSeparators(aside));
  } else {
    Refused = true;
    problem = QStringLiteral(
                  "Deine gespeicherte Arbeit konnte nicht gelesen werden. %1\n\n"
                  "Sie bleibt unverändert in:\n%2\n\nDas Fenster beginnt leer, und was du "
                  "jetzt machst, wird nicht gespeichert. Mit „Speichern unter…“ (Strg+S) "
                  "kannst du es selbst sichern.")
                  .arg(why, QDir::toNativeSeparators(WorkFile()));
  }
  return {};
}

bool TWorkStore::Save(const TKeptWork& work, QString& error) {
  if (!Saving()) {
    error = QStringLiteral("Dieses Fenster speichert nicht.");
    return false;
  }
  QSaveFile file(WorkFile());
  if (!file.open(QIODevice::WriteOnly) || file.write(BytesOf(work)) < 0 || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}

bool TWorkStore::AppendRecord(const TRecordEntry& entry) {
  if (!Saving()) return false;
  QFile file(RecordFile());
  const QByteArray line = QByteArray::fromStdString(RecordLine(entry)) + '\n';
  return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered) &&
         file.write(line) == line.size();
}

std::vector<TRecordEntry> TWorkStore::ReadRecord() const {
  std::vector<TRecordEntry> entries;
  QFile file(RecordFile());
  if (!file.open(QIODevice::ReadOnly)) return entries;
  const QByteArray data = file.readAll();
  qsizetype start = 0;
  while (start < data.size()) {
    qsizetype end = data.indexOf('\n', start);
    if (end < 0) end = data.size();
    if (std::optional<TRecordEntry> entry = ParseRecordLine(
            std::string_view(data.constData() + start, static_cast<size_t>(end - start))))
      entries.push_back(std::move(*entry));
    start = end + 1;
  }
  return entries;
}

}  // namespace kalvora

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

namespace kalvora {

namespace {

const char* RoleName(TLineRole role) {
  return role == TLineRole::Task ? "task" : "shown";
}

std::optional<TLineRole> RoleNamed(const QString& name) {
  if (name == QLatin1String("task")) return TLineRole::Task;
  if (name == QLatin1String("shown")) return TLineRole::Shown;
  return std::nullopt;
}

bool IsInt(const QJsonValue& value) {
  return value.isDouble() && value.toDouble() == static_cast<double>(value.toInt());
}

// The work in a file's JSON; nothing when a part of it is missing or of the wrong kind.
std::optional<TKeptWork> WorkOf(const QJsonObject& file) {
  TKeptWork work;
  const QJsonValue text = file.value(QLatin1String("text"));
  const QJsonValue roles = file.value(QLatin1String("roles"));
  const QJsonValue caret = file.value(QLatin1String("caret"));
  const QJsonValue level = file.value(QLatin1String("level"));
  const QJsonValue name = file.value(QLatin1String("name"));
  if (!text.isString() || !roles.isArray() || !IsInt(caret) || !level.isObject() ||
      !(name.isString() || name.isUndefined()))
    return std::nullopt;
  work.Text = text.toString();
  work.Caret = caret.toInt();
  work.Name = name.toString();
  for (const QJsonValue& entry : roles.toArray()) {
    const QJsonArray pair = entry.toArray();
    const std::optional<TLineRole> role =
        pair.size() == 2 ? RoleNamed(pair.at(1).toString()) : std::nullopt;
    if (!role || !IsInt(pair.at(0))) return std::nullopt;
    work.Roles.emplace_back(pair.at(0).toInt(), *role);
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

QJsonObject JsonOf(const TKeptWork& work) {
  QJsonArray roles;
  for (const auto& [paragraph, role] : work.Roles)
    roles.append(QJsonArray{paragraph, QLatin1String(RoleName(role))});
  QJsonArray tasks;
  for (const auto& [task, level] : work.Level.Tasks)
    tasks.append(QJsonArray{QString::fromStdString(task), level});
  return {
      {QLatin1String("format"), TWorkStore::kFormat},
      {QLatin1String("text"), work.Text},
      {QLatin1String("roles"), roles},
      {QLatin1String("caret"), work.Caret},
      {QLatin1String("level"), QJsonObject{{QLatin1String("current"), work.Level.Current},
                                           {QLatin1String("row"), work.Level.Row},
                                           {QLatin1String("tasks"), tasks}}},
      {QLatin1String("name"), work.Name},
  };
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
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    const QJsonValue format = document.object().value(QLatin1String("format"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !IsInt(format) ||
        format.toInt() < 1) {
      why = QStringLiteral("Die Datei ist beschädigt.");
    } else if (format.toInt() > kFormat) {
      why = QStringLiteral("Eine neuere Version von Kalvora hat sie geschrieben.");
    } else if (std::optional<TKeptWork> work = WorkOf(document.object())) {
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
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(JsonOf(work)).toJson(QJsonDocument::Compact)) < 0 ||
      !file.commit()) {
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

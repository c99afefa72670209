#include "platform/SettingsStore.h"

#include "platform/Files.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

namespace platform {

namespace {

// The file keeps each value with its type (QDataStream of the whole map): a Bool reads back as a Bool,
// bytes as bytes, a date as a date. QSettings' own formats would hand back strings after a restart.
constexpr quint32 kMagic = 0x564E5453; // "VNTS"
constexpr quint32 kVersion = 1;

// Reads the whole file or nothing: a wrong header, a value that cannot be decoded or bytes left over after
// the map (a damaged count would otherwise hide the entries behind it) make the file unreadable.
bool parseSettings(QIODevice& device, QVariantMap& values)
{
    if (device.atEnd())
        return true; // an empty file is an empty store
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    if (magic != kMagic || version != kVersion)
        return false;
    stream >> values;
    return stream.status() == QDataStream::Ok && device.atEnd();
}

bool readSettings(QIODevice& device, QSettings::SettingsMap& map)
{
    QVariantMap values;
    if (!parseSettings(device, values))
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writeSettings(QIODevice& device, const QSettings::SettingsMap& map)
{
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << kMagic << kVersion;
    QVariantMap values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(it.key(), it.value());
    stream << values;
    return stream.status() == QDataStream::Ok;
}

QSettings::Format settingsFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("vantlesettings"), readSettings, writeSettings);
    return format;
}

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.dat");
}

// Whether the file can be used as the store: missing (a first start) or read completely.
bool isReadableOrMissing(const QString& filePath)
{
    QFile file(filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QVariantMap values;
    return parseSettings(file, values);
}

// Renames the unreadable file beside itself, never over another file; the new path, or empty when it
// could not be renamed.
QString setAsideUnreadableFile(const QString& filePath)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = filePath + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1;; ++attempt) {
        const QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        QString error;
        if (files::moveNoReplace(filePath, candidate, &error))
            return candidate;
        const QFileInfo taken(candidate);
        if (!taken.exists() && !taken.isSymLink()) {
            qWarning().noquote() << "Settings file" << filePath << "could not be read nor set aside:" << error;
            return {};
        }
    }
}

std::mutex& sharedMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString& pendingFilePath()
{
    static QString path;
    return path;
}

SettingsStore*& sharedInstance()
{
    static SettingsStore* instance = nullptr;
    return instance;
}

} // namespace

SettingsStore& SettingsStore::shared()
{
    std::lock_guard lock(sharedMutex());
    SettingsStore*& instance = sharedInstance();
    if (!instance) {
        const QString path = pendingFilePath().isEmpty() ? defaultFilePath() : pendingFilePath();
        // Lives for the whole run (signals may be connected up to the very end).
        instance = new SettingsStore(path);
        if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
            instance->moveToThread(app->thread());
    }
    return *instance;
}

void SettingsStore::useFile(const QString& filePath)
{
    std::lock_guard lock(sharedMutex());
    pendingFilePath() = filePath;
    if (SettingsStore* instance = sharedInstance())
        instance->open(filePath);
}

SettingsStore::SettingsStore(const QString& filePath)
{
    open(filePath);
}

SettingsStore::~SettingsStore() = default;

void SettingsStore::open(const QString& filePath)
{
    std::lock_guard lock(m_mutex);
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
    m_memoryValues.clear();
    m_unreadableFileKeptAs.clear();
    m_filePath = QFileInfo(filePath).absoluteFilePath();
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());

    // QSettings would take an unreadable file for an empty one and replace it on the next write.
    if (!isReadableOrMissing(m_filePath)) {
        m_unreadableFileKeptAs = setAsideUnreadableFile(m_filePath);
        if (m_unreadableFileKeptAs.isEmpty()) {
            m_unreadableFileKeptAs = m_filePath;
            return; // values in memory only: the file stays exactly as it is
        }
        qWarning().noquote() << "Settings file" << m_filePath << "could not be read; kept as" << m_unreadableFileKeptAs;
    }

    m_settings = std::make_unique<QSettings>(m_filePath, settingsFormat());
    // Every write is synced at once under our lock; QSettings' own deferred flush (an event to its
    // thread) would touch it without that lock, so the object gets no thread to receive events on.
    m_settings->moveToThread(nullptr);
}

QString SettingsStore::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

QString SettingsStore::unreadableFileKeptAs() const
{
    std::lock_guard lock(m_mutex);
    return m_unreadableFileKeptAs;
}

bool SettingsStore::writesToFile() const
{
    std::lock_guard lock(m_mutex);
    return m_settings != nullptr;
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    if (!m_settings)
        return m_memoryValues.value(key, defaultValue);
    return m_settings->value(key, defaultValue);
}

bool SettingsStore::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    if (!m_settings)
        return m_memoryValues.contains(key);
    return m_settings->contains(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_settings) {
            m_settings->setValue(key, value);
            m_settings->sync();
        } else {
            m_memoryValues.insert(key, value);
        }
    }
    Q_EMIT valueChanged(key);
}

void SettingsStore::remove(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_settings) {
            m_settings->remove(key);
            m_settings->sync();
        } else {
            // As in the file: a key takes the keys of its group ("key/…") with it.
            const QString group = key + QLatin1Char('/');
            m_memoryValues.removeIf(
                [&](const auto& entry) { return entry.key() == key || entry.key().startsWith(group); });
        }
    }
    Q_EMIT valueChanged(key);
}

void SettingsStore::clear()
{
    QStringList keys;
    {
        std::lock_guard lock(m_mutex);
        if (m_settings) {
            keys = m_settings->allKeys();
            m_settings->clear();
            m_settings->sync();
        } else {
            keys = m_memoryValues.keys();
            m_memoryValues.clear();
        }
    }
    for (const QString& key : keys)
        Q_EMIT valueChanged(key);
}

void SettingsStore::sync()
{
    std::lock_guard lock(m_mutex);
    if (m_settings)
        m_settings->sync();
}

} // namespace platform

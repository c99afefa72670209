#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

namespace platform {

namespace {

// The file keeps each value with its type (QDataStream of the whole map): a Bool reads back as a Bool,
// bytes as bytes, a date as a date. QSettings' own formats would hand back strings after a restart.
constexpr quint32 kMagic = 0x564E5453; // "VNTS"
constexpr quint32 kVersion = 1;

bool readSettings(QIODevice& device, QSettings::SettingsMap& map)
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
    QVariantMap values;
    stream >> values;
    if (stream.status() != QDataStream::Ok)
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
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, settingsFormat());
    // Every write is synced at once under our lock; QSettings' own deferred flush (an event to its
    // thread) would touch it without that lock, so the object gets no thread to receive events on.
    m_settings->moveToThread(nullptr);
}

QString SettingsStore::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_settings->fileName();
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->value(key, defaultValue);
}

bool SettingsStore::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_settings->contains(key);
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_settings->setValue(key, value);
        m_settings->sync();
    }
    Q_EMIT valueChanged(key);
}

void SettingsStore::remove(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        m_settings->remove(key);
        m_settings->sync();
    }
    Q_EMIT valueChanged(key);
}

void SettingsStore::clear()
{
    QStringList keys;
    {
        std::lock_guard lock(m_mutex);
        keys = m_settings->allKeys();
        m_settings->clear();
        m_settings->sync();
    }
    for (const QString& key : keys)
        Q_EMIT valueChanged(key);
}

void SettingsStore::sync()
{
    std::lock_guard lock(m_mutex);
    m_settings->sync();
}

} // namespace platform

#include "platform/SettingsStore.h"

#include "platform/Files.h"
#include "platform/SetIfChanged.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStandardPaths>
#include <QThread>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace platform {

namespace {

// The file keeps each value with its type (QDataStream of the whole map): a Bool reads back as a Bool,
// bytes as bytes, a date as a date.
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

QByteArray serialised(const QVariantMap& values)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << kMagic << kVersion << values;
    return bytes;
}

// The same value down to its type and every stored byte (QVariant's == takes 1 and 1.0, or one moment in
// two time zones, for equal).
bool sameValue(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    const auto bytesOf = [](const QVariant& value) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_4);
        stream << value;
        return bytes;
    };
    return bytesOf(a) == bytesOf(b);
}

// Keys as the store has always kept them: no empty parts, no leading or trailing "/".
QString normalizedKey(const QString& key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'/' && (result.isEmpty() || result.endsWith(u'/')))
            continue;
        result += c;
    }
    if (result.endsWith(u'/'))
        result.chop(1);
    return result;
}

// What identifies the file's present contents (device, inode, size, modification time); empty when missing.
QByteArray fileStamp(const QString& filePath)
{
    struct stat info;
    if (::stat(QFile::encodeName(filePath).constData(), &info) != 0)
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + ':' +
           QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_mtim.tv_nsec));
}

enum class ReadResult { missing, read, unreadable };

ReadResult readFile(const QString& filePath, QVariantMap& values)
{
    QFile file(filePath);
    if (!file.exists())
        return ReadResult::missing;
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::unreadable;
    return parseSettings(file, values) ? ReadResult::read : ReadResult::unreadable;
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

// Plain words for a failed write of the settings into folder.
QString writeFailureText(int errorNumber, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QString kept = QStringLiteral(" Changes made now are kept until Vantle quits.");
    if (files::isDiskFull(errorNumber))
        return QStringLiteral("Vantle cannot save its settings: the disk is full, there is no space left in “%1”.")
                   .arg(shown) +
               kept + QStringLiteral(" Free some space to keep them.");
    if (files::isReadOnly(errorNumber))
        return QStringLiteral("Vantle cannot save its settings: “%1” is on a read-only disk.").arg(shown) + kept;
    if (errorNumber == EACCES || errorNumber == EPERM)
        return QStringLiteral("Vantle cannot save its settings: it may not write in “%1”.").arg(shown) + kept;
    return QStringLiteral("Vantle cannot save its settings in “%1”: %2.")
               .arg(shown, QString::fromLocal8Bit(std::strerror(errorNumber))) +
           kept;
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

QString SettingsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.dat");
}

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
    SettingsStore* instance = nullptr;
    bool failureChanged = false;
    {
        std::lock_guard lock(sharedMutex());
        pendingFilePath() = filePath;
        instance = sharedInstance();
        if (instance)
            failureChanged = instance->open(filePath);
    }
    if (failureChanged)
        Q_EMIT instance->writeFailureChanged();
}

SettingsStore::SettingsStore(const QString& filePath)
{
    open(filePath);
}

SettingsStore::~SettingsStore() = default;

bool SettingsStore::open(const QString& filePath)
{
    std::lock_guard lock(m_mutex);
    writeChanges(); // the file left behind gets what it still misses
    const bool hadFailure = !m_writeFailure.isEmpty();
    m_values.clear();
    m_unsavedKeys.clear();
    m_fileStamp.clear();
    m_writeFailure.clear();
    m_unreadableFileKeptAs.clear();
    m_filePath = QFileInfo(filePath).absoluteFilePath();
    m_writesToFile = true;

    QVariantMap values;
    switch (readFile(m_filePath, values)) {
    case ReadResult::missing:
        break;
    case ReadResult::read:
        m_values = values;
        m_fileStamp = fileStamp(m_filePath);
        break;
    case ReadResult::unreadable:
        // Never written over: set aside, or, when that fails, left exactly as it is.
        m_unreadableFileKeptAs = setAsideUnreadableFile(m_filePath);
        if (m_unreadableFileKeptAs.isEmpty()) {
            m_unreadableFileKeptAs = m_filePath;
            m_writesToFile = false; // values in memory only
        } else {
            qWarning().noquote() << "Settings file" << m_filePath << "could not be read; kept as"
                                 << m_unreadableFileKeptAs;
        }
        break;
    }
    return hadFailure;
}

bool SettingsStore::writeChanges()
{
    std::lock_guard lock(m_mutex);
    if (!m_writesToFile || m_unsavedKeys.isEmpty())
        return false;

    // Another run may have rewritten the file since it was read: its values stay, except for the keys
    // changed here.
    if (fileStamp(m_filePath) != m_fileStamp) {
        QVariantMap onDisk;
        if (readFile(m_filePath, onDisk) == ReadResult::read) {
            for (const QString& key : std::as_const(m_unsavedKeys)) {
                if (const auto it = m_values.constFind(key); it != m_values.cend())
                    onDisk.insert(key, *it);
                else
                    onDisk.remove(key);
            }
            m_values = onDisk;
        }
    }

    const QString folder = QFileInfo(m_filePath).absolutePath();
    QString failure;
    std::error_code madeFolder;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), madeFolder);
    int errorNumber = 0;
    if (madeFolder) {
        errorNumber = madeFolder.value();
    } else if (files::writeWholeFile(m_filePath, serialised(m_values), true, nullptr, &errorNumber)) {
        m_unsavedKeys.clear();
        m_fileStamp = fileStamp(m_filePath);
    }
    if (errorNumber != 0) {
        failure = writeFailureText(errorNumber, folder);
        if (m_writeFailure.isEmpty())
            qWarning().noquote() << "Settings file" << m_filePath << "could not be written:" << failure;
    }
    return setIfChanged(m_writeFailure, failure);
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
    return m_writesToFile;
}

QString SettingsStore::writeFailure() const
{
    std::lock_guard lock(m_mutex);
    return m_writeFailure;
}

QVariant SettingsStore::value(const QString& key, const QVariant& defaultValue) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(normalizedKey(key), defaultValue);
}

bool SettingsStore::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(normalizedKey(key));
}

void SettingsStore::setValue(const QString& key, const QVariant& value)
{
    bool failureChanged = false;
    {
        std::lock_guard lock(m_mutex);
        const QString stored = normalizedKey(key);
        const auto it = m_values.constFind(stored);
        if (it == m_values.cend() || !sameValue(*it, value)) {
            m_values.insert(stored, value);
            m_unsavedKeys.insert(stored);
        }
        failureChanged = writeChanges();
    }
    if (failureChanged)
        Q_EMIT writeFailureChanged();
    Q_EMIT valueChanged(key);
}

void SettingsStore::remove(const QString& key)
{
    bool failureChanged = false;
    {
        std::lock_guard lock(m_mutex);
        // A key takes the keys of its group ("key/…") with it.
        const QString stored = normalizedKey(key);
        const QString group = stored + QLatin1Char('/');
        for (auto it = m_values.begin(); it != m_values.end();) {
            if (it.key() == stored || it.key().startsWith(group)) {
                m_unsavedKeys.insert(it.key());
                it = m_values.erase(it);
            } else {
                ++it;
            }
        }
        failureChanged = writeChanges();
    }
    if (failureChanged)
        Q_EMIT writeFailureChanged();
    Q_EMIT valueChanged(key);
}

void SettingsStore::clear()
{
    QStringList keys;
    bool failureChanged = false;
    {
        std::lock_guard lock(m_mutex);
        keys = m_values.keys();
        for (const QString& key : std::as_const(keys))
            m_unsavedKeys.insert(key);
        m_values.clear();
        failureChanged = writeChanges();
    }
    if (failureChanged)
        Q_EMIT writeFailureChanged();
    for (const QString& key : keys)
        Q_EMIT valueChanged(key);
}

void SettingsStore::sync()
{
    bool failureChanged = false;
    {
        std::lock_guard lock(m_mutex);
        failureChanged = writeChanges();
    }
    if (failureChanged)
        Q_EMIT writeFailureChanged();
}

} // namespace platform

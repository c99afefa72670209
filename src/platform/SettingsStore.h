#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

class QSettings;

namespace platform {

// The user defaults: one typed key/value store that keeps value types across restarts (a Bool stays a
// Bool, bytes stay bytes, a date stays a date). Keys are used exactly as the rest of the app names them.
// Reads and writes are safe from any thread; valueChanged is emitted on the thread that wrote.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // Created on first use; the file is QStandardPaths::AppConfigLocation/settings.dat unless useFile()
    // named another one before. Every write reaches the file at once.
    static SettingsStore& shared();
    ~SettingsStore() override;

    // Points the shared store at another file (tests use a temporary one). Clears nothing by itself.
    static void useFile(const QString& filePath);
    QString filePath() const;

    // A file that exists but cannot be read as a whole (damaged, truncated, not readable) is never
    // overwritten: the store renames it to "<file name>.unreadable-YYYYMMDD-HHMMSS" in the same folder
    // ("-2", "-3", … when that name is taken) and starts empty. When the rename fails, the file stays as
    // it is and the store keeps its values in memory only, writing no file until it is pointed at
    // another one. A missing file is a first start, not damage.
    //
    // Where the unreadable file found on opening is now (its new name, or its own path when it could not
    // be renamed); empty when the file was read or did not exist.
    QString unreadableFileKeptAs() const;
    // False while the values live in memory only (the unreadable file could not be set aside).
    bool writesToFile() const;

    QVariant value(const QString& key, const QVariant& defaultValue = {}) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value); // always writes, even an equal value
    void remove(const QString& key);
    void clear();
    void sync();

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    explicit SettingsStore(const QString& filePath);
    void open(const QString& filePath);
    mutable std::recursive_mutex m_mutex;
    QString m_filePath;
    QString m_unreadableFileKeptAs;
    std::unique_ptr<QSettings> m_settings; // null while the values live in memory only
    QVariantMap m_memoryValues;
};

} // namespace platform

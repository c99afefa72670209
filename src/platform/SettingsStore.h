#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <mutex>

namespace platform {

// The user defaults: one typed key/value store that keeps value types across restarts (a Bool stays a
// Bool, bytes stay bytes, a date stays a date). Keys are used exactly as the rest of the app names them.
// Reads and writes are safe from any thread; valueChanged and writeFailureChanged are emitted on the thread
// that wrote.
//
// The values live in memory; the file is rewritten as a whole (written beside it, checked, then put in its
// place) whenever a value really changed. A write that fails (a full or read-only disk) leaves the file
// exactly as it was and keeps every value in memory for the run; the next change tries again with all of
// them. writeFailure() says why in plain words until a write works again.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    // Created on first use; the file is QStandardPaths::AppConfigLocation/settings.dat unless useFile()
    // named another one before. Every change reaches the file at once.
    static SettingsStore& shared();
    ~SettingsStore() override;

    // The file the shared store uses unless useFile() names another: QStandardPaths::AppConfigLocation/settings.dat
    // (under $XDG_CONFIG_HOME, else ~/.config). Needs the application and organisation names, not the
    // application object.
    static QString defaultFilePath();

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
    // Each call announces the key (valueChanged), also for an equal value; the file is written only when
    // the stored values change (or an earlier write failed).
    void setValue(const QString& key, const QVariant& value);
    // Also removes the keys of its group ("key/…").
    void remove(const QString& key);
    void clear();
    // Writes the file when it misses changes (an earlier write failed); does nothing otherwise.
    void sync();

    // Plain words for why the last write of the file failed ("Vantle cannot save its settings: the disk is
    // full …", naming the folder); empty while the file holds every change.
    QString writeFailure() const;

Q_SIGNALS:
    void valueChanged(const QString& key);
    // writeFailure() changed: a write failed after one that worked, or worked again.
    void writeFailureChanged();

private:
    explicit SettingsStore(const QString& filePath);
    // Both return whether writeFailure() changed; the caller emits after letting go of the lock.
    bool open(const QString& filePath);
    bool writeChanges();

    mutable std::recursive_mutex m_mutex;
    QString m_filePath;
    QString m_unreadableFileKeptAs;
    bool m_writesToFile = false; // false while the values live in memory only
    QVariantMap m_values;
    // Keys changed in memory since the file last held the values.
    QSet<QString> m_unsavedKeys;
    // The file as it was when last read or written: another process that rewrote it since is merged.
    QByteArray m_fileStamp;
    QString m_writeFailure;
};

} // namespace platform

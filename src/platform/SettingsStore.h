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
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform

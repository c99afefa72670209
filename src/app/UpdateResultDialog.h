#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

namespace platform {
struct UpdateCheckResult;
}

class AppUpdateController;

// Tells the user what an update check found, in a small window-modal dialog over the main window: a
// newer version and where to get it, that this version is current, or why the check failed. A check
// the updater made by itself only speaks up when it found a newer version.
class UpdateResultDialog : public QObject {
    Q_OBJECT
public:
    UpdateResultDialog(AppUpdateController* updates, std::function<QWidget*()> window, QObject* parent = nullptr);

    // The texts shown for a result: title and message (empty title: nothing is shown).
    static std::pair<QString, QString> texts(const platform::UpdateCheckResult& result);

private:
    void show(const platform::UpdateCheckResult& result);

    std::function<QWidget*()> m_window;
};

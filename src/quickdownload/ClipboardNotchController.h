#pragma once

#include <QObject>
#include <functional>

class AppModel;

// Watches the clipboard for YouTube video links and offers a quick-download card.
class ClipboardNotchController : public QObject {
    Q_OBJECT
public:
    explicit ClipboardNotchController(QObject* parent = nullptr);

    // Starts the watcher with the application model (kept weakly) and the action that brings the main
    // window's download page to the front. A second call changes nothing.
    void start(AppModel* model, std::function<void()> openDownloader);

    bool isStarted() const { return m_started; }

private:
    bool m_started = false;
    AppModel* m_model = nullptr; // not owned
    std::function<void()> m_openDownloader;
};

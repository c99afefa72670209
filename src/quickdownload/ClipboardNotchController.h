#pragma once

#include "model/LinkAnalysisOutcome.h"

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/VideoFormat.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/AppModel.h"
#include "model/Recipes.h"
#include "quickdownload/WatcherClock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class MediaEngine;
class QuickDownloadPanelHost;

namespace platform {
class Pasteboard;
class SessionMonitor;
} // namespace platform

// Watches the clipboard for a copied YouTube video link and is the model of the quick-download card:
// after a copied link has settled for 350 ms it shows the card, analyses the video itself, offers the
// qualities the recipe options allow, and hands the choice to the application model's download queue or
// the link to the main window.
//
// Lives on the main thread. The published fields below change only there; every change of any of them
// emits changed() (only when a value really changes). The application model is held weakly: once it is
// gone, present() and download() do nothing and openApp() skips the hand-over.
//
// The watcher reads "youtubeNotchPreviewEnabled" (missing or not a Boolean: on) and
// "hasCompletedOnboarding" from platform::SettingsStore::shared(); a change of either is followed at
// once (a poll runs right after it), not only at the next poll.
class ClipboardNotchController : public QObject {
    Q_OBJECT
public:
    // What the controller works with; absent members take the real ones (the real media engine, the
    // system clock, a session that is always active). The clipboard must be given (setPasteboard) before
    // start() for the watcher to see anything.
    struct Dependencies {
        std::shared_ptr<MediaEngine> engine;
        std::shared_ptr<platform::Pasteboard> pasteboard;
        std::shared_ptr<WatcherClock> clock;
        platform::SessionMonitor* session = nullptr; // not owned; lives at least as long as the controller
    };

    static constexpr int pollIntervalMs = 800;
    static constexpr int settleDelayMs = 350;

    explicit ClipboardNotchController(QObject* parent = nullptr);
    explicit ClipboardNotchController(Dependencies dependencies, QObject* parent = nullptr);
    ~ClipboardNotchController() override;

    // Installs the clipboard and the window side (the panel, the folder sheet). Before start().
    void setPasteboard(std::shared_ptr<platform::Pasteboard> pasteboard);
    void setPanelHost(QuickDownloadPanelHost* host); // not owned; outlives the controller or is reset
    QuickDownloadPanelHost* panelHost() const { return m_panelHost; }
    // The session the watcher follows (its own quiet one unless Dependencies named one).
    platform::SessionMonitor* session() const { return m_session; }

    // ---- Settings ----
    static QString preferenceKey(); // "youtubeNotchPreviewEnabled"
    // The switch: missing or not a Boolean reads as on.
    static bool enabled();

    // ---- Published fields ----
    const std::optional<QUrl>& url() const { return m_url; }
    const std::optional<VideoInfo>& video() const { return m_video; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    bool needsSession() const { return m_needsSession; }
    const std::optional<QString>& selectedFormatID() const { return m_selectedFormatID; }
    bool audioOnly() const { return m_audioOnly; }
    const QString& destination() const { return m_destination; } // a folder path
    const std::optional<QUuid>& queuedJobID() const { return m_queuedJobID; }
    bool isChoosingFolder() const { return m_isChoosingFolder; }

    // The model, while it exists.
    AppModel* model() const { return m_model.data(); }
    // The name of the screen under the pointer when the card was last presented.
    const std::optional<QString>& screenName() const { return m_screenName; }
    const RecipeOptions& options() const { return m_options; }
    const std::optional<QString>& recipeName() const { return m_recipeName; }
    bool isStarted() const { return m_started; }

    // ---- Derived values (computed at every read) ----
    // The qualities the card's options allow for the video; empty without one.
    QList<VideoFormat> formats() const;
    std::optional<VideoFormat> selectedFormat() const;
    // "No quality matches your recipe. Adjust it in Vantle." when a video is loaded, audio only is off and
    // no offered quality is selected.
    std::optional<QString> selectionProblem() const;
    bool canDownload() const;
    // The analysis's picture, else the fallback picture of the link's video id.
    std::optional<QUrl> thumbnailURL() const;
    // "i.ytimg.com": the host of the fallback picture "https://<host>/vi/<id>/hqdefault.jpg".
    static QString thumbnailHost();

    // ---- Operations ----
    // Starts the watcher once (later calls return at once): keeps the model weakly and the action that
    // brings the main window's download page forward.
    void start(AppModel* model, std::function<void()> openDownloader);
    // Stores false under the switch and dismisses the card.
    void disable();
    // Hides the card and forgets its link; a queued download goes on in the main queue.
    void dismiss();
    // Analyses the card's link (again).
    void loadVideo();
    void selectAudio(bool on);
    void selectFormat(const QString& formatID);
    // Opens the folder sheet on the panel.
    void chooseFolder();
    // Queues the card's choice in the main download queue.
    void download();
    // Hands the link to the main window (unless a job was queued from the card), closes the card and runs
    // the open-downloader action.
    void openApp();
    // The screen setup changed: re-places the visible card (not while the folder sheet is open).
    void screensChanged();

    // One poll of the clipboard (the timer runs it every 0.8 s; tests call it directly).
    void pollClipboard();

Q_SIGNALS:
    // A published field changed.
    void changed();

private:
    void present(const QUrl& link);
    void showPanel();
    void cancelAnalysis();
    void settle(const QUrl& link, qint64 changeCount);
    void cancelPendingCopy();
    bool activeState() const;
    qint64 currentChangeCount() const;
    void sessionResigned();
    void sessionBecameActive();
    using AnalysisOutcome = LinkAnalysisOutcome;
    void handleAnalysis(const QUuid& generation, const AnalysisOutcome& outcome);

    void setVideo(const std::optional<VideoInfo>& video);

    std::shared_ptr<MediaEngine> m_engine;
    std::shared_ptr<platform::Pasteboard> m_pasteboard;
    std::shared_ptr<WatcherClock> m_clock;
    platform::SessionMonitor* m_session = nullptr;
    QuickDownloadPanelHost* m_panelHost = nullptr;

    // Published.
    std::optional<QUrl> m_url;
    std::optional<VideoInfo> m_video;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    bool m_needsSession = false;
    std::optional<QString> m_selectedFormatID;
    bool m_audioOnly = false;
    QString m_destination = DownloadRecipe::defaultFolderPath();
    std::optional<QUuid> m_queuedJobID;
    bool m_isChoosingFolder = false;

    // Plain.
    QPointer<AppModel> m_model;
    std::function<void()> m_openDownloader;
    std::optional<QString> m_screenName;
    bool m_started = false;
    qint64 m_lastChangeCount = 0;
    bool m_wasEnabled = false;
    bool m_sessionActive = true;
    std::optional<WatcherClock::Token> m_pendingCopy;
    std::shared_ptr<AnalysisControl> m_analysis;
    QUuid m_generation = QUuid::createUuid();
    RecipeOptions m_options;
    RecipeFileType m_videoFileType = RecipeFileType::original;
    std::optional<qint64> m_videoMaximumMB;
    std::optional<QString> m_recipeName;
    bool m_pollQueued = false;
};

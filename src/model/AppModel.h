#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ytdlp/DownloadTaskControl.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/Clock.h"
#include "model/ConverterModel.h"
#include "model/DownloadQueueModel.h"
#include "model/LinkAnalysisModel.h"
#include "model/MediaEngine.h"
#include "model/RecipeSelectionModel.h"
#include "model/Recipes.h"
#include "platform/ProcessHandle.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>

class YouTubeSignInModel;

// The application's model: the choice for the analysed video (quality, audio only, caption track) and what
// can be downloaded with it, queueing that choice, the sign-in recovery and quitting. The link field with
// its analysis (analysis()), the recipes with the options and folder in force (recipeSelection()), the
// download queue (queue()), the converter page (converter()) and the sign-in choice (youtubeSignIn()) have
// models of their own, children of this one.
//
// Lives on the main thread and is changed only there. Every published field has a getter and a change
// signal (<field>Changed) emitted only when its value changes (an assignment of an equal value emits
// nothing). The computed values have one change signal per area, emitted only when one of that area's
// values changed:
//   downloadChoiceChanged()   availableDownloadFormats, recipeProblem, canDownload, recipeSubtitleNotice
//   signInRetryChanged()      hasPendingYouTubeRetry
// derivedValuesChanged() follows once after either of them, and after the recipe selection's
// recipeSelectionChanged(), the converter's converterStateChanged() and the queue's queueStateChanged()
// (for views that show values of several areas).
// The analysis model's isAnalyzing, analysisNeedsSession and video and the recipe selection's
// downloadOptions feed the download choice, the analysis model's analysisNeedsSession and the queue's
// waitsForSignIn the pending sign-in retry: their changes update these areas. A shown video and new
// options in force (the recipe selection's optionsApplied()) get the options applied to the video.
//
// The implementation is split by subject: AppModel.cpp (state, lifecycle), AppModelDownloadChoice.cpp
// (the choice for the analysed video), AppModelQueue.cpp, AppModelSignIn.cpp. Each part owns its state and
// what it started, and this model hears back from them; the parts never reach into one another.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedFormatID READ selectedFormatID WRITE setSelectedFormatID NOTIFY
                   selectedFormatIDChanged)
    Q_PROPERTY(
        QString selectedSubtitleID READ selectedSubtitleID WRITE setSelectedSubtitleID NOTIFY selectedSubtitleIDChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(QUuid downloaderRequestID READ downloaderRequestID NOTIFY downloaderRequestIDChanged)

public:
    // What the model works with; absent members take the real engine and the system clock.
    struct Dependencies {
        std::shared_ptr<MediaEngine> engine;
        std::shared_ptr<Clock> clock;
    };

    // Reads the three stored settings (platform::SettingsStore::shared()) and selects the default recipe.
    explicit AppModel(QObject* parent = nullptr);
    explicit AppModel(Dependencies dependencies, QObject* parent = nullptr);
    // Releases the fields only: terminates no child process and writes no setting.
    ~AppModel() override;

    // The link field and its analysis (a child of this model).
    LinkAnalysisModel* analysis() const { return m_analysis; }
    // The recipes and the options and folder in force (a child of this model).
    RecipeSelectionModel* recipeSelection() const { return m_recipeSelection; }
    // The download queue (a child of this model).
    DownloadQueueModel* queue() const { return m_queue; }
    // The converter page's model (a child of this model).
    ConverterModel* converter() const { return m_converter; }

    // ---- Published fields ----
    const std::optional<QString>& selectedFormatID() const { return m_selectedFormatID; }
    const QString& selectedSubtitleID() const { return m_selectedSubtitleID; }
    bool audioOnly() const { return m_audioOnly; }
    const QUuid& downloaderRequestID() const { return m_downloaderRequestID; }

    // Fields the views set.
    void setSelectedFormatID(const std::optional<QString>& id);
    void setSelectedSubtitleID(const QString& id);

    // ---- Derived values ----
    // The qualities offered for the analysed video under the options in force.
    QList<VideoFormat> availableDownloadFormats() const;
    // Why the page's choice cannot be downloaded; absent when it can.
    std::optional<QString> recipeProblem() const;
    // The analysed video is shown, no analysis runs and the choice has no problem.
    bool canDownload() const;
    // Informs that the asked-for subtitle language has no track.
    std::optional<QString> recipeSubtitleNotice() const;

    // ---- The choice for the analysed video ----
    // Chooses quality, audio only and caption track for the analysed video by the options in force.
    Q_INVOKABLE void applyDownloadOptions();
    Q_INVOKABLE void useAudioOnly();
    Q_INVOKABLE void useVideo();

    // ---- Download page ----
    // Asks the main window to show the download page (a new downloaderRequestID).
    Q_INVOKABLE void requestDownloader();

    // ==== Queueing, sign-in recovery, quit (AppModelQueue.cpp, AppModelSignIn.cpp) ====
    // The queue itself (its jobs, running them, the row actions) is queue()'s.

    // Queues the download page's choice (nothing when canDownload is false).
    Q_INVOKABLE void enqueueDownload();
    // Puts a card's link, and its analysis when there is one, on the download page.
    void prepareQuickDownloadInWorkspace(const std::optional<VideoInfo>& info, const QUrl& url);

    // Sign-in recovery.
    // The sign-in choice (source, profile, cookies file) and its checks; a child of this model.
    YouTubeSignInModel* youtubeSignIn() const { return m_signIn; }
    // "https://" + YouTube's web host (setting "youtubeWebHost", default "www.youtube.com") + "/signin".
    QUrl youtubeSignInURL() const;
    // A YouTube link to test the session with: the link field's, else the first YouTube job's.
    std::optional<QUrl> youtubeConnectionCheckURL() const;
    // The last analysis or some failed job waits for a sign-in.
    bool hasPendingYouTubeRetry() const;
    // Requeues those jobs and analyses the link again when the analysis needed a sign-in.
    Q_INVOKABLE void retryAfterYouTubeSignIn();
    // Forgets the YouTube sign-in (the six settings, the source, the connection check, the analysis
    // cache and the shown analysis). Keeps the link text and the jobs.
    Q_INVOKABLE void clearYouTubeSessionAccess();

    // Quit: terminates every child process (downloads, conversions, analyses), removes the hidden file of
    // a running conversion and returns without waiting for the worker threads. Connected to
    // QCoreApplication::aboutToQuit when the model is created; the application may also call it itself
    // (calling it twice is harmless).
    Q_INVOKABLE void shutDown();

Q_SIGNALS:
    void selectedFormatIDChanged();
    void selectedSubtitleIDChanged();
    void audioOnlyChanged();
    void downloaderRequestIDChanged();
    // Computed values, one signal per area (see the class comment); each only when a value changed.
    void downloadChoiceChanged();
    void signInRetryChanged();
    // After either of the two above, once; also after the recipe selection's recipeSelectionChanged(), the
    // converter's converterStateChanged() and the queue's queueStateChanged().
    void derivedValuesChanged();

private:
    // Setters of the published fields: when the value differs, assign, emit the field's signal and
    // update the computed values it feeds.
    void setAudioOnly(bool value);
    void setDownloaderRequestID(const QUuid& id);
    // The computed values as last published, per area; updateDerivedValues() recomputes them and emits
    // the signals of the areas that changed.
    struct DerivedValues {
        QList<VideoFormat> availableDownloadFormats;
        std::optional<QString> recipeProblem;
        bool canDownload = false;
        std::optional<QString> recipeSubtitleNotice;
        bool hasPendingYouTubeRetry = false;
        // The queue's own area; a change of it is followed by derivedValuesChanged() too.
        bool isDownloadActive = false;
    };
    void updateDerivedValues();

    std::shared_ptr<MediaEngine> m_engine;
    std::shared_ptr<Clock> m_clock;
    // The parts behind this façade, each owning its own state (children of this model).
    LinkAnalysisModel* m_analysis;
    RecipeSelectionModel* m_recipeSelection;
    DownloadQueueModel* m_queue;
    ConverterModel* m_converter;
    DerivedValues m_derived;

    // Published fields, in declaration order.
    std::optional<QString> m_selectedFormatID;
    QString m_selectedSubtitleID = QStringLiteral("none");
    bool m_audioOnly = false;
    QUuid m_downloaderRequestID = QUuid::createUuid();

    // ==== Sign-in, quit ====
    YouTubeSignInModel* m_signIn;
    void installQuitHook();
    bool m_quitHookInstalled = false;
};

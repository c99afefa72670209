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
#include "model/RecipeSelectionPart.h"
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

// The application's model: the choices for the analysed video, the recipes and the recipe in use and the
// download folder. The link field with its analysis (analysis()), the download queue (queue()) and the
// converter page (converter()) have models of their own, children of this one.
//
// Lives on the main thread and is changed only there. Every published field has a getter and a change
// signal (<field>Changed) emitted only when its value changes (an assignment of an equal value emits
// nothing). The computed values have one change signal per area, emitted only when one of that area's
// values changed:
//   recipeSelectionChanged()  selectedRecipe, recipeIsModified
//   downloadChoiceChanged()   availableDownloadFormats, recipeProblem, canDownload, recipeSubtitleNotice
//   signInRetryChanged()      hasPendingYouTubeRetry
// derivedValuesChanged() follows once after any of them, and after the converter's converterStateChanged()
// and the queue's queueStateChanged() (for views that show values of several areas).
// The analysis model's isAnalyzing, analysisNeedsSession and video feed the download choice and the
// pending sign-in retry, the queue's waitsForSignIn the pending sign-in retry: their changes update these
// areas.
//
// The three settings "downloadDirectory", "downloadRecipes.v1" and "defaultDownloadRecipe" are read once
// by the constructor and written at every assignment of their field.
//
// The implementation is split by subject: AppModel.cpp (state, settings, lifecycle), AppModelRecipes.cpp,
// AppModelQueue.cpp, AppModelSignIn.cpp. The link analysis (LinkAnalysisModel), the recipe selection
// (RecipeSelectionPart), the download queue with its running download (DownloadQueueModel) and the
// converter (ConverterModel) are parts of their own: each owns its state and
// what it started, and this model hears back from them; the parts never reach into one another.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DownloadRecipe> recipes READ recipes NOTIFY recipesChanged)
    Q_PROPERTY(std::optional<QUuid> defaultRecipeID READ defaultRecipeID WRITE setDefaultRecipeID NOTIFY
                   defaultRecipeIDChanged)
    Q_PROPERTY(std::optional<QUuid> selectedRecipeID READ selectedRecipeID NOTIFY selectedRecipeIDChanged)
    Q_PROPERTY(RecipeOptions downloadOptions READ downloadOptions NOTIFY downloadOptionsChanged)
    Q_PROPERTY(std::optional<QString> selectedFormatID READ selectedFormatID WRITE setSelectedFormatID NOTIFY
                   selectedFormatIDChanged)
    Q_PROPERTY(
        QString selectedSubtitleID READ selectedSubtitleID WRITE setSelectedSubtitleID NOTIFY selectedSubtitleIDChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(QUuid downloaderRequestID READ downloaderRequestID NOTIFY downloaderRequestIDChanged)
    Q_PROPERTY(QUrl downloadDirectory READ downloadDirectory WRITE setDownloadDirectory NOTIFY downloadDirectoryChanged)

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

    // The snapshot of a one-off adjustment of the next download.
    using OptionsSnapshot = RecipeSelectionPart::OptionsSnapshot;

    // The link field and its analysis (a child of this model).
    LinkAnalysisModel* analysis() const { return m_analysis; }
    // The download queue (a child of this model).
    DownloadQueueModel* queue() const { return m_queue; }
    // The converter page's model (a child of this model).
    ConverterModel* converter() const { return m_converter; }

    // ---- Published fields ----
    const QList<DownloadRecipe>& recipes() const { return m_recipeSelection->recipes(); }
    const std::optional<QUuid>& defaultRecipeID() const { return m_recipeSelection->defaultRecipeID(); }
    const std::optional<QUuid>& selectedRecipeID() const { return m_recipeSelection->selectedRecipeID(); }
    const RecipeOptions& downloadOptions() const { return m_recipeSelection->options(); }
    const std::optional<QString>& selectedFormatID() const { return m_selectedFormatID; }
    const QString& selectedSubtitleID() const { return m_selectedSubtitleID; }
    bool audioOnly() const { return m_audioOnly; }
    const QUuid& downloaderRequestID() const { return m_downloaderRequestID; }
    const QUrl& downloadDirectory() const { return m_downloadDirectory; }
    // The download folder's file-system path.
    QString downloadDirectoryPath() const;

    // Fields the views set. setDefaultRecipeID and setDownloadDirectory write their setting.
    void setDefaultRecipeID(const std::optional<QUuid>& id);
    void setSelectedFormatID(const std::optional<QString>& id);
    void setSelectedSubtitleID(const QString& id);
    void setDownloadDirectory(const QUrl& directory);

    // The options and folder in force before a one-off adjustment; absent without one.
    const std::optional<OptionsSnapshot>& settingsBeforeOneOffAdjustment() const
    {
        return m_recipeSelection->snapshotBeforeOneOff();
    }

    // ---- Derived values ----
    // The recipe in use; absent for a custom download.
    std::optional<DownloadRecipe> selectedRecipe() const;
    // The page's options or folder differ from the recipe in use.
    bool recipeIsModified() const;
    // The qualities offered for the analysed video under the options in force.
    QList<VideoFormat> availableDownloadFormats() const;
    // Why the page's choice cannot be downloaded; absent when it can.
    std::optional<QString> recipeProblem() const;
    // The analysed video is shown, no analysis runs and the choice has no problem.
    bool canDownload() const;
    // Informs that the asked-for subtitle language has no track.
    std::optional<QString> recipeSubtitleNotice() const;

    // ---- Recipes ----
    Q_INVOKABLE void selectRecipe(const std::optional<QUuid>& id);
    // Chooses quality, audio only and caption track for the analysed video by the options in force.
    Q_INVOKABLE void applyDownloadOptions();
    Q_INVOKABLE void useAudioOnly();
    Q_INVOKABLE void useVideo();
    void saveRecipe(const DownloadRecipe& recipe);
    void duplicateRecipe(const DownloadRecipe& recipe);
    void deleteRecipe(const DownloadRecipe& recipe);
    // Adjusts the next queued download only: the options and folder before it come back after it.
    void applyOnce(const DownloadRecipe& adjusted);

    // ---- Download page ----
    // Asks the main window to show the download page (a new downloaderRequestID).
    Q_INVOKABLE void requestDownloader();

    // ==== Queueing, sign-in recovery, quit (AppModelQueue.cpp, AppModelSignIn.cpp) ====
    // The queue itself (its jobs, running them, the row actions) is queue()'s.

    // Queues the download page's choice (nothing when canDownload is false).
    Q_INVOKABLE void enqueueDownload();
    // Puts a card's link, and its analysis when there is one, on the download page.
    void prepareQuickDownloadInWorkspace(const std::optional<VideoInfo>& info, const QUrl& url);

    // Sign-in recovery and the download folder.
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
    // Lets the user pick the download folder (platform::DesktopServices); cancel changes nothing.
    Q_INVOKABLE void chooseDownloadDirectory();
    // Forgets the YouTube sign-in (the six settings, the source, the connection check, the analysis
    // cache and the shown analysis). Keeps the link text and the jobs.
    Q_INVOKABLE void clearYouTubeSessionAccess();

    // Quit: terminates every child process (downloads, conversions, analyses), removes the hidden file of
    // a running conversion and returns without waiting for the worker threads. Connected to
    // QCoreApplication::aboutToQuit when the model is created; the application may also call it itself
    // (calling it twice is harmless).
    Q_INVOKABLE void shutDown();

Q_SIGNALS:
    void recipesChanged();
    void defaultRecipeIDChanged();
    void selectedRecipeIDChanged();
    void downloadOptionsChanged();
    void selectedFormatIDChanged();
    void selectedSubtitleIDChanged();
    void audioOnlyChanged();
    void downloaderRequestIDChanged();
    void downloadDirectoryChanged();
    // Computed values, one signal per area (see the class comment); each only when a value changed.
    void recipeSelectionChanged();
    void downloadChoiceChanged();
    void signInRetryChanged();
    // After any of the three above, once; also after the converter's converterStateChanged() and the
    // queue's queueStateChanged().
    void derivedValuesChanged();

private:
    void readStoredSettings();

    // Setters of the published fields: when the value differs, assign, emit the field's signal and
    // update the computed values it feeds; the stored ones write their setting at every assignment.
    void setRecipes(const QList<DownloadRecipe>& recipes);
    void setSelectedRecipeID(const std::optional<QUuid>& id);
    void setDownloadOptions(const RecipeOptions& options);
    void setAudioOnly(bool value);
    void setDownloaderRequestID(const QUuid& id);
    // The computed values as last published, per area; updateDerivedValues() recomputes them and emits
    // the signals of the areas that changed.
    struct DerivedValues {
        std::optional<DownloadRecipe> selectedRecipe;
        bool recipeIsModified = false;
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
    RecipeSelectionPart* m_recipeSelection;
    DownloadQueueModel* m_queue;
    ConverterModel* m_converter;
    DerivedValues m_derived;

    // Published fields, in declaration order.
    std::optional<QString> m_selectedFormatID;
    QString m_selectedSubtitleID = QStringLiteral("none");
    bool m_audioOnly = false;
    QUuid m_downloaderRequestID = QUuid::createUuid();
    QUrl m_downloadDirectory;

    // ==== Sign-in, quit ====
    YouTubeSignInModel* m_signIn;
    void installQuitHook();
    bool m_quitHookInstalled = false;
};

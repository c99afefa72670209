#pragma once

#include "model/LinkAnalysisOutcome.h"

#include "engine/AnalysisControl.h"
#include "engine/ConversionMediaInfo.h"
#include "engine/ConversionPreset.h"
#include "engine/DownloadJob.h"
#include "engine/DownloadTaskControl.h"
#include "engine/VideoInfo.h"
#include "model/Clock.h"
#include "model/ConversionPart.h"
#include "model/ConversionStatus.h"
#include "model/DownloadJobListModel.h"
#include "model/DownloadQueuePart.h"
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

class LinkAnalysisPart;
class YouTubeSignInModel;

// The application's one model: the link field and its analysis, the choices for the analysed video, the
// download queue, the recipes and the recipe in use, the download folder and the converter page.
//
// Lives on the main thread and is changed only there. Every published field has a getter and a change
// signal (<field>Changed) emitted only when its value changes (an assignment of an equal value emits
// nothing). The computed values have one change signal per area, emitted only when one of that area's
// values changed:
//   recipeSelectionChanged()  selectedRecipe, recipeIsModified
//   downloadChoiceChanged()   availableDownloadFormats, recipeProblem, canDownload, recipeSubtitleNotice
//   queueStateChanged()       isDownloadActive, hasPendingYouTubeRetry
//   converterStateChanged()   canConvert, canTrashDownloadedSource
// derivedValuesChanged() follows once after any of them (for views that show values of several areas).
// The analysis area's state is its fields (isAnalyzing, analysisError, video, …) with their own signals.
//
// The download queue is also a list model (jobListModel()): views bind their rows to it, so a progress
// tick repaints one row. jobsChanged() and jobChanged(id) still follow every change of the list.
//
// The three settings "downloadDirectory", "downloadRecipes.v1" and "defaultDownloadRecipe" are read once
// by the constructor and written at every assignment of their field.
//
// The implementation is split by subject: AppModel.cpp (state, settings, lifecycle), AppModelRecipes.cpp,
// AppModelAnalysis.cpp, AppModelQueue.cpp, AppModelSignIn.cpp, AppModelConverter.cpp. The link analysis
// (LinkAnalysisPart), the recipe selection (RecipeSelectionPart), the download queue with its running
// download (DownloadQueuePart, DownloadRunPart) and the converter's inspection and run (ConversionPart)
// are parts of their own: each owns its state and what it started, and hears back through this façade;
// the parts never reach into one another.
class AppModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY linkTextChanged)
    Q_PROPERTY(QList<DownloadRecipe> recipes READ recipes NOTIFY recipesChanged)
    Q_PROPERTY(std::optional<QUuid> defaultRecipeID READ defaultRecipeID WRITE setDefaultRecipeID NOTIFY
                   defaultRecipeIDChanged)
    Q_PROPERTY(std::optional<QUuid> selectedRecipeID READ selectedRecipeID NOTIFY selectedRecipeIDChanged)
    Q_PROPERTY(RecipeOptions downloadOptions READ downloadOptions NOTIFY downloadOptionsChanged)
    Q_PROPERTY(QString analysisMessage READ analysisMessage NOTIFY analysisMessageChanged)
    Q_PROPERTY(QDateTime analysisStartedAt READ analysisStartedAt NOTIFY analysisStartedAtChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(std::optional<QString> analysisError READ analysisError NOTIFY analysisErrorChanged)
    Q_PROPERTY(bool analysisNeedsSession READ analysisNeedsSession NOTIFY analysisNeedsSessionChanged)
    Q_PROPERTY(std::optional<VideoInfo> video READ video NOTIFY videoChanged)
    Q_PROPERTY(std::optional<QString> selectedFormatID READ selectedFormatID WRITE setSelectedFormatID NOTIFY
                   selectedFormatIDChanged)
    Q_PROPERTY(
        QString selectedSubtitleID READ selectedSubtitleID WRITE setSelectedSubtitleID NOTIFY selectedSubtitleIDChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(QList<DownloadJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(bool downloadQueueNeedsSession READ downloadQueueNeedsSession NOTIFY downloadQueueNeedsSessionChanged)
    Q_PROPERTY(QUuid downloaderRequestID READ downloaderRequestID NOTIFY downloaderRequestIDChanged)
    Q_PROPERTY(QUrl downloadDirectory READ downloadDirectory WRITE setDownloadDirectory NOTIFY downloadDirectoryChanged)
    Q_PROPERTY(std::optional<QUrl> converterInput READ converterInput NOTIFY converterInputChanged)
    Q_PROPERTY(std::optional<ConversionMediaInfo> converterInfo READ converterInfo NOTIFY converterInfoChanged)
    Q_PROPERTY(QUrl converterOutputDirectory READ converterOutputDirectory NOTIFY converterOutputDirectoryChanged)
    Q_PROPERTY(
        ConversionPreset converterPreset READ converterPreset WRITE setConverterPreset NOTIFY converterPresetChanged)
    Q_PROPERTY(bool isInspectingConverterFile READ isInspectingConverterFile NOTIFY isInspectingConverterFileChanged)
    Q_PROPERTY(ConversionStatus converterStatus READ converterStatus NOTIFY converterStatusChanged)
    Q_PROPERTY(std::optional<double> converterFraction READ converterFraction NOTIFY converterFractionChanged)
    Q_PROPERTY(std::optional<qint64> converterOutputBytes READ converterOutputBytes NOTIFY converterOutputBytesChanged)
    Q_PROPERTY(std::optional<QString> converterMethod READ converterMethod NOTIFY converterMethodChanged)
    Q_PROPERTY(std::optional<QUrl> converterOutput READ converterOutput NOTIFY converterOutputChanged)
    Q_PROPERTY(std::optional<QString> converterError READ converterError NOTIFY converterErrorChanged)
    Q_PROPERTY(bool deleteDownloadedSourceAfterConversion READ deleteDownloadedSourceAfterConversion WRITE
                   setDeleteDownloadedSourceAfterConversion NOTIFY deleteDownloadedSourceAfterConversionChanged)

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

    // ---- Published fields ----
    const QString& linkText() const { return m_linkText; }
    const QList<DownloadRecipe>& recipes() const { return m_recipeSelection->recipes(); }
    const std::optional<QUuid>& defaultRecipeID() const { return m_recipeSelection->defaultRecipeID(); }
    const std::optional<QUuid>& selectedRecipeID() const { return m_recipeSelection->selectedRecipeID(); }
    const RecipeOptions& downloadOptions() const { return m_recipeSelection->options(); }
    const QString& analysisMessage() const { return m_analysisMessage; }
    const QDateTime& analysisStartedAt() const { return m_analysisStartedAt; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const std::optional<QString>& analysisError() const { return m_analysisError; }
    bool analysisNeedsSession() const { return m_analysisNeedsSession; }
    const std::optional<VideoInfo>& video() const { return m_video; }
    const std::optional<QString>& selectedFormatID() const { return m_selectedFormatID; }
    const QString& selectedSubtitleID() const { return m_selectedSubtitleID; }
    bool audioOnly() const { return m_audioOnly; }
    const QList<DownloadJob>& jobs() const { return m_queue->jobs(); }
    // The download queue as a list model, row by row (see DownloadJobListModel); owned by the queue part.
    DownloadJobListModel* jobListModel() const { return m_queue->listModel(); }
    bool downloadQueueNeedsSession() const { return m_queue->needsSession(); }
    const QUuid& downloaderRequestID() const { return m_downloaderRequestID; }
    const QUrl& downloadDirectory() const { return m_downloadDirectory; }
    // The download folder's file-system path.
    QString downloadDirectoryPath() const;
    const std::optional<QUrl>& converterInput() const { return m_converterInput; }
    const std::optional<ConversionMediaInfo>& converterInfo() const { return m_converterInfo; }
    const QUrl& converterOutputDirectory() const { return m_converterOutputDirectory; }
    ConversionPreset converterPreset() const { return m_converterPreset; }
    bool isInspectingConverterFile() const { return m_isInspectingConverterFile; }
    ConversionStatus converterStatus() const { return m_converterStatus; }
    const std::optional<double>& converterFraction() const { return m_converterFraction; }
    const std::optional<qint64>& converterOutputBytes() const { return m_converterOutputBytes; }
    const std::optional<QString>& converterMethod() const { return m_converterMethod; }
    const std::optional<QUrl>& converterOutput() const { return m_converterOutput; }
    const std::optional<QString>& converterError() const { return m_converterError; }
    bool deleteDownloadedSourceAfterConversion() const { return m_deleteDownloadedSourceAfterConversion; }

    // Fields the views set. setLinkText runs the link field's change handling; setDefaultRecipeID and
    // setDownloadDirectory write their setting.
    void setLinkText(const QString& text);
    void setDefaultRecipeID(const std::optional<QUuid>& id);
    void setSelectedFormatID(const std::optional<QString>& id);
    void setSelectedSubtitleID(const QString& id);
    void setDownloadDirectory(const QUrl& directory);
    void setConverterPreset(ConversionPreset preset);
    void setDeleteDownloadedSourceAfterConversion(bool value);

    // The options and folder in force before a one-off adjustment; absent without one.
    const std::optional<OptionsSnapshot>& settingsBeforeOneOffAdjustment() const
    {
        return m_recipeSelection->snapshotBeforeOneOff();
    }

    // ---- Derived values ----
    // The converter's input is the file of a download job.
    bool canTrashDownloadedSource() const { return m_converterLinkedJobID.has_value(); }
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

    // ---- Link analysis ----
    // Analyses the link field's text (cached for 180 s per link and sign-in configuration unless refresh).
    Q_INVOKABLE void analyze(bool refresh = false);
    // Drops the running analysis; its late results change nothing.
    Q_INVOKABLE void cancelAnalysis();
    // Entries in the analysis cache (tests and diagnostics).
    int analysisCacheCount() const;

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

    // ---- Download queue ----
    // Asks the main window to show the download page (a new downloaderRequestID).
    Q_INVOKABLE void requestDownloader();

    // ==== Download queue, sign-in recovery, converter page, quit (AppModelQueue.cpp,
    // AppModelSignIn.cpp, AppModelConverter.cpp) ====
    // Jobs run one at a time in list order. Row actions name their job by id; the model looks the job up
    // when the action runs, and does nothing for an id it does not know.

    // Queues the download page's choice (nothing when canDownload is false).
    Q_INVOKABLE void enqueueDownload();
    // Queues the clipboard card's choice; the new job's id, or nothing when refused (not a YouTube link,
    // audio with a size cap, unknown format id or one the options exclude). Leaves the page alone.
    std::optional<QUuid> enqueueQuickDownload(const VideoInfo& info, const QUrl& url,
                                              const std::optional<QString>& formatID, bool audioOnly,
                                              const RecipeOptions& options, const QUrl& destination,
                                              const std::optional<QString>& recipeName);
    // Puts a card's link, and its analysis when there is one, on the download page.
    void prepareQuickDownloadInWorkspace(const std::optional<VideoInfo>& info, const QUrl& url);
    // Cancels a queued or running job (nothing for a finished one).
    Q_INVOKABLE void cancel(const QUuid& jobID);
    // Requeues a failed or cancelled job in its place (not while its run has not yet ended).
    Q_INVOKABLE void retry(const QUuid& jobID);
    // Shows the job's file in the file manager (nothing without a file).
    void reveal(const DownloadJob& job);
    // The same for the current state of the job with this id.
    Q_INVOKABLE void revealJob(const QUuid& jobID);
    // The current state of a job; absent for an unknown id.
    std::optional<DownloadJob> job(const QUuid& jobID) const;
    // A download is running.
    bool isDownloadActive() const { return m_queue->activeJobID().has_value(); }

    // Sign-in recovery and the download folder.
    // The sign-in choice (source, profile, cookies file) and its checks; a child of this model.
    YouTubeSignInModel* youtubeSignIn() const { return m_signIn; }
    // "https://" + YouTube's web host (setting "youtubeWebHost", default "www.youtube.com") + "/signin".
    QUrl youtubeSignInURL() const;
    // A YouTube link to test the session with: the link field's, else the first YouTube job's.
    std::optional<QUrl> youtubeConnectionCheckURL() const;
    // The last analysis or some failed job waits for a sign-in.
    bool hasPendingYouTubeRetry() const;
    // Requeues every failed job that needs a sign-in.
    Q_INVOKABLE void resumeDownloadsAfterSignIn();
    // Requeues those jobs and analyses the link again when the analysis needed a sign-in.
    Q_INVOKABLE void retryAfterYouTubeSignIn();
    // Lets the user pick the download folder (platform::Workspace); cancel changes nothing.
    Q_INVOKABLE void chooseDownloadDirectory();
    // Forgets the YouTube sign-in (the six settings, the source, the connection check, the analysis
    // cache and the shown analysis). Keeps the link text and the jobs.
    Q_INVOKABLE void clearYouTubeSessionAccess();

    // Converter page.
    // A file with the stream the preset needs is loaded and inspected, and no conversion runs.
    bool canConvert() const;
    // "Choose a video or audio file to convert" (platform::Workspace), then prepareConversion.
    Q_INVOKABLE void chooseConverterFile();
    // Loads a file (and links the download job it came from); ignored while converting.
    void prepareConversion(const QUrl& file, const std::optional<QUuid>& downloadedJobID = std::nullopt);
    Q_INVOKABLE void chooseConverterOutputDirectory();
    Q_INVOKABLE void startConversion();
    Q_INVOKABLE void cancelConversion();
    Q_INVOKABLE void revealConversionOutput();

    // Quit: terminates every child process (downloads, conversions, analyses), removes the hidden file of
    // a running conversion and returns without waiting for the worker threads. Connected to
    // QCoreApplication::aboutToQuit when the model is created; the application may also call it itself
    // (calling it twice is harmless).
    Q_INVOKABLE void shutDown();

Q_SIGNALS:
    void linkTextChanged();
    void recipesChanged();
    void defaultRecipeIDChanged();
    void selectedRecipeIDChanged();
    void downloadOptionsChanged();
    void analysisMessageChanged();
    void analysisStartedAtChanged();
    void isAnalyzingChanged();
    void analysisErrorChanged();
    void analysisNeedsSessionChanged();
    void videoChanged();
    void selectedFormatIDChanged();
    void selectedSubtitleIDChanged();
    void audioOnlyChanged();
    void jobsChanged();
    void downloadQueueNeedsSessionChanged();
    void downloaderRequestIDChanged();
    void downloadDirectoryChanged();
    void converterInputChanged();
    void converterInfoChanged();
    void converterOutputDirectoryChanged();
    void converterPresetChanged();
    void isInspectingConverterFileChanged();
    void converterStatusChanged();
    void converterFractionChanged();
    void converterOutputBytesChanged();
    void converterMethodChanged();
    void converterOutputChanged();
    void converterErrorChanged();
    void deleteDownloadedSourceAfterConversionChanged();
    // Computed values, one signal per area (see the class comment); each only when a value changed.
    void recipeSelectionChanged();
    void downloadChoiceChanged();
    void queueStateChanged();
    void converterStateChanged();
    // After any of the four above, once.
    void derivedValuesChanged();
    // One job of jobs changed in place (emitted after jobsChanged; rows can update just that job).
    void jobChanged(const QUuid& jobID);

private:
    void readStoredSettings();

    // Setters of the published fields: when the value differs, assign, emit the field's signal and
    // update the computed values it feeds; the stored ones write their setting at every assignment.
    void setRecipes(const QList<DownloadRecipe>& recipes);
    void setSelectedRecipeID(const std::optional<QUuid>& id);
    void setDownloadOptions(const RecipeOptions& options);
    void setAnalysisMessage(const QString& text);
    void setAnalysisStartedAt(const QDateTime& date);
    void setIsAnalyzing(bool value);
    void setAnalysisError(const std::optional<QString>& message);
    void setAnalysisNeedsSession(bool value);
    void setVideo(const std::optional<VideoInfo>& video);
    void setAudioOnly(bool value);
    void setDownloaderRequestID(const QUuid& id);
    void setConverterInput(const std::optional<QUrl>& url);
    void setConverterInfo(const std::optional<ConversionMediaInfo>& info);
    void setConverterOutputDirectory(const QUrl& directory);
    void setIsInspectingConverterFile(bool value);
    void setConverterStatus(ConversionStatus status);
    void setConverterFraction(const std::optional<double>& fraction);
    void setConverterOutputBytes(const std::optional<qint64>& bytes);
    void setConverterMethod(const std::optional<QString>& method);
    void setConverterOutput(const std::optional<QUrl>& url);
    void setConverterError(const std::optional<QString>& message);
    void setConverterLinkedJobID(const std::optional<QUuid>& id);
    // video and analyzedURL change together.
    void setAnalyzedVideo(const std::optional<VideoInfo>& video, const std::optional<QUrl>& url);

    // Link analysis: publishes the outcome of the current request.
    void handleAnalysisOutcome(const QUrl& url, const LinkAnalysisOutcome& outcome);

    // The computed values as last published, per area; updateDerivedValues() recomputes them and emits
    // the signals of the areas that changed.
    struct DerivedValues {
        std::optional<DownloadRecipe> selectedRecipe;
        bool recipeIsModified = false;
        QList<VideoFormat> availableDownloadFormats;
        std::optional<QString> recipeProblem;
        bool canDownload = false;
        std::optional<QString> recipeSubtitleNotice;
        bool isDownloadActive = false;
        bool hasPendingYouTubeRetry = false;
        bool canConvert = false;
        bool canTrashDownloadedSource = false;
    };
    void updateDerivedValues();

    std::shared_ptr<MediaEngine> m_engine;
    std::shared_ptr<Clock> m_clock;
    // The parts behind this façade, each owning its own state (children of this model).
    LinkAnalysisPart* m_analysis;
    RecipeSelectionPart* m_recipeSelection;
    DownloadQueuePart* m_queue;
    ConversionPart* m_conversion;
    DerivedValues m_derived;

    // Published fields, in declaration order.
    QString m_linkText;
    QString m_analysisMessage = QStringLiteral("Getting video details\u2026");
    QDateTime m_analysisStartedAt;
    bool m_isAnalyzing = false;
    std::optional<QString> m_analysisError;
    bool m_analysisNeedsSession = false;
    std::optional<VideoInfo> m_video;
    std::optional<QString> m_selectedFormatID;
    QString m_selectedSubtitleID = QStringLiteral("none");
    bool m_audioOnly = false;
    QUuid m_downloaderRequestID = QUuid::createUuid();
    QUrl m_downloadDirectory;
    std::optional<QUrl> m_converterInput;
    std::optional<ConversionMediaInfo> m_converterInfo;
    QUrl m_converterOutputDirectory;
    ConversionPreset m_converterPreset = ConversionPreset::mp4H264;
    bool m_isInspectingConverterFile = false;
    ConversionStatus m_converterStatus = ConversionStatus::idle;
    std::optional<double> m_converterFraction;
    std::optional<qint64> m_converterOutputBytes;
    std::optional<QString> m_converterMethod;
    std::optional<QUrl> m_converterOutput;
    std::optional<QString> m_converterError;
    bool m_deleteDownloadedSourceAfterConversion = false;

    // Not published.
    std::optional<QUrl> m_analyzedURL;
    std::optional<QUuid> m_converterLinkedJobID;

    // ==== Sign-in recovery, converter page, quit ====
    YouTubeSignInModel* m_signIn;
    void installQuitHook();
    void handleInspection(const std::optional<ConversionMediaInfo>& info, const QString& error);
    void handleConversionCompleted(const ConversionPart::Run& run, const ConversionResult& result);
    bool m_quitHookInstalled = false;
};

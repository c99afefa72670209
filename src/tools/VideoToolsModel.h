#pragma once

#include "engine/ConversionMediaInfo.h"
#include "tools/CompressionOptions.h"
#include "tools/CompressionPlan.h"
#include "tools/RecentCompressionOutput.h"
#include "tools/VideoTool.h"
#include "tools/VideoToolRequest.h"
#include "tools/VideoToolsService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class VideoEditorModel;

// Everything one tool page knows: the chosen files, every tool option, the range, crop and split markers
// set in the editor panel, the state of a run and its results. One per tool (VideoToolsWorkspace); it
// owns its editor for its whole life. Main thread only; its operations never throw: every refusal and
// failure ends in error().
//
// Published state (each has a change signal, emitted only when the value changes). Files are absolute
// paths; "none" is an empty text or an absent optional.
//   inputs            the chosen files in the user's order (merge uses all, the other tools the first)
//   secondary         the new soundtrack (replaceAudio) or subtitle file (subtitles); empty when none
//   outputDirectory   where outputs go; the Downloads folder, else the home folder
//   option choices    compression (balanced), compressionQuality (standard), compressionResolution
//                     (original), compressionFormat (sameAsInput), compressionCodec (h264),
//                     compressionAudio (keep), compressionUsesTargetSize (false),
//                     compressionTargetSizeText (""), compressionAccurateSize (false), speed (1.5),
//                     trimMode (trimClip), startText ("0"), endText ("10"), segmentText ("60"),
//                     canvas (landscape1080), cropX / cropY (0.5), cropZoom (1.0), subtitleMode
//                     (selectable), cleanup (normalize), gifWidth (480), gifFPS (15).
//                     Views write them with the setters and show the choices' titles.
//   splitTimes        split markers, ascending (changed by addSplit and setSplitTimes)
//   compressionInfo   the probe of the first input (compress only); absent while probing or after a failure
//   compressionInfoError  why that probe failed ("This file does not contain readable media." …); empty
//                     while probing, after a success, and once the first input changes
//   isRunning, isCancelling, progress (absent: unknown), outputBytes (absent: not reported), phase,
//   error (empty: none), results (the outputs of the last successful run)
//   missedTarget      compress with a target size: the output of the last run when it came out more than
//                     5 % larger than the target (the run still finished); absent otherwise
//   recentOutputs     compress only: remembered outputs, newest first, at most 30, kept across restarts
//
// Derived values, read on demand, announced by rangeChanged() (rangeStart, rangeEnd) and
// compressionDerivedChanged() (compressionOptions … compressionPlanMessage).
class VideoToolsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList inputs READ inputs WRITE setInputs NOTIFY inputsChanged)
    Q_PROPERTY(QString secondary READ secondary WRITE setSecondary NOTIFY secondaryChanged)
    Q_PROPERTY(QString outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
    Q_PROPERTY(CompressionGoal compression READ compression WRITE setCompression NOTIFY compressionChanged)
    Q_PROPERTY(CompressionResolution compressionResolution READ compressionResolution WRITE setCompressionResolution
                   NOTIFY compressionResolutionChanged)
    Q_PROPERTY(CompressionAudio compressionAudio READ compressionAudio WRITE setCompressionAudio NOTIFY
                   compressionAudioChanged)
    Q_PROPERTY(bool compressionUsesTargetSize READ compressionUsesTargetSize WRITE setCompressionUsesTargetSize NOTIFY
                   compressionUsesTargetSizeChanged)
    Q_PROPERTY(QString compressionTargetSizeText READ compressionTargetSizeText WRITE setCompressionTargetSizeText
                   NOTIFY compressionTargetSizeTextChanged)
    Q_PROPERTY(bool compressionAccurateSize READ compressionAccurateSize WRITE setCompressionAccurateSize NOTIFY
                   compressionAccurateSizeChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(TrimMode trimMode READ trimMode WRITE setTrimMode NOTIFY trimModeChanged)
    Q_PROPERTY(QString startText READ startText WRITE setStartText NOTIFY startTextChanged)
    Q_PROPERTY(QString endText READ endText WRITE setEndText NOTIFY endTextChanged)
    Q_PROPERTY(QString segmentText READ segmentText WRITE setSegmentText NOTIFY segmentTextChanged)
    Q_PROPERTY(OutputCanvas canvas READ canvas WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(double cropX READ cropX WRITE setCropX NOTIFY cropXChanged)
    Q_PROPERTY(double cropY READ cropY WRITE setCropY NOTIFY cropYChanged)
    Q_PROPERTY(double cropZoom READ cropZoom WRITE setCropZoom NOTIFY cropZoomChanged)
    Q_PROPERTY(QList<double> splitTimes READ splitTimes WRITE setSplitTimes NOTIFY splitTimesChanged)
    Q_PROPERTY(SubtitleMode subtitleMode READ subtitleMode WRITE setSubtitleMode NOTIFY subtitleModeChanged)
    Q_PROPERTY(AudioCleanup cleanup READ cleanup WRITE setCleanup NOTIFY cleanupChanged)
    Q_PROPERTY(int gifWidth READ gifWidth WRITE setGifWidth NOTIFY gifWidthChanged)
    Q_PROPERTY(int gifFPS READ gifFPS WRITE setGifFPS NOTIFY gifFPSChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isCancelling READ isCancelling NOTIFY isCancellingChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QStringList results READ results NOTIFY resultsChanged)
public:
    // A finished compression that came out larger than the size the user asked for.
    struct MissedTarget {
        QString file;       // the output
        qint64 bytes = 0;   // its size
        QString targetText; // the target in megabytes, as typed when the run started
        bool operator==(const MissedTarget&) const = default;
    };
    // The runner of a request (VideoToolsService::run); tests install a fake.
    using ToolRunner =
        std::function<void(const VideoToolRequest& request, QObject* receiver, VideoToolsService::LaunchedCallback,
                           VideoToolsService::ProgressCallback, VideoToolsService::CompletedCallback)>;
    // The probe of a file (ConversionService::inspect, run on the worker pool); throws on failure.
    using Inspector = std::function<ConversionMediaInfo(const QString& path)>;

    explicit VideoToolsModel(VideoTool tool = VideoTool::compress, QObject* parent = nullptr);
    // Stops a run still in progress: its ffmpeg child is terminated (also one launched later), so the run
    // ends as cancelled, writes nothing into the output folder and removes its temporary folder.
    ~VideoToolsModel() override;

    void setRunner(ToolRunner runner);
    void setInspector(Inspector inspector);

    VideoTool selected() const { return m_selected; }
    VideoEditorModel* editor() const { return m_editor; }

    // --- published state ---
    QStringList inputs() const { return m_inputs; }
    void setInputs(const QStringList& value); // also restarts the probe and the editor refresh
    QString secondary() const { return m_secondary; }
    void setSecondary(const QString& value);
    QString outputDirectory() const { return m_outputDirectory; }
    void setOutputDirectory(const QString& value);

    CompressionGoal compression() const { return m_compression; }
    void setCompression(CompressionGoal value);
    CompressionQuality compressionQuality() const { return m_compressionQuality; }
    void setCompressionQuality(CompressionQuality value);
    CompressionResolution compressionResolution() const { return m_compressionResolution; }
    void setCompressionResolution(CompressionResolution value);
    CompressionFormat compressionFormat() const { return m_compressionFormat; }
    void setCompressionFormat(CompressionFormat value);
    CompressionCodec compressionCodec() const { return m_compressionCodec; }
    void setCompressionCodec(CompressionCodec value);
    CompressionAudio compressionAudio() const { return m_compressionAudio; }
    void setCompressionAudio(CompressionAudio value);
    bool compressionUsesTargetSize() const { return m_compressionUsesTargetSize; }
    void setCompressionUsesTargetSize(bool value);
    QString compressionTargetSizeText() const { return m_compressionTargetSizeText; }
    void setCompressionTargetSizeText(const QString& value);
    bool compressionAccurateSize() const { return m_compressionAccurateSize; }
    void setCompressionAccurateSize(bool value);
    const std::optional<ConversionMediaInfo>& compressionInfo() const { return m_compressionInfo; }
    QString compressionInfoError() const; // announced by compressionInfoChanged()

    double speed() const { return m_speed; }
    void setSpeed(double value);
    TrimMode trimMode() const { return m_trimMode; }
    void setTrimMode(TrimMode value);
    QString startText() const { return m_startText; }
    void setStartText(const QString& value);
    QString endText() const { return m_endText; }
    void setEndText(const QString& value);
    QString segmentText() const { return m_segmentText; }
    void setSegmentText(const QString& value);
    OutputCanvas canvas() const { return m_canvas; }
    void setCanvas(OutputCanvas value);
    double cropX() const { return m_cropX; }
    void setCropX(double value);
    double cropY() const { return m_cropY; }
    void setCropY(double value);
    double cropZoom() const { return m_cropZoom; }
    void setCropZoom(double value);
    QList<double> splitTimes() const { return m_splitTimes; }
    void setSplitTimes(QList<double> value); // kept ascending
    SubtitleMode subtitleMode() const { return m_subtitleMode; }
    void setSubtitleMode(SubtitleMode value);
    AudioCleanup cleanup() const { return m_cleanup; }
    void setCleanup(AudioCleanup value);
    int gifWidth() const { return m_gifWidth; }
    void setGifWidth(int value);
    int gifFPS() const { return m_gifFPS; }
    void setGifFPS(int value);

    bool isRunning() const { return m_isRunning; }
    bool isCancelling() const { return m_isCancelling; }
    std::optional<double> progress() const { return m_progress; }
    std::optional<qint64> outputBytes() const { return m_outputBytes; }
    QString phase() const { return m_phase; }
    QString error() const { return m_error; }
    void setError(const QString& value); // views may show a message of their own here
    QStringList results() const { return m_results; }
    std::optional<MissedTarget> missedTarget() const { return m_missedTarget; }
    QList<RecentCompressionOutput> recentOutputs() const { return m_recentOutputs; }

    // --- derived values ---
    // A typed number: the whole text is one decimal number with a point (optional sign and exponent);
    // no blanks, no other characters. Never depends on the locale.
    static std::optional<double> readNumber(const QString& text);
    double rangeStart() const;  // startText, 0 when not a number or negative
    double rangeEnd() const;    // endText (else the editor's duration), never below rangeStart
    double canvasRatio() const; // width ÷ height of the canvas
    CompressionOptions compressionOptions() const;
    std::optional<QString> compressionContainerExtension() const;
    bool compressionSupportsCodecChoice() const;
    QString compressionFormatDetail() const;
    std::optional<ConversionMediaInfo> activeCompressionInfo() const; // only when it describes the first input
    std::optional<CompressionPlan> compressionPlan() const;
    std::optional<QString> compressionPlanMessage() const;

    // --- editing ---
    // File panels through platform::Workspace. Cancelling a panel changes nothing.
    void chooseInputs();          // merge: appends new files; others: the one chosen file replaces the input
    void chooseSecondary();       // soundtrack or subtitle file; clears error
    void chooseOutputDirectory(); // folder panel
    // Probes the first input (compress only); results for an earlier first input are dropped.
    void refreshCompressionInfo();
    // Loads the first input into the editor (merge: keeps the sequence or a playable clip) and, once per
    // new file, resets range ("0" … duration, at most 5 s for GIF), crop and markers. Called on every
    // change of inputs; views call it again when the page appears.
    void refreshEditor();
    void setRangeStart(double seconds); // keeps 0.05 s before the range end; nothing while running
    void setRangeEnd(double seconds);   // keeps 0.05 s after the start; at most the duration
    void addSplit();                    // a marker at the playhead; switches trimMode to "Split at markers"

    // --- running ---
    // Checks the page in a fixed order (the first problem goes to error) and starts the run. Nothing at
    // all while a run is in progress.
    void start();
    // Asks the run in progress to stop ("Cancelling"); it ends as "Cancelled.". Nothing when idle.
    void cancel();

    // --- recent outputs ---
    void clearRecentOutputs();

Q_SIGNALS:
    void inputsChanged();
    void secondaryChanged();
    void outputDirectoryChanged();
    void compressionChanged();
    void compressionQualityChanged();
    void compressionResolutionChanged();
    void compressionFormatChanged();
    void compressionCodecChanged();
    void compressionAudioChanged();
    void compressionUsesTargetSizeChanged();
    void compressionTargetSizeTextChanged();
    void compressionAccurateSizeChanged();
    void compressionInfoChanged();
    void speedChanged();
    void trimModeChanged();
    void startTextChanged();
    void endTextChanged();
    void segmentTextChanged();
    void canvasChanged();
    void cropXChanged();
    void cropYChanged();
    void cropZoomChanged();
    void splitTimesChanged();
    void subtitleModeChanged();
    void cleanupChanged();
    void gifWidthChanged();
    void gifFPSChanged();
    void isRunningChanged();
    void isCancellingChanged();
    void progressChanged();
    void outputBytesChanged();
    void phaseChanged();
    void errorChanged();
    void resultsChanged();
    void missedTargetChanged();
    void recentOutputsChanged();
    // Derived areas.
    void rangeChanged();
    void compressionDerivedChanged();

private:
    struct RunTicket;

    void onLaunched(const std::shared_ptr<platform::ProcessHandle>& process);
    void onProgress(std::optional<double> fraction, std::optional<qint64> bytes);
    void onCompleted(const VideoToolResult& result, const RunTicket& ticket);
    void rememberOutputs(const QStringList& files, const VideoToolRequest& request,
                         std::optional<qint64> originalBytes);
    void finishEditorRefresh(quint64 task, const QString& file);
    void setCompressionInfo(std::optional<ConversionMediaInfo> info, const QString& source, const QString& error = {});
    void setRunning(bool value);
    void setCancelling(bool value);
    void setProgress(std::optional<double> value);
    void setOutputBytes(std::optional<qint64> value);
    void setPhase(const QString& value);
    void setResults(const QStringList& value);
    void setMissedTarget(const std::optional<MissedTarget>& value);
    void setRecentOutputs(const QList<RecentCompressionOutput>& value);

    const VideoTool m_selected;
    VideoEditorModel* const m_editor;
    ToolRunner m_runner;
    Inspector m_inspector;

    QStringList m_inputs;
    QString m_secondary;
    QString m_outputDirectory;
    CompressionGoal m_compression = CompressionGoal::balanced;
    CompressionQuality m_compressionQuality = CompressionQuality::standard;
    CompressionResolution m_compressionResolution = CompressionResolution::original;
    CompressionFormat m_compressionFormat = CompressionFormat::sameAsInput;
    CompressionCodec m_compressionCodec = CompressionCodec::h264;
    CompressionAudio m_compressionAudio = CompressionAudio::keep;
    bool m_compressionUsesTargetSize = false;
    QString m_compressionTargetSizeText;
    bool m_compressionAccurateSize = false;
    std::optional<ConversionMediaInfo> m_compressionInfo;
    QString m_compressionInfoSource; // the file compressionInfo (or its error) describes; empty when none
    QString m_compressionInfoError;
    double m_speed = 1.5;
    TrimMode m_trimMode = TrimMode::trimClip;
    QString m_startText = QStringLiteral("0");
    QString m_endText = QStringLiteral("10");
    QString m_segmentText = QStringLiteral("60");
    OutputCanvas m_canvas = OutputCanvas::landscape1080;
    double m_cropX = 0.5;
    double m_cropY = 0.5;
    double m_cropZoom = 1.0;
    QList<double> m_splitTimes;
    QString m_editedSource; // the single input whose range, crop and markers were last reset
    SubtitleMode m_subtitleMode = SubtitleMode::selectable;
    AudioCleanup m_cleanup = AudioCleanup::normalize;
    int m_gifWidth = 480;
    int m_gifFPS = 15;
    bool m_isRunning = false;
    bool m_isCancelling = false;
    std::optional<double> m_progress;
    std::optional<qint64> m_outputBytes;
    QString m_phase;
    QString m_error;
    QStringList m_results;
    std::optional<MissedTarget> m_missedTarget;
    QList<RecentCompressionOutput> m_recentOutputs;

    std::shared_ptr<RunTicket> m_run; // the run in progress
    int m_compressionLaunchCount = 0;
    quint64 m_probeTask = 0;
    quint64 m_editorTask = 0;
    QMetaObject::Connection m_editorWait;
};

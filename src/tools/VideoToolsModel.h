#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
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

class CompressionOptionsModel;
class ToolEditingModel;
class ToolOptionsModel;
class ToolRunModel;
class VideoEditorModel;

// Everything one tool page knows. One per tool (VideoToolsWorkspace); it owns its editor and its parts
// for its whole life. Main thread only; its operations never throw: every refusal and failure ends in
// run()->error().
//
// The page's areas are parts of their own, each publishing its state with change signals:
//   run()          the state of a run and its results (ToolRunModel)
//   editing()      range, crop window and split markers set in the editor panel (ToolEditingModel)
//   compression()  compress only, else null: its settings, the probe of the first input and the plan
//   options()      every tool but compress, else null: the tool's choices (ToolOptionsModel)
// The model itself holds what spans them (each has a change signal, emitted only when the value
// changes; files are absolute paths, "none" is an empty text):
//   inputs            the chosen files in the user's order (merge uses all, the other tools the first)
//   secondary         the new soundtrack (replaceAudio) or subtitle file (subtitles); empty when none
//   outputDirectory   where outputs go; the Downloads folder, else the home folder
//   recentOutputs     compress only: remembered outputs, newest first, at most 30, kept across restarts
class VideoToolsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList inputs READ inputs WRITE setInputs NOTIFY inputsChanged)
    Q_PROPERTY(QString secondary READ secondary WRITE setSecondary NOTIFY secondaryChanged)
    Q_PROPERTY(QString outputDirectory READ outputDirectory WRITE setOutputDirectory NOTIFY outputDirectoryChanged)
    Q_PROPERTY(ToolRunModel* run READ run CONSTANT)
    Q_PROPERTY(ToolEditingModel* editing READ editing CONSTANT)
    Q_PROPERTY(CompressionOptionsModel* compression READ compression CONSTANT)
    Q_PROPERTY(ToolOptionsModel* options READ options CONSTANT)
public:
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
    void setInspector(Inspector inspector); // the compression's probe; nothing for the other tools

    VideoTool selected() const { return m_selected; }
    VideoEditorModel* editor() const { return m_editor; }
    ToolRunModel* run() const { return m_run; }
    ToolEditingModel* editing() const { return m_editing; }
    CompressionOptionsModel* compression() const { return m_compression; }
    ToolOptionsModel* options() const { return m_options; }

    // --- published state ---
    QStringList inputs() const { return m_inputs; }
    void setInputs(const QStringList& value); // also restarts the probe and the editor refresh
    QString secondary() const { return m_secondary; }
    void setSecondary(const QString& value);
    QString outputDirectory() const { return m_outputDirectory; }
    void setOutputDirectory(const QString& value);
    QList<RecentCompressionOutput> recentOutputs() const { return m_recentOutputs; }

    // --- editing ---
    // File panels through platform::DesktopServices. Cancelling a panel changes nothing.
    void chooseInputs();          // merge: appends new files; others: the one chosen file replaces the input
    void chooseSecondary();       // soundtrack or subtitle file; clears error
    void chooseOutputDirectory(); // folder panel
    // Loads the first input into the editor (merge: keeps the sequence or a playable clip) and, once per
    // new file, resets range ("0" … duration, at most 5 s for GIF), crop and markers. Called on every
    // change of inputs; views call it again when the page appears.
    void refreshEditor();
    void setRangeStart(double seconds); // keeps 0.05 s before the range end; nothing while running
    void setRangeEnd(double seconds);   // keeps 0.05 s after the start; at most the duration
    void addSplit();                    // a marker at the playhead; switches trimMode to splitAtMarkers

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
    void recentOutputsChanged();

private:
    struct RunTicket;

    void onLaunched(const std::shared_ptr<platform::ProcessHandle>& process);
    void onCompleted(const VideoToolResult& result, const RunTicket& ticket);
    void rememberOutputs(const QStringList& files, const VideoToolRequest& request,
                         std::optional<qint64> originalBytes);
    void finishEditorRefresh(quint64 task, const QString& file);
    void setRecentOutputs(const QList<RecentCompressionOutput>& value);

    const VideoTool m_selected;
    VideoEditorModel* const m_editor;
    ToolRunModel* const m_run;
    ToolEditingModel* const m_editing;
    CompressionOptionsModel* const m_compression; // compress only
    ToolOptionsModel* const m_options;            // every tool but compress
    ToolRunner m_runner;

    QStringList m_inputs;
    QString m_secondary;
    QString m_outputDirectory;
    QString m_editedSource; // the single input whose range, crop and markers were last reset
    QList<RecentCompressionOutput> m_recentOutputs;

    std::shared_ptr<RunTicket> m_ticket; // the run in progress
    int m_compressionLaunchCount = 0;
    quint64 m_editorTask = 0;
    QMetaObject::Connection m_editorWait;
};

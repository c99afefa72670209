#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ffmpeg/ConversionService.h"
#include "model/MediaEngine.h"
#include "platform/ProcessHandle.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The converter part of the application model: inspecting the file the page loaded and running its
// conversion. It owns the run (its token, its ffmpeg processes) and the latest inspection request alone;
// the façade (AppModel) publishes the page's fields and hears back through the handlers, on the main
// thread, only for the latest inspection and the current run.
//
// Every run has a token of its own. A cancelled run may still report after a new run started; its
// reports are ignored, and a process it reports late is stopped instead of being taken for the new run's.
class ConversionPart : public QObject {
public:
    // What a run started with.
    struct Run {
        ConversionPreset preset = ConversionPreset::mp4H264;
        QString input;
        std::optional<QUuid> linkedJobID;
        bool trashInput = false;
    };
    using InspectionHandler = std::function<void(const std::optional<ConversionMediaInfo>& info, const QString& error)>;
    struct RunHandlers {
        std::function<void(const QString& method)> launched;
        std::function<void(std::optional<double> fraction, std::optional<qint64> bytes)> progress;
        std::function<void(const Run& run, const ConversionResult& result)> completed;
    };

    explicit ConversionPart(std::shared_ptr<MediaEngine> engine, QObject* parent = nullptr);

    // Inspects path on the worker pool; only the latest request's answer reaches its handler.
    void inspect(const QString& path, InspectionHandler onDone);
    // Forgets the current run: its late reports change nothing.
    void forgetRun();
    // Starts converting run.input into destination, replacing the current run.
    void start(const Run& run, const QString& destination, RunHandlers handlers);
    // Stops the current run's ffmpeg (also one that has not started yet: it is stopped when it reports).
    void cancel();
    // Quit: stops every ffmpeg this part started and returns their hidden output files, to be removed
    // once the processes are gone.
    QStringList stop();

private:
    void launched(const QUuid& token, const std::shared_ptr<platform::ProcessHandle>& process, const QString& method);
    void completed(const QUuid& token, const ConversionResult& result);

    struct Current {
        QUuid token;
        Run run;
        RunHandlers handlers;
        bool cancelled = false;
        std::shared_ptr<platform::ProcessHandle> process;
    };

    std::shared_ptr<MediaEngine> m_engine;
    std::optional<Current> m_current;
    // Every ffmpeg process reported by a run that has not ended yet (also of a cancelled run).
    QList<std::shared_ptr<platform::ProcessHandle>> m_processes;
    QUuid m_inspectionRequest;
};

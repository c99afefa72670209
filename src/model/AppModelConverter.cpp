// The converter page: loading and inspecting a file, converting it with progress and cancel, updating the
// download job the file came from, and moving that original to the Trash.
//
// Every conversion run has a token of its own. A cancelled run may still report after a new run started
// (the page allows a new start as soon as the cancel is made); its reports carry the old token and are
// ignored, and a process it reports late is stopped instead of being taken for the new run's.
#include "model/AppModel.h"

#include "model/BackgroundWork.h"
#include "platform/Files.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace {

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// Two paths name the same file (compared after making them absolute and clean; the same file reached
// through a link counts too).
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath()))
        return true;
    const QString canonicalFirst = first.canonicalFilePath();
    return !canonicalFirst.isEmpty() && canonicalFirst == second.canonicalFilePath();
}

} // namespace

bool AppModel::canConvert() const
{
    if (!m_converterInfo || !m_converterInput || m_isInspectingConverterFile)
        return false;
    if (m_converterStatus == ConversionStatus::converting)
        return false;
    if (ConversionPresets::isAudioOnly(m_converterPreset))
        return m_converterInfo->audioCodec.has_value();
    return m_converterInfo->videoCodec.has_value();
}

void AppModel::chooseConverterFile()
{
    const std::optional<QString> file =
        platform::Workspace::shared().chooseFile(QStringLiteral("Choose a video or audio file to convert"));
    if (file && !file->isEmpty())
        prepareConversion(QUrl::fromLocalFile(*file), std::nullopt);
}

void AppModel::prepareConversion(const QUrl& file, const std::optional<QUuid>& downloadedJobID)
{
    if (m_converterStatus == ConversionStatus::converting)
        return;
    installQuitHook();

    // An earlier run (ended or cancelled) no longer speaks for this page.
    m_conversionRun.reset();

    setConverterLinkedJobID(downloadedJobID);
    setDeleteDownloadedSourceAfterConversion(downloadedJobID.has_value());

    const QString path = QFileInfo(localPath(file)).absoluteFilePath();
    setConverterInput(file);
    setConverterInfo(std::nullopt);
    setConverterOutputDirectory(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    setConverterPreset(ConversionPreset::mp4H264);
    setConverterStatus(ConversionStatus::idle);
    setConverterFraction(std::nullopt);
    setConverterOutputBytes(std::nullopt);
    setConverterMethod(std::nullopt);
    setConverterOutput(std::nullopt);
    setConverterError(std::nullopt);
    setIsInspectingConverterFile(true);

    const QUuid request = QUuid::createUuid();
    m_inspectionRequest = request;
    QPointer<AppModel> model(this);
    std::shared_ptr<MediaEngine> engine = m_engine;
    modelwork::runInBackground([model, engine, path, request] {
        std::optional<ConversionMediaInfo> info;
        QString error;
        try {
            info = engine->inspectFile(path);
        } catch (...) {
            error = ConversionService::describeError(std::current_exception());
            if (error.isEmpty())
                error = QStringLiteral("The file could not be inspected.");
        }
        modelwork::postToMainThread([model, request, info, error] {
            if (model)
                model->handleInspection(request, info, error);
        });
    });
}

void AppModel::handleInspection(const QUuid& request, const std::optional<ConversionMediaInfo>& info,
                                const QString& error)
{
    // Another file was loaded meanwhile (or the same one again): only the latest request counts.
    if (request != m_inspectionRequest)
        return;
    setIsInspectingConverterFile(false);
    if (info)
        setConverterInfo(info);
    else
        setConverterError(error);
}

void AppModel::chooseConverterOutputDirectory()
{
    const std::optional<QString> folder =
        platform::Workspace::shared().chooseFolder(localPath(m_converterOutputDirectory));
    if (folder && !folder->isEmpty())
        setConverterOutputDirectory(QUrl::fromLocalFile(*folder));
}

void AppModel::startConversion()
{
    if (!canConvert() || !m_converterInput)
        return;
    installQuitHook();

    ConversionRun run;
    run.token = QUuid::createUuid();
    run.preset = m_converterPreset;
    run.input = QFileInfo(localPath(*m_converterInput)).absoluteFilePath();
    run.linkedJobID = m_converterLinkedJobID;
    run.trashInput = m_deleteDownloadedSourceAfterConversion && m_converterLinkedJobID.has_value();
    m_conversionRun = run;
    m_activeConversionProcess.reset();

    setConverterStatus(ConversionStatus::converting);
    setConverterFraction(0.0);
    setConverterOutputBytes(qint64(0));
    setConverterError(std::nullopt);
    setConverterOutput(std::nullopt);

    const QUuid token = run.token;
    QPointer<AppModel> model(this);
    m_engine->convert(
        run.input, run.preset, localPath(m_converterOutputDirectory), this,
        [model, token](const std::shared_ptr<platform::ProcessHandle>& process, const QString& method) {
            if (model)
                model->handleConversionLaunched(token, process, method);
            else if (process)
                process->terminate();
        },
        [model, token](std::optional<double> fraction, std::optional<qint64> bytes) {
            if (!model || !model->m_conversionRun || model->m_conversionRun->token != token)
                return;
            if (model->m_converterStatus != ConversionStatus::converting)
                return;
            model->setConverterFraction(fraction);
            model->setConverterOutputBytes(bytes);
        },
        [model, token](const ConversionResult& result) {
            if (model)
                model->handleConversionCompleted(token, result);
        });
}

void AppModel::handleConversionLaunched(const QUuid& run, const std::shared_ptr<platform::ProcessHandle>& process,
                                        const QString& method)
{
    if (!process)
        return;
    // Tracked until its run ends, so that quitting can stop it and remove its hidden output.
    m_conversionProcesses.append(process);
    if (!m_conversionRun || m_conversionRun->token != run) {
        // A run that was cancelled and replaced: it must not go on.
        process->terminate();
        return;
    }
    m_activeConversionProcess = process;
    setConverterMethod(method);
    // The user cancelled before ffmpeg started.
    if (m_converterStatus == ConversionStatus::cancelled)
        process->terminate();
}

void AppModel::handleConversionCompleted(const QUuid& token, const ConversionResult& result)
{
    m_conversionProcesses.removeIf(
        [](const std::shared_ptr<platform::ProcessHandle>& process) { return !process->isRunning(); });
    if (!m_conversionRun || m_conversionRun->token != token)
        return;
    const ConversionRun run = *m_conversionRun;
    m_conversionRun.reset();
    m_activeConversionProcess.reset();

    if (m_converterStatus == ConversionStatus::cancelled)
        return;
    if (result.isCancelled()) {
        // Stopped without a cancel of ours (the application quit): not a failure.
        setConverterStatus(ConversionStatus::cancelled);
        return;
    }
    if (!result.succeeded()) {
        setConverterStatus(ConversionStatus::failed);
        QString message = result.errorDescription();
        if (message.isEmpty())
            message = QStringLiteral("The conversion failed.");
        setConverterError(message);
        return;
    }

    const QString output = *result.file;
    setConverterStatus(ConversionStatus::completed);
    setConverterFraction(1.0);
    setConverterOutput(QUrl::fromLocalFile(output));

    if (run.linkedJobID) {
        const qsizetype index = jobIndex(*run.linkedJobID);
        if (index >= 0) {
            const QFileInfo produced(output);
            const QString label = QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(run.preset);
            changeJob(index, [&](DownloadJob& job) {
                job.fileURL = output;
                job.requiresConversion = false;
                job.selectionLabel = label;
                if (produced.exists())
                    job.completedBytes = produced.size();
            });
        }
    }

    if (run.trashInput && !sameFile(run.input, output)) {
        QString error;
        if (!platform::files::moveToTrash(run.input, &error)) {
            if (error.isEmpty())
                error = QStringLiteral("The file could not be moved.");
            setConverterError(QStringLiteral("Conversion succeeded, but the original could not be moved to Trash: ") +
                              error);
        }
    }
}

void AppModel::cancelConversion()
{
    if (m_converterStatus != ConversionStatus::converting)
        return;
    setConverterStatus(ConversionStatus::cancelled);
    if (m_activeConversionProcess)
        m_activeConversionProcess->terminate();
}

void AppModel::revealConversionOutput()
{
    if (m_converterOutput)
        platform::Workspace::shared().reveal(localPath(*m_converterOutput));
}

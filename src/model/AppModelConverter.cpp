// The converter page: loading and inspecting a file, converting it with progress and cancel, updating the
// download job the file came from, and moving that original to the Trash.
//
// The inspection and the run itself belong to ConversionPart, which drops the reports of replaced or
// cancelled runs (the page allows a new start as soon as the cancel is made).
#include "model/AppModel.h"

#include "model/ConversionPart.h"
#include "platform/Files.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFileInfo>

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
    m_conversion->forgetRun();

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

    m_conversion->inspect(path, [this](const std::optional<ConversionMediaInfo>& info, const QString& error) {
        handleInspection(info, error);
    });
}

void AppModel::handleInspection(const std::optional<ConversionMediaInfo>& info, const QString& error)
{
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

    ConversionPart::Run run;
    run.preset = m_converterPreset;
    run.input = QFileInfo(localPath(*m_converterInput)).absoluteFilePath();
    run.linkedJobID = m_converterLinkedJobID;
    run.trashInput = m_deleteDownloadedSourceAfterConversion && m_converterLinkedJobID.has_value();

    setConverterStatus(ConversionStatus::converting);
    setConverterFraction(0.0);
    setConverterOutputBytes(qint64(0));
    setConverterError(std::nullopt);
    setConverterOutput(std::nullopt);

    // The part calls back on the main thread, only for this run and only while it (a child of this
    // model) exists.
    ConversionPart::RunHandlers handlers;
    handlers.launched = [this](const QString& method) { setConverterMethod(method); };
    handlers.progress = [this](std::optional<double> fraction, std::optional<qint64> bytes) {
        if (m_converterStatus != ConversionStatus::converting)
            return;
        setConverterFraction(fraction);
        setConverterOutputBytes(bytes);
    };
    handlers.completed = [this](const ConversionPart::Run& finished, const ConversionResult& result) {
        handleConversionCompleted(finished, result);
    };
    m_conversion->start(run, localPath(m_converterOutputDirectory), std::move(handlers));
}

void AppModel::handleConversionCompleted(const ConversionPart::Run& run, const ConversionResult& result)
{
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
        const QFileInfo produced(output);
        const QString label = QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(run.preset);
        m_queue->update(*run.linkedJobID, [&](DownloadJob& job) {
            job.fileURL = output;
            job.requiresConversion = false;
            job.selectionLabel = label;
            if (produced.exists())
                job.completedBytes = produced.size();
        });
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
    m_conversion->cancel();
}

void AppModel::revealConversionOutput()
{
    if (m_converterOutput)
        platform::Workspace::shared().reveal(localPath(*m_converterOutput));
}

/*
 * Turns the loading and converting of one file into page state. prepareConversion() resets the
 * page and asks the ConversionPart for an inspection; its answer fills m_info, without which
 * startConversion() does nothing. startConversion() hands the part a snapshot of the settings, and
 * the handlers write progress and result back. Published fields change through assign(), which
 * emits the field's signal and then lets updateState() recompute the derived values. m_status ties
 * the steps together: it blocks loading and starting during a run, and tells
 * handleConversionCompleted() whether the user already cancelled.
 */
#include "model/ConverterModel.h"

#include "platform/DesktopServices.h"
#include "platform/Files.h"
#include "platform/SetIfChanged.h"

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
    // canonicalFilePath() resolves links but is empty for a file that does not exist; without the
    // empty test two missing files would count as the same one.
    const QString canonicalFirst = first.canonicalFilePath();
    return !canonicalFirst.isEmpty() && canonicalFirst == second.canonicalFilePath();
}

} // namespace

ConverterModel::ConverterModel(std::shared_ptr<MediaEngine> engine, QObject* parent)
    : QObject(parent), m_conversion(new ConversionPart(std::move(engine), this))
{
}

// The field already holds the new value when its signal goes out, so a slot reading the getter
// sees it. An equal value stops at the first test, with no signal and no recomputation.
template <typename T, typename U> void ConverterModel::assign(T& field, void (ConverterModel::*changed)(), U&& value)
{
    if (!platform::setIfChanged(field, std::forward<U>(value)))
        return;
    Q_EMIT(this->*changed)();
    updateState();
}

void ConverterModel::setConverterOutputDirectory(const QUrl& directory)
{
    assign(m_outputDirectory, &ConverterModel::converterOutputDirectoryChanged, directory);
}

void ConverterModel::setConverterPreset(ConversionPreset preset)
{
    assign(m_preset, &ConverterModel::converterPresetChanged, preset);
}

void ConverterModel::setDeleteDownloadedSourceAfterConversion(bool value)
{
    assign(m_deleteDownloadedSource, &ConverterModel::deleteDownloadedSourceAfterConversionChanged, value);
}

void ConverterModel::updateState()
{
    const bool canConvertNow = canConvert();
    const bool canTrashNow = canTrashDownloadedSource();
    if (canConvertNow == m_publishedCanConvert && canTrashNow == m_publishedCanTrash)
        return;
    // Stored before the signal, so a slot that changes another field and comes back here compares
    // with the current values and does not announce them twice.
    m_publishedCanConvert = canConvertNow;
    m_publishedCanTrash = canTrashNow;
    Q_EMIT converterStateChanged();
}

bool ConverterModel::canConvert() const
{
    if (!m_info || !m_input || m_isInspecting)
        return false;
    if (m_status == ConversionStatus::converting)
        return false;
    // An audio preset needs an audio stream, every other one a video stream: a silent video can
    // become mp4H264 but not an audio-only file.
    if (ConversionPresets::isAudioOnly(m_preset))
        return m_info->audioCodec.has_value();
    return m_info->videoCodec.has_value();
}

void ConverterModel::chooseConverterFile()
{
    const std::optional<QString> file =
        platform::DesktopServices::shared().chooseFile(QStringLiteral("Choose a video or audio file to convert"));
    if (file && !file->isEmpty())
        prepareConversion(QUrl::fromLocalFile(*file), std::nullopt);
}

void ConverterModel::prepareConversion(const QUrl& file, const std::optional<QUuid>& downloadedJobID)
{
    if (m_status == ConversionStatus::converting)
        return;
    Q_EMIT workStarting();

    // An earlier run (ended or cancelled) no longer speaks for this page.
    m_conversion->forgetRun();

    // m_linkedJobID has no signal of its own, yet canTrashDownloadedSource() depends on it, so the
    // derived values are refreshed by hand.
    if (platform::setIfChanged(m_linkedJobID, downloadedJobID))
        updateState();
    // Each load resets the choice: on for a download's file, off for any other.
    setDeleteDownloadedSourceAfterConversion(downloadedJobID.has_value());

    const QString path = QFileInfo(localPath(file)).absoluteFilePath();
    assign(m_input, &ConverterModel::converterInputChanged, file);
    assign(m_info, &ConverterModel::converterInfoChanged, std::nullopt);
    // Output goes beside the input by default: "/a/b/film.mkv" gives "/a/b".
    setConverterOutputDirectory(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    setConverterPreset(ConversionPreset::mp4H264);
    assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::idle);
    assign(m_fraction, &ConverterModel::converterFractionChanged, std::nullopt);
    assign(m_outputBytes, &ConverterModel::converterOutputBytesChanged, std::nullopt);
    assign(m_method, &ConverterModel::converterMethodChanged, std::nullopt);
    assign(m_output, &ConverterModel::converterOutputChanged, std::nullopt);
    assign(m_error, &ConverterModel::converterErrorChanged, std::nullopt);
    // Stays true if another file is loaded before the answer, because the part drops the older
    // answer and only the latest one reaches handleInspection().
    assign(m_isInspecting, &ConverterModel::isInspectingConverterFileChanged, true);

    m_conversion->inspect(path, [this](const std::optional<ConversionMediaInfo>& info, const QString& error) {
        handleInspection(info, error);
    });
}

void ConverterModel::handleInspection(const std::optional<ConversionMediaInfo>& info, const QString& error)
{
    assign(m_isInspecting, &ConverterModel::isInspectingConverterFileChanged, false);
    if (info)
        assign(m_info, &ConverterModel::converterInfoChanged, info);
    else
        assign(m_error, &ConverterModel::converterErrorChanged, error);
}

void ConverterModel::chooseConverterOutputDirectory()
{
    const std::optional<QString> folder =
        platform::DesktopServices::shared().chooseFolder(localPath(m_outputDirectory));
    if (folder && !folder->isEmpty())
        setConverterOutputDirectory(QUrl::fromLocalFile(*folder));
}

void ConverterModel::startConversion()
{
    if (!canConvert() || !m_input)
        return;
    Q_EMIT workStarting();

    // The run keeps its own copy of the settings, so changing the preset or the delete choice
    // during the conversion does not affect it.
    ConversionPart::Run run;
    run.preset = m_preset;
    run.input = QFileInfo(localPath(*m_input)).absoluteFilePath();
    run.linkedJobID = m_linkedJobID;
    // The delete choice alone is not enough: it can be set for a file with no linked job, and such
    // an original is not trashed.
    run.trashInput = m_deleteDownloadedSource && m_linkedJobID.has_value();

    assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::converting);
    assign(m_fraction, &ConverterModel::converterFractionChanged, 0.0);
    assign(m_outputBytes, &ConverterModel::converterOutputBytesChanged, qint64(0));
    assign(m_error, &ConverterModel::converterErrorChanged, std::nullopt);
    assign(m_output, &ConverterModel::converterOutputChanged, std::nullopt);

    // The part calls back on the main thread, only for this run and only while it (a child of this
    // model) exists.
    ConversionPart::RunHandlers handlers;
    handlers.launched = [this](const QString& method) {
        assign(m_method, &ConverterModel::converterMethodChanged, method);
    };
    handlers.progress = [this](std::optional<double> fraction, std::optional<qint64> bytes) {
        if (m_status != ConversionStatus::converting)
            return;
        assign(m_fraction, &ConverterModel::converterFractionChanged, fraction);
        assign(m_outputBytes, &ConverterModel::converterOutputBytesChanged, bytes);
    };
    handlers.completed = [this](const ConversionPart::Run& finished, const ConversionResult& result) {
        handleConversionCompleted(finished, result);
    };
    m_conversion->start(run, localPath(m_outputDirectory), std::move(handlers));
}

void ConverterModel::handleConversionCompleted(const ConversionPart::Run& run, const ConversionResult& result)
{
    // The page was already told of the cancel. Even a run that finished before ffmpeg could be
    // stopped is ignored: its output is not published, its job not announced and its original not
    // trashed.
    if (m_status == ConversionStatus::cancelled)
        return;
    if (result.isCancelled()) {
        // Stopped without a cancel of ours (the application quit): not a failure.
        assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::cancelled);
        return;
    }
    if (!result.succeeded()) {
        assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::failed);
        QString message = result.errorDescription();
        if (message.isEmpty())
            message = QStringLiteral("The conversion failed.");
        assign(m_error, &ConverterModel::converterErrorChanged, message);
        return;
    }

    const QString output = *result.file;
    assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::completed);
    assign(m_fraction, &ConverterModel::converterFractionChanged, 1.0);
    assign(m_output, &ConverterModel::converterOutputChanged, QUrl::fromLocalFile(output));

    // Announced before the original is moved to the Trash, so directly connected slots run while
    // it is still in place.
    if (run.linkedJobID)
        Q_EMIT linkedJobConverted(*run.linkedJobID, output, run.preset);

    // The comparison keeps a conversion that wrote onto its own input from trashing its result.
    if (run.trashInput && !sameFile(run.input, output)) {
        QString error;
        // A failed move leaves the status completed, and only the error text tells of it.
        if (!platform::files::moveToTrash(run.input, &error)) {
            if (error.isEmpty())
                error = QStringLiteral("The file could not be moved.");
            assign(m_error, &ConverterModel::converterErrorChanged,
                   QStringLiteral("Conversion succeeded, but the original could not be moved to Trash: ") + error);
        }
    }
}

void ConverterModel::cancelConversion()
{
    if (m_status != ConversionStatus::converting)
        return;
    // The status changes before the process is stopped, so the completion that follows meets
    // cancelled and is ignored. It also lets canConvert() be true again at once, so a new run may
    // start while the old ffmpeg is still ending.
    assign(m_status, &ConverterModel::converterStatusChanged, ConversionStatus::cancelled);
    m_conversion->cancel();
}

void ConverterModel::revealConversionOutput()
{
    if (m_output)
        platform::DesktopServices::shared().reveal(localPath(*m_output));
}

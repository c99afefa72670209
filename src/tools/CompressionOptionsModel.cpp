/*
 * Holds the compress settings and computes the options, plan and texts from them on each request,
 * so no derived value is stored that could go stale. A probe runs on a worker and posts its result
 * back to the main thread. The result is kept together with the file it describes, and readers
 * compare that file with the current source before using it. Setting a source does not start a
 * probe; refreshInfo() has to be called afterwards.
 */
#include "tools/CompressionOptionsModel.h"

#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionService.h"
#include "platform/MainThread.h"
#include "platform/SetIfChanged.h"
#include "tools/NumberText.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringList>

CompressionOptionsModel::CompressionOptionsModel(QObject* parent)
    : QObject(parent), m_inspector(&ConversionService::inspect)
{
}

void CompressionOptionsModel::setInspector(Inspector inspector)
{
    m_inspector = std::move(inspector);
}

// The pattern of every setting here: an equal value ends the call without a signal, which also
// stops a view that writes back what it was just told. The setting's own signal goes out before
// derivedChanged(), and both follow the store, so listeners read the new value.
void CompressionOptionsModel::setGoal(CompressionGoal value)
{
    if (!platform::setIfChanged(m_goal, value))
        return;
    Q_EMIT goalChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setQuality(CompressionQuality value)
{
    if (!platform::setIfChanged(m_quality, value))
        return;
    Q_EMIT qualityChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setResolution(CompressionResolution value)
{
    if (!platform::setIfChanged(m_resolution, value))
        return;
    Q_EMIT resolutionChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setFormat(CompressionFormat value)
{
    if (!platform::setIfChanged(m_format, value))
        return;
    Q_EMIT formatChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setCodec(CompressionCodec value)
{
    if (!platform::setIfChanged(m_codec, value))
        return;
    Q_EMIT codecChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setAudio(CompressionAudio value)
{
    if (!platform::setIfChanged(m_audio, value))
        return;
    Q_EMIT audioChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setUsesTargetSize(bool value)
{
    if (!platform::setIfChanged(m_usesTargetSize, value))
        return;
    Q_EMIT usesTargetSizeChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setTargetSizeText(const QString& value)
{
    if (!platform::setIfChanged(m_targetSizeText, value))
        return;
    Q_EMIT targetSizeTextChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setAccurateSize(bool value)
{
    if (!platform::setIfChanged(m_accurateSize, value))
        return;
    Q_EMIT accurateSizeChanged();
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::setSource(const QString& file)
{
    // The old probe stays stored, but its file no longer matches, so activeInfo() and infoError()
    // stop reporting it at once.
    if (!platform::setIfChanged(m_source, file))
        return;
    Q_EMIT derivedChanged();
}

void CompressionOptionsModel::refreshInfo()
{
    // Raised even when the source is empty, so a probe still running can no longer deliver its
    // result.
    const quint64 task = ++m_probeTask;
    // Clears the last result first, so nothing is reported while the new probe runs.
    setInfo(std::nullopt, {});
    if (m_source.isEmpty())
        return;
    const QString file = m_source;
    const QPointer<QObject> receiver(this);
    // The worker gets copies of the inspector, path and number and leaves the model's fields
    // alone, since those may change on the main thread meanwhile.
    platform::WorkerPool::run([receiver, inspector = m_inspector, file, task] {
        std::optional<ConversionMediaInfo> info;
        QString error;
        try {
            info = inspector(file);
        } catch (...) {
            // No information, and the reason for the page; a new selection tries again.
            error =
                describeFailure(std::current_exception(), QStringLiteral("This file does not contain readable media."));
        }
        platform::postToMainThread(receiver, [receiver, file, task, info, error] {
            auto* model = static_cast<CompressionOptionsModel*>(receiver.data());
            // The model may be gone by now. The number drops an older probe of the same file; the
            // path drops a result whose source changed without a new refresh.
            if (model == nullptr || task != model->m_probeTask || model->m_source != file)
                return;
            model->setInfo(info, file, error);
        });
    });
}

void CompressionOptionsModel::setInfo(std::optional<ConversionMediaInfo> info, const QString& source,
                                      const QString& error)
{
    if (m_info == info && m_infoSource == source && m_infoError == error)
        return;
    // Worked out before the fields are overwritten. When just the described file differs,
    // derivedChanged() alone is emitted, because activeInfo() depends on that file.
    const bool infoChanged = m_info != info || m_infoError != error;
    m_info = std::move(info);
    m_infoSource = source;
    m_infoError = error;
    // The local flag hides the signal of the same name, hence "this->".
    if (infoChanged)
        Q_EMIT this->infoChanged();
    Q_EMIT derivedChanged();
}

QString CompressionOptionsModel::infoError() const
{
    return m_infoSource == m_source ? m_infoError : QString();
}

CompressionOptions CompressionOptionsModel::options() const
{
    CompressionOptions options;
    options.goal = m_goal;
    options.quality = m_quality;
    options.resolution = m_resolution;
    options.format = m_format;
    options.codec = m_codec;
    // The part after the last dot, in its own case: "a.b.MP4" gives "MP4".
    options.sourceExtension = m_source.isEmpty() ? QString() : QFileInfo(m_source).suffix();
    options.audio = m_audio;
    options.usesTargetSize = m_usesTargetSize;
    options.targetMegabytes = NumberText::parseTyped(m_targetSizeText);
    options.accurateSize = m_accurateSize;
    return options;
}

std::optional<QString> CompressionOptionsModel::containerExtension() const
{
    const QString source = m_source.isEmpty() ? QString() : QFileInfo(m_source).suffix();
    try {
        return compressionformat::fileExtension(m_format, source);
    } catch (...) {
        // A source extension that cannot be kept becomes an absent value, so the callers below
        // need no handling of their own.
        return std::nullopt;
    }
}

bool CompressionOptionsModel::supportsCodecChoice() const
{
    const std::optional<QString> extension = containerExtension();
    // An unknown container leaves the choice available; just these three rule it out.
    return !extension || !(*extension == QLatin1String("webm") || *extension == QLatin1String("avi") ||
                           *extension == QLatin1String("flv"));
}

QString CompressionOptionsModel::formatDetail() const
{
    // An unknown container becomes an empty string, which matches no case and ends at the last
    // text.
    const QString extension = containerExtension().value_or(QString());
    if (extension == QLatin1String("webm"))
        return QStringLiteral("WebM uses VP9 video and compatible audio. Encoding uses software and can take longer.");
    if (extension == QLatin1String("avi"))
        return QStringLiteral("AVI uses MPEG-4 video and MP3 audio for older players.");
    if (extension == QLatin1String("flv"))
        return QStringLiteral("FLV uses H.264 video and AAC audio for legacy workflows.");
    static const QStringList modern{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                    QStringLiteral("mkv")};
    if (modern.contains(extension)) {
        if (m_codec == CompressionCodec::hevc)
            return QStringLiteral("HEVC can make smaller files. H.264 works with more devices.");
        return QStringLiteral("H.264 offers broad playback compatibility.");
    }
    return QStringLiteral(
        "Same as input keeps the source container. Choose another format if the source container is unsupported.");
}

std::optional<ConversionMediaInfo> CompressionOptionsModel::activeInfo() const
{
    if (m_infoSource != m_source)
        return std::nullopt;
    return m_info;
}

std::optional<CompressionPlan> CompressionOptionsModel::plan() const
{
    const std::optional<ConversionMediaInfo> info = activeInfo();
    if (!info)
        return std::nullopt;
    try {
        return CompressionPlan::make(*info, options());
    } catch (...) {
        // A refused plan is simply absent here; planMessage() gives the reason.
        return std::nullopt;
    }
}

std::optional<QString> CompressionOptionsModel::planMessage() const
{
    const std::optional<ConversionMediaInfo> info = activeInfo();
    if (!info)
        return std::nullopt;
    try {
        // The plan is made again and discarded, as only the exception matters. No message
        // therefore means either that planning works or that there is no probe to plan from.
        CompressionPlan::make(*info, options());
        return std::nullopt;
    } catch (...) {
        return describeFailure(std::current_exception(), QStringLiteral("The compression could not be planned."));
    }
}

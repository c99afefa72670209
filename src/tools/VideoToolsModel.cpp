#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "engine/ConversionService.h"
#include "engine/DownloadError.h"
#include "platform/SetIfChanged.h"
#include "tools/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

QString defaultOutputDirectory()
{
    const QStringList downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && !downloads.first().isEmpty())
        return downloads.first();
    return QDir::homePath();
}

} // namespace

VideoToolsModel::VideoToolsModel(VideoTool tool, QObject* parent)
    : QObject(parent), m_selected(tool), m_editor(new VideoEditorModel(this)), m_runner(&VideoToolsService::run),
      m_inspector(&ConversionService::inspect), m_outputDirectory(defaultOutputDirectory())
{
    connect(m_editor, &VideoEditorModel::durationChanged, this, &VideoToolsModel::rangeChanged);
    if (m_selected == VideoTool::compress)
        m_recentOutputs = recentcompressionoutputs::load();
}

void VideoToolsModel::setRunner(ToolRunner runner)
{
    m_runner = std::move(runner);
}

void VideoToolsModel::setInspector(Inspector inspector)
{
    m_inspector = std::move(inspector);
}

// --- setters ---

void VideoToolsModel::setInputs(const QStringList& value)
{
    if (!platform::setIfChanged(m_inputs, value))
        return;
    Q_EMIT inputsChanged();
    Q_EMIT compressionDerivedChanged();
    refreshCompressionInfo();
    refreshEditor();
}

void VideoToolsModel::setSecondary(const QString& value)
{
    if (platform::setIfChanged(m_secondary, value))
        Q_EMIT secondaryChanged();
}

void VideoToolsModel::setOutputDirectory(const QString& value)
{
    if (platform::setIfChanged(m_outputDirectory, value))
        Q_EMIT outputDirectoryChanged();
}

void VideoToolsModel::setCompression(CompressionGoal value)
{
    if (!platform::setIfChanged(m_compression, value))
        return;
    Q_EMIT compressionChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionQuality(CompressionQuality value)
{
    if (!platform::setIfChanged(m_compressionQuality, value))
        return;
    Q_EMIT compressionQualityChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionResolution(CompressionResolution value)
{
    if (!platform::setIfChanged(m_compressionResolution, value))
        return;
    Q_EMIT compressionResolutionChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionFormat(CompressionFormat value)
{
    if (!platform::setIfChanged(m_compressionFormat, value))
        return;
    Q_EMIT compressionFormatChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionCodec(CompressionCodec value)
{
    if (!platform::setIfChanged(m_compressionCodec, value))
        return;
    Q_EMIT compressionCodecChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionAudio(CompressionAudio value)
{
    if (!platform::setIfChanged(m_compressionAudio, value))
        return;
    Q_EMIT compressionAudioChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionUsesTargetSize(bool value)
{
    if (!platform::setIfChanged(m_compressionUsesTargetSize, value))
        return;
    Q_EMIT compressionUsesTargetSizeChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionTargetSizeText(const QString& value)
{
    if (!platform::setIfChanged(m_compressionTargetSizeText, value))
        return;
    Q_EMIT compressionTargetSizeTextChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setCompressionAccurateSize(bool value)
{
    if (!platform::setIfChanged(m_compressionAccurateSize, value))
        return;
    Q_EMIT compressionAccurateSizeChanged();
    Q_EMIT compressionDerivedChanged();
}

void VideoToolsModel::setSpeed(double value)
{
    if (platform::setIfChanged(m_speed, value))
        Q_EMIT speedChanged();
}

void VideoToolsModel::setTrimMode(TrimMode value)
{
    if (platform::setIfChanged(m_trimMode, value))
        Q_EMIT trimModeChanged();
}

void VideoToolsModel::setSegmentText(const QString& value)
{
    if (platform::setIfChanged(m_segmentText, value))
        Q_EMIT segmentTextChanged();
}

void VideoToolsModel::setCanvas(OutputCanvas value)
{
    if (platform::setIfChanged(m_canvas, value))
        Q_EMIT canvasChanged();
}

void VideoToolsModel::setCropX(double value)
{
    if (platform::setIfChanged(m_cropX, value))
        Q_EMIT cropXChanged();
}

void VideoToolsModel::setCropY(double value)
{
    if (platform::setIfChanged(m_cropY, value))
        Q_EMIT cropYChanged();
}

void VideoToolsModel::setCropZoom(double value)
{
    if (platform::setIfChanged(m_cropZoom, value))
        Q_EMIT cropZoomChanged();
}

void VideoToolsModel::setSubtitleMode(SubtitleMode value)
{
    if (platform::setIfChanged(m_subtitleMode, value))
        Q_EMIT subtitleModeChanged();
}

void VideoToolsModel::setCleanup(AudioCleanup value)
{
    if (platform::setIfChanged(m_cleanup, value))
        Q_EMIT cleanupChanged();
}

void VideoToolsModel::setGifWidth(int value)
{
    if (platform::setIfChanged(m_gifWidth, value))
        Q_EMIT gifWidthChanged();
}

void VideoToolsModel::setGifFPS(int value)
{
    if (platform::setIfChanged(m_gifFPS, value))
        Q_EMIT gifFPSChanged();
}

void VideoToolsModel::setError(const QString& value)
{
    if (platform::setIfChanged(m_error, value))
        Q_EMIT errorChanged();
}

void VideoToolsModel::setRunning(bool value)
{
    if (platform::setIfChanged(m_isRunning, value))
        Q_EMIT isRunningChanged();
}

void VideoToolsModel::setCancelling(bool value)
{
    if (platform::setIfChanged(m_isCancelling, value))
        Q_EMIT isCancellingChanged();
}

void VideoToolsModel::setProgress(std::optional<double> value)
{
    if (platform::setIfChanged(m_progress, value))
        Q_EMIT progressChanged();
}

void VideoToolsModel::setOutputBytes(std::optional<qint64> value)
{
    if (platform::setIfChanged(m_outputBytes, value))
        Q_EMIT outputBytesChanged();
}

void VideoToolsModel::setPhase(const QString& value)
{
    if (platform::setIfChanged(m_phase, value))
        Q_EMIT phaseChanged();
}

void VideoToolsModel::setResults(const QStringList& value)
{
    if (platform::setIfChanged(m_results, value))
        Q_EMIT resultsChanged();
}

void VideoToolsModel::setMissedTarget(const std::optional<MissedTarget>& value)
{
    if (platform::setIfChanged(m_missedTarget, value))
        Q_EMIT missedTargetChanged();
}

void VideoToolsModel::setRecentOutputs(const QList<RecentCompressionOutput>& value)
{
    if (platform::setIfChanged(m_recentOutputs, value))
        Q_EMIT recentOutputsChanged();
}

void VideoToolsModel::setStartText(const QString& value)
{
    if (!platform::setIfChanged(m_startText, value))
        return;
    Q_EMIT startTextChanged();
    Q_EMIT rangeChanged();
}

void VideoToolsModel::setEndText(const QString& value)
{
    if (!platform::setIfChanged(m_endText, value))
        return;
    Q_EMIT endTextChanged();
    Q_EMIT rangeChanged();
}

void VideoToolsModel::setSplitTimes(QList<double> value)
{
    std::sort(value.begin(), value.end());
    if (platform::setIfChanged(m_splitTimes, value))
        Q_EMIT splitTimesChanged();
}

void VideoToolsModel::setCompressionInfo(std::optional<ConversionMediaInfo> info, const QString& source,
                                         const QString& error)
{
    if (m_compressionInfo == info && m_compressionInfoSource == source && m_compressionInfoError == error)
        return;
    const bool infoChanged = m_compressionInfo != info || m_compressionInfoError != error;
    m_compressionInfo = std::move(info);
    m_compressionInfoSource = source;
    m_compressionInfoError = error;
    if (infoChanged)
        Q_EMIT compressionInfoChanged();
    Q_EMIT compressionDerivedChanged();
}

// --- derived values ---

std::optional<double> VideoToolsModel::readNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E';
        if (!allowed)
            return std::nullopt;
        bytes.append(static_cast<char>(u));
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes no leading plus; one is allowed before a digit or the point.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '+' || *first == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double VideoToolsModel::rangeStart() const
{
    const std::optional<double> start = readNumber(m_startText);
    if (!start || !(*start >= 0))
        return 0;
    return *start;
}

double VideoToolsModel::rangeEnd() const
{
    const double end = readNumber(m_endText).value_or(m_editor->duration());
    const double start = rangeStart();
    return end >= start ? end : start;
}

double VideoToolsModel::canvasRatio() const
{
    const QSize size = outputcanvas::size(m_canvas);
    return double(size.width()) / double(size.height());
}

CompressionOptions VideoToolsModel::compressionOptions() const
{
    CompressionOptions options;
    options.goal = m_compression;
    options.quality = m_compressionQuality;
    options.resolution = m_compressionResolution;
    options.format = m_compressionFormat;
    options.codec = m_compressionCodec;
    options.sourceExtension = m_inputs.isEmpty() ? QString() : QFileInfo(m_inputs.first()).suffix();
    options.audio = m_compressionAudio;
    options.usesTargetSize = m_compressionUsesTargetSize;
    options.targetMegabytes = NumberText::parseTyped(m_compressionTargetSizeText);
    options.accurateSize = m_compressionAccurateSize;
    return options;
}

std::optional<QString> VideoToolsModel::compressionContainerExtension() const
{
    const QString source = m_inputs.isEmpty() ? QString() : QFileInfo(m_inputs.first()).suffix();
    try {
        return compressionformat::fileExtension(m_compressionFormat, source);
    } catch (...) {
        return std::nullopt;
    }
}

bool VideoToolsModel::compressionSupportsCodecChoice() const
{
    const std::optional<QString> extension = compressionContainerExtension();
    return !extension || !(*extension == QLatin1String("webm") || *extension == QLatin1String("avi") ||
                           *extension == QLatin1String("flv"));
}

QString VideoToolsModel::compressionFormatDetail() const
{
    const QString extension = compressionContainerExtension().value_or(QString());
    if (extension == QLatin1String("webm"))
        return QStringLiteral("WebM uses VP9 video and compatible audio. Encoding uses software and can take longer.");
    if (extension == QLatin1String("avi"))
        return QStringLiteral("AVI uses MPEG-4 video and MP3 audio for older players.");
    if (extension == QLatin1String("flv"))
        return QStringLiteral("FLV uses H.264 video and AAC audio for legacy workflows.");
    static const QStringList modern{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                    QStringLiteral("mkv")};
    if (modern.contains(extension)) {
        if (m_compressionCodec == CompressionCodec::hevc)
            return QStringLiteral("HEVC can make smaller files. H.264 works with more devices.");
        return QStringLiteral("H.264 offers broad playback compatibility.");
    }
    return QStringLiteral(
        "Same as input keeps the source container. Choose another format if the source container is unsupported.");
}

std::optional<ConversionMediaInfo> VideoToolsModel::activeCompressionInfo() const
{
    if (m_compressionInfoSource != m_inputs.value(0))
        return std::nullopt;
    return m_compressionInfo;
}

QString VideoToolsModel::compressionInfoError() const
{
    return m_compressionInfoSource == m_inputs.value(0) ? m_compressionInfoError : QString();
}

std::optional<CompressionPlan> VideoToolsModel::compressionPlan() const
{
    const std::optional<ConversionMediaInfo> info = activeCompressionInfo();
    if (!info)
        return std::nullopt;
    try {
        return CompressionPlan::make(*info, compressionOptions());
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> VideoToolsModel::compressionPlanMessage() const
{
    const std::optional<ConversionMediaInfo> info = activeCompressionInfo();
    if (!info)
        return std::nullopt;
    try {
        CompressionPlan::make(*info, compressionOptions());
        return std::nullopt;
    } catch (...) {
        return describeFailure(std::current_exception(), QStringLiteral("The compression could not be planned."));
    }
}

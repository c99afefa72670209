#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "engine/ConversionService.h"
#include "engine/DownloadError.h"
#include "tools/NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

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
    if (!assign(m_inputs, value))
        return;
    Q_EMIT inputsChanged();
    Q_EMIT compressionDerivedChanged();
    refreshCompressionInfo();
    refreshEditor();
}

void VideoToolsModel::setSecondary(const QString& value)
{
    if (assign(m_secondary, value))
        Q_EMIT secondaryChanged();
}

void VideoToolsModel::setOutputDirectory(const QString& value)
{
    if (assign(m_outputDirectory, value))
        Q_EMIT outputDirectoryChanged();
}

#define VANTLE_COMPRESSION_SETTER(Name, Type, field, signal)                                                           \
    void VideoToolsModel::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (!assign(field, value))                                                                                     \
            return;                                                                                                    \
        Q_EMIT signal();                                                                                               \
        Q_EMIT compressionDerivedChanged();                                                                            \
    }

VANTLE_COMPRESSION_SETTER(setCompression, CompressionGoal, m_compression, compressionChanged)
VANTLE_COMPRESSION_SETTER(setCompressionQuality, CompressionQuality, m_compressionQuality, compressionQualityChanged)
VANTLE_COMPRESSION_SETTER(setCompressionResolution, CompressionResolution, m_compressionResolution,
                          compressionResolutionChanged)
VANTLE_COMPRESSION_SETTER(setCompressionFormat, CompressionFormat, m_compressionFormat, compressionFormatChanged)
VANTLE_COMPRESSION_SETTER(setCompressionCodec, CompressionCodec, m_compressionCodec, compressionCodecChanged)
VANTLE_COMPRESSION_SETTER(setCompressionAudio, CompressionAudio, m_compressionAudio, compressionAudioChanged)
VANTLE_COMPRESSION_SETTER(setCompressionUsesTargetSize, bool, m_compressionUsesTargetSize,
                          compressionUsesTargetSizeChanged)
VANTLE_COMPRESSION_SETTER(setCompressionTargetSizeText, const QString&, m_compressionTargetSizeText,
                          compressionTargetSizeTextChanged)
VANTLE_COMPRESSION_SETTER(setCompressionAccurateSize, bool, m_compressionAccurateSize, compressionAccurateSizeChanged)
#undef VANTLE_COMPRESSION_SETTER

#define VANTLE_SETTER(Name, Type, field, signal)                                                                       \
    void VideoToolsModel::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (assign(field, value))                                                                                      \
            Q_EMIT signal();                                                                                           \
    }

VANTLE_SETTER(setSpeed, double, m_speed, speedChanged)
VANTLE_SETTER(setTrimMode, TrimMode, m_trimMode, trimModeChanged)
VANTLE_SETTER(setSegmentText, const QString&, m_segmentText, segmentTextChanged)
VANTLE_SETTER(setCanvas, OutputCanvas, m_canvas, canvasChanged)
VANTLE_SETTER(setCropX, double, m_cropX, cropXChanged)
VANTLE_SETTER(setCropY, double, m_cropY, cropYChanged)
VANTLE_SETTER(setCropZoom, double, m_cropZoom, cropZoomChanged)
VANTLE_SETTER(setSubtitleMode, SubtitleMode, m_subtitleMode, subtitleModeChanged)
VANTLE_SETTER(setCleanup, AudioCleanup, m_cleanup, cleanupChanged)
VANTLE_SETTER(setGifWidth, int, m_gifWidth, gifWidthChanged)
VANTLE_SETTER(setGifFPS, int, m_gifFPS, gifFPSChanged)
VANTLE_SETTER(setError, const QString&, m_error, errorChanged)
VANTLE_SETTER(setRunning, bool, m_isRunning, isRunningChanged)
VANTLE_SETTER(setCancelling, bool, m_isCancelling, isCancellingChanged)
VANTLE_SETTER(setProgress, std::optional<double>, m_progress, progressChanged)
VANTLE_SETTER(setOutputBytes, std::optional<qint64>, m_outputBytes, outputBytesChanged)
VANTLE_SETTER(setPhase, const QString&, m_phase, phaseChanged)
VANTLE_SETTER(setResults, const QStringList&, m_results, resultsChanged)
VANTLE_SETTER(setMissedTarget, const std::optional<MissedTarget>&, m_missedTarget, missedTargetChanged)
VANTLE_SETTER(setRecentOutputs, const QList<RecentCompressionOutput>&, m_recentOutputs, recentOutputsChanged)
#undef VANTLE_SETTER

void VideoToolsModel::setStartText(const QString& value)
{
    if (!assign(m_startText, value))
        return;
    Q_EMIT startTextChanged();
    Q_EMIT rangeChanged();
}

void VideoToolsModel::setEndText(const QString& value)
{
    if (!assign(m_endText, value))
        return;
    Q_EMIT endTextChanged();
    Q_EMIT rangeChanged();
}

void VideoToolsModel::setSplitTimes(QList<double> value)
{
    std::sort(value.begin(), value.end());
    if (assign(m_splitTimes, value))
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

#include "editor/VideoEditorModel.h"

#include "editor/EditorMediaService.h"
#include "engine/common/AnalysisControl.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "platform/MainThread.h"
#include "platform/SetIfChanged.h"
#include "platform/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

const QString kNeedsPreview =
    QStringLiteral("This format needs a compatible preview. Your original file will be used for export.");
const QString kCannotPlay =
    QStringLiteral("This system could not play this file. Create a compatible preview to edit it.");
const QString kNoVideo = QStringLiteral("This file has no video to preview.");
const QString kPreviewCancelled = QStringLiteral("Preview cancelled. Create a compatible preview to try again.");
const QString kPreviewCancelledRetry = QStringLiteral("Preview cancelled. You can try again.");
const QString kSequencePrefix =
    QStringLiteral("Sequence preview unavailable. Preview each clip first, then try again. ");
const QString kClipNeedsPreview = QStringLiteral("Select this clip and create a compatible preview first: ");

// How long the player may take to open a file before the load counts as failed.
constexpr int kLoadTimeoutMs = 20000;
constexpr QSize kStripImage{180, 110};
// How long the strip's first ffmpeg runs alone at most before the others start (it normally ends sooner).
constexpr int kFirstPictureHeadStartMs = 1000;
// How far a strip picture may lie from its time, in seconds.
constexpr double kStripTolerance = 0.2;
constexpr QSize kClipTile{240, 140};
// The frame every clip of a sequence is fitted into.
constexpr QSize kSequenceFrame{1280, 720};
// How close to its video's end a clip of a sequence hands over to the next one.
constexpr double kJoinSlack = 0.005;
// A player reports the time it had before a seek until it has carried the seek out. Its position counts as
// the seek's result once it has left that time and lies at most this far before the target or past where
// playback from the target could have got by then; until then, or for kSeekLandingLimitMs at most, the
// target stands for it.
constexpr double kSeekLandingSlack = 0.1;
constexpr qint64 kSeekLandingLimitMs = 3000;

// The number of the last frame of a picture of seconds at rate frames per second. A frame counts when its middle, by
// which frame steps address it, lies inside: a file's length may run a little past its last picture (a WebM file's is
// its Opus sound's, a few milliseconds longer), and that sliver is no frame of its own.
double lastFrameOf(double seconds, double rate)
{
    return std::max(0.0, std::ceil(seconds * rate - 0.5) - 1.0);
}

// Where a frame step puts the playhead for frame (at most lastFrameOf) of that picture: on the frame's middle, which
// lies inside the picture (in a sequence its very end is the next clip's start), or on the picture's middle when it is
// shorter than half a frame.
double frameTime(double frame, double seconds, double rate)
{
    const double middle = (frame + 0.5) / rate;
    return middle < seconds ? middle : seconds / 2;
}

EditorPlayerFactory& defaultFactory()
{
    static EditorPlayerFactory factory;
    return factory;
}

// The strip of a sequence: twelve images across the whole sequence, each from the clip that shows that
// second, fitted into the sequence's frame.
QList<EditorMediaService::FrameGrab> sequenceStripGrabs(const SequenceLayout& layout)
{
    QList<EditorMediaService::FrameGrab> grabs;
    for (double at : EditorMediaService::thumbnailTimes(layout.duration())) {
        const SequenceLayout::Position position = layout.locate(at);
        grabs << EditorMediaService::FrameGrab{layout.parts[position.part].playback, position.clipTime, kSequenceFrame};
    }
    return grabs;
}

// How many ffmpeg frame grabs run side by side: one per core (each decodes on one), at least two and at
// most six, as starting processes does not scale further (more at once take longer each, and no more
// get done).
int grabLanes()
{
    return std::clamp(QThread::idealThreadCount(), 2, 6);
}

// The clip tiles of every editor, taken grabLanes() at a time: the merge tool asks for all its clips'
// tiles at once, and that many ffmpeg starting together would each take longer than the lot in turn.
class TileQueue {
public:
    static void add(std::function<void()> task)
    {
        std::lock_guard lock(s_lock);
        s_tasks.push_back(std::move(task));
        if (s_running < grabLanes()) {
            ++s_running;
            platform::WorkerPool::run(&TileQueue::drain);
        }
    }

private:
    static void drain()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(s_lock);
                if (s_tasks.empty()) {
                    --s_running;
                    return;
                }
                task = std::move(s_tasks.front());
                s_tasks.pop_front();
            }
            task();
        }
    }

    static inline std::mutex s_lock;
    static inline std::deque<std::function<void()>> s_tasks;
    static inline int s_running = 0;
};

} // namespace

struct VideoEditorModel::PendingLoad {
    quint64 generation = 0;
    bool sequence = false; // a sequence build: item is its first clip's
    int item = 0;
    QString source;
    QString playback;
    bool probed = false;
    std::optional<ConversionMediaInfo> facts;
    bool playerDone = false;
    bool playerLoaded = false;
    double playerDuration = 0;
    bool playerHasVideo = false;
    QSize playerSize;
    QString playerReason;
    // A sequence build: the clips, the files played for them, and their probes as they come in.
    QStringList clips;
    QStringList playbacks;
    QList<std::optional<ConversionMediaInfo>> clipFacts;
    qsizetype probesLeft = 0;
};

// The preview folder outlives the editor while a background run still uses it: the run removes it once
// more after its process ended when the editor has been released meanwhile.
// One timeline strip being made. Its workers take the passes in order; the pictures come back to the
// main thread, which publishes them in grab order: a picture ready before an earlier one waits for it.
struct VideoEditorModel::StripJob {
    QString tool;
    QList<EditorMediaService::FrameGrab> grabs;
    QList<QList<qsizetype>> passes; // grab indices, each list taken by one ffmpeg
    std::shared_ptr<AnalysisControl> control;
    QPointer<QObject> receiver;
    quint64 generation = 0;
    int workers = 0;
    std::atomic<qsizetype> nextPass{0};       // workers
    std::atomic<bool> othersStarted{false};   // the workers after the first
    QList<std::optional<QByteArray>> arrived; // main thread
    qsizetype published = 0;                  // main thread
};

struct VideoEditorModel::PreviewFolder {
    QString path;
    std::atomic<bool> released{false};
};

VideoEditorModel::VideoEditorModel(QObject* parent)
    : QObject(parent), m_playerFactory(defaultFactory()), m_tick(new QTimer(this)), m_loadTimeout(new QTimer(this))
{
    m_tick->setInterval(40);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &VideoEditorModel::onTick);
    m_loadTimeout->setSingleShot(true);
    connect(m_loadTimeout, &QTimer::timeout, this, [this] {
        if (m_pending && !m_pending->playerDone)
            onItemFailed(m_pending->item, QStringLiteral("The file took too long to open."));
        else if (m_itemOpening)
            onItemFailed(m_currentItem, QStringLiteral("The file took too long to open."));
    });
}

VideoEditorModel::~VideoEditorModel()
{
    // Every run stops: none may outlive the editor, and a run still waiting on the worker pool then never
    // launches its tool.
    for (const auto& control : {m_probeControl, m_thumbnailControl, m_previewControl})
        if (control)
            control->cancel();
    stopSequenceProbes();
    for (const auto& tile : m_tileControls)
        if (const auto control = tile.lock())
            control->cancel();
    if (m_player) {
        disconnect(m_player.get(), nullptr, this, nullptr);
        m_player->setSource({}, 0);
        m_player.reset();
    }
    if (m_folder) {
        m_folder->released = true;
        platform::removeFolder(m_folder->path);
    }
}

void VideoEditorModel::setDefaultPlayerFactory(EditorPlayerFactory factory)
{
    defaultFactory() = std::move(factory);
}

void VideoEditorModel::setPlayerFactory(EditorPlayerFactory factory)
{
    m_playerFactory = std::move(factory);
}

void VideoEditorModel::setToolLocator(ToolLocator locator)
{
    m_locator = std::move(locator);
}

std::optional<QString> VideoEditorModel::locate(const QString& name) const
{
    return m_locator ? m_locator(name) : YTDLPService::executable(name);
}

bool VideoEditorModel::canPreparePreview() const
{
    return m_canPreparePreview;
}

// MARK: - Player

EditorPlayer* VideoEditorModel::ensurePlayer()
{
    if (m_player || !m_playerFactory)
        return m_player.get();
    m_player = m_playerFactory();
    if (!m_player)
        return nullptr;
    m_player->setMuted(m_isMuted);
    connect(m_player.get(), &EditorPlayer::itemLoaded, this, &VideoEditorModel::onItemLoaded);
    connect(m_player.get(), &EditorPlayer::itemFailed, this, &VideoEditorModel::onItemFailed);
    connect(m_player.get(), &EditorPlayer::itemEnded, this, &VideoEditorModel::onItemEnded);
    Q_EMIT playerChanged();
    return m_player.get();
}

int VideoEditorModel::showItem(const QString& path)
{
    const int item = ++m_lastItem;
    m_currentItem = item;
    m_itemPath = path;
    m_itemReopened = false;
    m_seekInFlight.reset();
    m_player->setSource(path, item);
    updatePictureEnd();
    return item;
}

bool VideoEditorModel::reopenFailedItem(int item)
{
    // The backend now and then fails on a file it can play (a busy machine, a pipeline that had not settled):
    // the file of the failed item is opened once more, as a new item, before the failure counts. A file the
    // player shows resumes where it was.
    if (m_itemReopened || !m_player || item == 0 || item != m_currentItem || m_itemPath.isEmpty())
        return false;
    const bool loading = m_pending && item == m_pending->item;
    if (!loading && !m_itemOpening) {
        const double start = m_layout.isEmpty() ? 0.0 : m_layout.parts[m_part].start;
        const double length = m_layout.isEmpty() ? m_duration : m_layout.parts[m_part].length;
        m_openTarget = std::clamp(m_time - start, 0.0, length);
        m_resumeOnOpen = m_isPlaying;
    }
    m_itemOpening = !loading;
    const int reopened = showItem(m_itemPath);
    m_itemReopened = true;
    if (loading)
        m_pending->item = reopened;
    m_loadTimeout->start(kLoadTimeoutMs);
    return true;
}

void VideoEditorModel::removeItem()
{
    if (m_player && m_currentItem != 0)
        m_player->setSource({}, 0);
    m_currentItem = 0;
    m_itemPath.clear();
    dropSequenceLayout();
}

void VideoEditorModel::startPlayback()
{
    if (m_player) {
        // A clip of the sequence that is still opening starts once it is open.
        if (m_itemOpening)
            m_resumeOnOpen = true;
        else
            m_player->play(m_playbackRate);
    }
    setPlaying(true);
    m_tick->start();
}

bool VideoEditorModel::isRunning() const
{
    return m_player && (m_player->isPlaying() || (m_itemOpening && m_resumeOnOpen));
}

void VideoEditorModel::seekPlayer(double seconds)
{
    m_seekInFlight = SeekInFlight{seconds, m_player->position(), {}};
    m_seekInFlight->since.start();
    m_player->seek(seconds);
}

double VideoEditorModel::itemPosition()
{
    if (m_itemOpening)
        return m_openTarget;
    const double reported = m_player->position();
    if (!m_seekInFlight)
        return reported;
    const SeekInFlight& seek = *m_seekInFlight;
    const qint64 elapsed = seek.since.elapsed();
    const double reach = seek.target + double(elapsed) / 1000.0 * m_playbackRate + kSeekLandingSlack;
    const bool landed = std::isfinite(reported) && reported != seek.from &&
                        reported >= seek.target - kSeekLandingSlack && reported <= reach;
    if (landed || elapsed > kSeekLandingLimitMs) {
        m_seekInFlight.reset();
        return reported;
    }
    return seek.target;
}

double VideoEditorModel::playerPosition()
{
    const double inside = itemPosition();
    if (m_layout.isEmpty() || m_part < 0)
        return inside;
    const SequenceLayout::Part& part = m_layout.parts[m_part];
    return part.start + (std::isfinite(inside) ? std::clamp(inside, 0.0, part.length) : 0.0);
}

void VideoEditorModel::placePlayhead(double seconds, bool play)
{
    // While a sequence is being built its first clip only shows its first frame.
    if (!m_player || m_currentItem == 0 || (m_pending && m_pending->sequence))
        return;
    if (m_layout.isEmpty()) {
        if (m_itemOpening) {
            // Shown once the file is open again.
            m_openTarget = seconds;
            m_resumeOnOpen = play;
        } else {
            seekPlayer(seconds);
        }
        return;
    }
    const SequenceLayout::Position position = m_layout.locate(seconds);
    moveToPart(position.part, position.clipTime, play);
}

void VideoEditorModel::onTick()
{
    if (!m_player || m_currentItem == 0) {
        m_tick->stop();
        setPlaying(false);
        return;
    }
    const double position = playerPosition();
    const bool playing = isRunning();
    // At the loop's end the playhead goes back to its start, without showing the time past the end first.
    if (playing && !m_itemOpening && m_loopRange && position >= m_loopRange->upper - 0.02) {
        seek(m_loopRange->lower, true);
        return;
    }
    if (std::isfinite(position))
        setTime(std::clamp(position, 0.0, m_duration));
    setPlaying(playing);
    if (!playing) {
        m_tick->stop();
        return;
    }
    if (m_itemOpening)
        return;
    // A clip's sound may run on past its picture: the next clip takes over where the picture ends.
    if (!m_layout.isEmpty() && position >= m_layout.parts[m_part].start + m_layout.parts[m_part].length - kJoinSlack)
        reachPartEnd();
}

void VideoEditorModel::onItemEnded(int item)
{
    if (item == 0 || item != m_currentItem)
        return;
    if (!m_layout.isEmpty()) {
        if (!m_itemOpening)
            reachPartEnd();
        return;
    }
    if (m_loopRange) {
        seek(m_loopRange->lower, true);
        return;
    }
    m_player->pause();
    m_tick->stop();
    setPlaying(false);
    setTime(m_duration);
}

void VideoEditorModel::seek(double seconds, bool resume)
{
    const double target = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, m_duration);
    setTime(target);
    placePlayhead(target, resume || isRunning());
    if (resume)
        startPlayback();
}

void VideoEditorModel::pause()
{
    // A sequence being built stays paused when it is ready.
    m_playWhenBuilt = false;
    m_resumeOnOpen = false;
    if (m_player) {
        m_player->pause();
        if (m_isPlaying && m_currentItem != 0) {
            const double position = playerPosition();
            if (std::isfinite(position))
                setTime(std::clamp(position, 0.0, m_duration));
        }
    }
    m_tick->stop();
    setPlaying(false);
}

void VideoEditorModel::togglePlayback()
{
    if (!m_canPlay)
        return;
    if (isRunning()) {
        pause();
        return;
    }
    std::optional<double> target;
    if (m_loopRange && (m_time < m_loopRange->lower || m_time >= m_loopRange->upper - 0.05))
        target = std::clamp(m_loopRange->lower, 0.0, m_duration);
    else if (m_time >= m_duration - 0.05)
        target = std::min(0.0, m_duration);
    if (target) {
        setTime(*target);
        placePlayhead(*target, true);
    }
    startPlayback();
}

void VideoEditorModel::step(int frames)
{
    pause();
    if (!m_player || m_currentItem == 0 || (m_pending && m_pending->sequence))
        return;
    if (!m_layout.isEmpty()) {
        stepInSequence(frames);
        return;
    }
    // Frames are addressed by their middle, so millisecond rounding never lands on a neighbour.
    const double fps = m_frameRate > 0 ? m_frameRate : 30.0;
    const double current = std::floor(m_time * fps + 1e-3);
    const double frame = std::clamp(current + frames, 0.0, lastFrameOf(m_duration, fps));
    const double target = frameTime(frame, m_duration, fps);
    setTime(target);
    placePlayhead(target, false);
}

void VideoEditorModel::setPlaybackRate(double rate)
{
    if (!std::isfinite(rate) || rate <= 0)
        return;
    m_playbackRate = rate;
    if (m_isPlaying && m_player)
        m_player->play(rate);
}

void VideoEditorModel::setLoopRange(std::optional<LoopRange> range)
{
    m_loopRange = range;
    updatePictureEnd();
    preloadAhead();
}

void VideoEditorModel::updatePictureEnd()
{
    if (!m_player)
        return;
    // Frames past the loop's end are not shown while the wrap back to its start is on its way.
    double end = -1;
    if (m_loopRange && m_currentItem != 0) {
        if (m_layout.isEmpty()) {
            end = m_loopRange->upper;
        } else if (m_part >= 0) {
            const SequenceLayout::Part& part = m_layout.parts[m_part];
            if (m_loopRange->upper > part.start && m_loopRange->upper < part.start + part.length)
                end = m_loopRange->upper - part.start;
        }
    }
    m_player->setPictureEnd(end);
}

void VideoEditorModel::setMuted(bool muted)
{
    m_isMuted = muted;
    if (m_player)
        m_player->setMuted(muted);
}

// MARK: - Clearing and previews

void VideoEditorModel::clear()
{
    cancelPreview();
    ++m_generation;
    m_sequenceFailed = false;
    m_pending.reset();
    m_loadTimeout->stop();
    stopProbe();
    stopThumbnails();
    stopSequenceProbes();
    pause();
    removeItem();
    setSourcePath({});
    m_sequenceClips.clear();
    setDuration(0);
    setTime(0);
    setThumbnails({});
    setCanPlay(false);
    setPreviewError({});
    setSequence(false);
    setSourceLacksVideo(false);
    setSourceUnreadable(false);
    setLoading(false);
}

void VideoEditorModel::cancelPreview()
{
    if (m_isPreparingPreview)
        setPreviewError(kPreviewCancelled);
    ++m_previewGeneration;
    if (m_previewControl)
        m_previewControl->cancel();
    m_previewControl.reset();
    setPreparingPreview(false);
}

void VideoEditorModel::stopProbe()
{
    if (m_probeControl)
        m_probeControl->cancel();
    m_probeControl.reset();
}

void VideoEditorModel::stopThumbnails()
{
    if (m_thumbnailControl)
        m_thumbnailControl->cancel();
    m_thumbnailControl.reset();
}

void VideoEditorModel::stopSequenceProbes()
{
    for (const auto& control : m_clipProbes)
        control->cancel();
    m_clipProbes.clear();
}

QString VideoEditorModel::ensurePreviewDirectory(QString* error)
{
    if (m_folder && QFileInfo(m_folder->path).isDir())
        return m_folder->path;
    try {
        auto folder = std::make_shared<PreviewFolder>();
        folder->path = platform::makePrivateTempFolder(QStringLiteral("VantlePreviews-"));
        if (m_folder)
            platform::removeFolder(m_folder->path);
        m_folder = folder;
        m_previewDirectory = folder->path;
        return folder->path;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return {};
    }
}

void VideoEditorModel::prepareCompatiblePreview()
{
    if (m_sourcePath.isEmpty() || m_isPreparingPreview || m_isSequence || m_isSourceUnreadable || m_sequenceFailed)
        return;
    if (m_sourceLacksVideo) {
        setPreviewError(kNoVideo);
        return;
    }
    const quint64 loadToken = m_generation;
    const quint64 previewToken = ++m_previewGeneration;
    auto control = std::make_shared<AnalysisControl>();
    m_previewControl = control;
    setPreparingPreview(true);
    setPreviewError({});

    const QString source = m_sourcePath;
    const std::optional<QString> ffmpeg = locate(QStringLiteral("ffmpeg"));
    QString folderError;
    const QString folder = ffmpeg ? ensurePreviewDirectory(&folderError) : QString();
    const QString output = folder.isEmpty()
                               ? QString()
                               : QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                                       QStringLiteral(".mp4"));
    const std::shared_ptr<PreviewFolder> folderState = m_folder;
    const QPointer<QObject> receiver(this);

    platform::WorkerPool::run([=] {
        QString error;
        bool cancelled = false;
        try {
            if (!ffmpeg)
                throw DownloadError::missingTool(QStringLiteral("FFmpeg"));
            if (output.isEmpty())
                throw std::runtime_error(folderError.toStdString());
            EditorMediaService::encodePreview(*ffmpeg, source, output, *control);
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (...) {
            error = describeFailure(std::current_exception(), QStringLiteral("The preview could not be made."));
        }
        const bool succeeded = !cancelled && error.isEmpty();
        if (!succeeded && !output.isEmpty())
            QFile::remove(output);
        if (folderState && folderState->released)
            platform::removeFolder(folderState->path);
        platform::postToMainThread(receiver, [=] {
            auto* model = static_cast<VideoEditorModel*>(receiver.data());
            const bool current = model->m_generation == loadToken && model->m_previewGeneration == previewToken;
            if (!current) {
                if (!output.isEmpty())
                    QFile::remove(output);
                return;
            }
            model->setPreparingPreview(false);
            model->m_previewControl.reset();
            if (succeeded) {
                model->m_previewFiles.insert(source, output);
                model->load(source, true);
                return;
            }
            model->setPreviewError(cancelled ? kPreviewCancelledRetry : error);
        });
    });
}

// MARK: - Loading a file

void VideoEditorModel::load(const QString& path, bool force)
{
    if (path == m_sourcePath && !m_isSequence && !force && m_canPlay)
        return;
    cancelPreview();
    const quint64 generation = ++m_generation;
    m_sequenceFailed = false;
    stopProbe();
    stopThumbnails();
    stopSequenceProbes();
    pause();
    setSourcePath(path);
    setSequence(false);
    m_sequenceClips.clear();
    m_loopRange.reset();
    setSequenceStarts({});
    removeItem();
    setDuration(0);
    setTime(0);
    setThumbnails({});
    setCanPlay(false);
    setPreviewError({});
    setSourceLacksVideo(false);
    setSourceUnreadable(false);
    setLoading(true);

    m_pending = std::make_unique<PendingLoad>();
    m_pending->generation = generation;
    m_pending->source = path;
    m_pending->playback = m_previewFiles.value(path, path);

    const std::optional<QString> ffprobe = locate(QStringLiteral("ffprobe"));
    if (ffprobe) {
        const QString playback = m_pending->playback;
        auto control = std::make_shared<AnalysisControl>();
        m_probeControl = control;
        const QPointer<QObject> receiver(this);
        platform::WorkerPool::run([=, probePath = *ffprobe] {
            std::optional<ConversionMediaInfo> facts;
            QString unreadable;
            try {
                facts = EditorMediaService::probe(probePath, playback, *control);
            } catch (const DownloadError& error) {
                // ffprobe ran and found no media in the file.
                unreadable = error.errorDescription();
            } catch (...) {
            }
            if (control->isCancelled())
                return;
            platform::postToMainThread(receiver, [=] {
                static_cast<VideoEditorModel*>(receiver.data())->onProbed(generation, facts, unreadable);
            });
        });
    } else {
        m_pending->probed = true;
    }

    if (ensurePlayer()) {
        m_pending->item = showItem(m_pending->playback);
        m_loadTimeout->start(kLoadTimeoutMs);
    } else {
        m_pending->playerDone = true;
    }
    finishLoadIfReady();
}

void VideoEditorModel::onProbed(quint64 generation, std::optional<ConversionMediaInfo> facts, const QString& unreadable)
{
    if (!m_pending || m_pending->sequence || m_pending->generation != generation)
        return;
    if (!unreadable.isEmpty()) {
        // Nothing the player or a compatible preview could do for it: say so now.
        m_pending.reset();
        m_loadTimeout->stop();
        removeItem();
        setSourceUnreadable(true);
        setLoading(false);
        setPreviewError(unreadable);
        return;
    }
    m_pending->probed = true;
    m_pending->facts = std::move(facts);
    finishLoadIfReady();
}

void VideoEditorModel::onItemLoaded(int item, double duration, bool hasVideo, QSize size)
{
    if (openedItem(item))
        return;
    if (!m_pending || item == 0 || item != m_pending->item || m_pending->playerDone)
        return;
    m_pending->playerDone = true;
    m_pending->playerLoaded = true;
    m_pending->playerDuration = duration;
    m_pending->playerHasVideo = hasVideo;
    m_pending->playerSize = size;
    m_loadTimeout->stop();
    if (m_pending->sequence)
        finishSequenceIfReady();
    else
        finishLoadIfReady();
}

void VideoEditorModel::onItemFailed(int item, const QString& reason)
{
    if (item == 0)
        return;
    if (m_pending && item == m_pending->item) {
        if (m_pending->playerDone || reopenFailedItem(item))
            return;
        m_pending->playerDone = true;
        m_pending->playerReason = reason;
        m_loadTimeout->stop();
        if (m_pending->sequence) {
            failSequence(kClipNeedsPreview + QFileInfo(m_pending->clips.value(0)).fileName());
            return;
        }
        finishLoadIfReady();
        return;
    }
    if (item != m_currentItem || reopenFailedItem(item))
        return;
    if (!m_layout.isEmpty()) {
        // A clip of the sequence the player cannot play, found when it is reached.
        const QString clip = m_layout.parts[m_part].clip;
        m_loadTimeout->stop();
        pause();
        m_itemOpening = false;
        setCanPlay(false);
        setPreviewError(kSequencePrefix + kClipNeedsPreview + QFileInfo(clip).fileName());
        return;
    }
    // The installed item stopped working while it was shown.
    m_loadTimeout->stop();
    pause();
    m_itemOpening = false;
    setCanPlay(false);
    setPreviewError(kCannotPlay);
}

void VideoEditorModel::finishLoadIfReady()
{
    if (!m_pending || m_pending->sequence || !m_pending->probed || !m_pending->playerDone)
        return;
    const PendingLoad load = std::move(*m_pending);
    m_pending.reset();
    m_loadTimeout->stop();
    const bool usable =
        load.playerLoaded && load.playerHasVideo && std::isfinite(load.playerDuration) && load.playerDuration > 0;
    if (!usable) {
        fallBack(load);
        return;
    }
    QSize size = load.facts ? load.facts->displaySize() : QSize();
    if (size.isEmpty())
        size = load.playerSize;
    if (!size.isEmpty())
        setPictureSize(size);
    m_frameRate = load.facts && load.facts->frameRate ? *load.facts->frameRate : 30.0;
    setDuration(load.playerDuration);
    setCanPlay(true);
    setLoading(false);
    startThumbnails(EditorMediaService::stripGrabs(load.playback, load.playerDuration), load.generation,
                    EditorMediaService::sharedPassSpan(m_pictureSize, m_frameRate));
}

void VideoEditorModel::fallBack(const PendingLoad& load)
{
    removeItem();
    // The facts are always those of the source file, also when its preview was tried.
    if (load.playback == load.source && load.facts) {
        applyFallback(load.facts);
        return;
    }
    const std::optional<QString> ffprobe = locate(QStringLiteral("ffprobe"));
    if (!ffprobe) {
        applyFallback(std::nullopt);
        return;
    }
    const quint64 generation = load.generation;
    const QString source = load.source;
    stopProbe();
    auto control = std::make_shared<AnalysisControl>();
    m_probeControl = control;
    const QPointer<QObject> receiver(this);
    platform::WorkerPool::run([=, probePath = *ffprobe] {
        std::optional<ConversionMediaInfo> facts;
        try {
            facts = EditorMediaService::probe(probePath, source, *control);
        } catch (...) {
        }
        if (control->isCancelled())
            return;
        platform::postToMainThread(receiver, [=] {
            auto* model = static_cast<VideoEditorModel*>(receiver.data());
            if (model->m_generation == generation)
                model->applyFallback(facts);
        });
    });
}

void VideoEditorModel::applyFallback(const std::optional<ConversionMediaInfo>& facts)
{
    if (facts) {
        setDuration(facts->duration && *facts->duration > 0 ? *facts->duration : 0);
        setPictureSize(QSize(facts->pictureWidth > 0 ? facts->pictureWidth : 16,
                             facts->pictureHeight > 0 ? facts->pictureHeight : 9));
    }
    setLoading(false);
    // A file without a video stream cannot be previewed either: say so plainly instead of offering it.
    const bool noVideo = facts && !facts->hasPicture;
    setSourceLacksVideo(noVideo);
    setPreviewError(noVideo ? kNoVideo : kNeedsPreview);
}

// MARK: - Thumbnails

void VideoEditorModel::startThumbnails(const QList<EditorMediaService::FrameGrab>& grabs, quint64 generation,
                                       double sharedPassSpan)
{
    stopThumbnails();
    const std::optional<QString> ffmpeg = locate(QStringLiteral("ffmpeg"));
    if (!ffmpeg || grabs.isEmpty())
        return;
    auto control = std::make_shared<AnalysisControl>(AnalysisControl::Stop::Kill);
    m_thumbnailControl = control;

    // Each worker runs one ffmpeg at a time, decoding on one core. The first picture is taken alone, so
    // that it shows at once; the rest are shared evenly between the workers, as passes over neighbouring
    // grabs of one file that are close enough to be decoded through rather than each sought (a new ffmpeg
    // costs more than the frames between them).
    const int workers = std::min(int(grabs.size()), grabLanes());
    const qsizetype passLength = (grabs.size() - 1 + workers - 1) / workers;
    QList<QList<qsizetype>> passes{{0}};
    for (qsizetype i = 1; i < grabs.size(); ++i) {
        const QList<qsizetype>& last = passes.last();
        const EditorMediaService::FrameGrab& before = grabs[last.last()];
        const bool shared = passes.size() > 1 && last.size() < passLength && grabs[i].path == before.path &&
                            grabs[i].frame == before.frame && grabs[i].seconds > before.seconds &&
                            grabs[i].seconds - before.seconds <= sharedPassSpan;
        if (shared)
            passes.last() << i;
        else
            passes << QList<qsizetype>{i};
    }

    auto strip = std::make_shared<StripJob>();
    strip->tool = *ffmpeg;
    strip->grabs = grabs;
    strip->passes = passes;
    strip->control = control;
    strip->receiver = this;
    strip->generation = generation;
    strip->workers = workers;
    strip->arrived.resize(grabs.size());
    // The first picture's ffmpeg starts alone, as others starting with it would slow it down; the other
    // workers follow once it is taken, or after a head start when it takes long.
    platform::WorkerPool::run([strip] { runStripWorker(strip, true); });
    QTimer::singleShot(kFirstPictureHeadStartMs, this, [strip] { startOtherStripWorkers(strip); });
}

void VideoEditorModel::startOtherStripWorkers(const std::shared_ptr<StripJob>& strip)
{
    if (strip->othersStarted.exchange(true) || strip->control->isCancelled())
        return;
    for (int worker = 1; worker < strip->workers; ++worker)
        platform::WorkerPool::run([strip] { runStripWorker(strip, false); });
}

void VideoEditorModel::runStripWorker(const std::shared_ptr<StripJob>& strip, bool first)
{
    for (qsizetype next = strip->nextPass++; next < strip->passes.size(); next = strip->nextPass++) {
        const QList<qsizetype> pass = strip->passes[next];
        QList<EditorMediaService::FrameGrab> taken;
        for (qsizetype index : pass)
            taken << strip->grabs[index];
        QList<QByteArray> pictures(pass.size());
        try {
            pictures =
                EditorMediaService::grabFrames(strip->tool, taken, kStripImage, kStripTolerance, *strip->control);
        } catch (const CancellationError&) {
            return;
        } catch (...) {
            // These positions stay empty; the ones after them still come.
        }
        platform::postToMainThread(strip->receiver, [strip, pass, pictures] {
            auto* model = static_cast<VideoEditorModel*>(strip->receiver.data());
            if (strip->control->isCancelled() || model->m_generation != strip->generation)
                return;
            for (qsizetype k = 0; k < pass.size(); ++k)
                strip->arrived[pass[k]] = pictures[k];
            QList<QByteArray> shown = model->m_thumbnails;
            for (; strip->published < strip->arrived.size() && strip->arrived[strip->published]; ++strip->published)
                if (!strip->arrived[strip->published]->isEmpty())
                    shown << *strip->arrived[strip->published];
            model->setThumbnails(shown);
        });
        if (std::exchange(first, false))
            startOtherStripWorkers(strip);
    }
}

void VideoEditorModel::thumbnail(const QString& path, QObject* context,
                                 std::function<void(const QByteArray& png)> done) const
{
    const QString playback = m_previewFiles.value(path, path);
    const std::optional<QString> ffmpeg = locate(QStringLiteral("ffmpeg"));
    const QPointer<QObject> receiver(context);
    auto control = std::make_shared<AnalysisControl>(AnalysisControl::Stop::Kill);
    std::erase_if(m_tileControls, [](const std::weak_ptr<AnalysisControl>& tile) { return tile.expired(); });
    m_tileControls.push_back(control);
    TileQueue::add([=] {
        QByteArray png;
        if (ffmpeg) {
            try {
                png = EditorMediaService::grabFrame(*ffmpeg, {playback, 0, {}}, kClipTile, *control);
            } catch (...) {
            }
        }
        if (control->isCancelled())
            return;
        platform::postToMainThread(receiver, [=] { done(png); });
    });
}

// MARK: - Merge sequence

void VideoEditorModel::loadSequence(const QStringList& clips)
{
    if (clips.isEmpty())
        return;
    pause();
    cancelPreview();
    stopProbe();
    stopThumbnails();
    stopSequenceProbes();
    m_sequenceClips = clips;
    m_playWhenBuilt = true;
    m_sequenceFailed = false;
    const quint64 generation = ++m_generation;
    m_pending.reset();
    m_loadTimeout->stop();
    setLoading(true);
    setCanPlay(false);
    setPreviewError({});
    setSourceUnreadable(false);
    m_loopRange.reset();

    auto build = std::make_unique<PendingLoad>();
    build->generation = generation;
    build->sequence = true;
    build->clips = clips;
    for (const QString& clip : clips)
        build->playbacks << m_previewFiles.value(clip, clip);
    build->clipFacts.resize(clips.size());
    build->probesLeft = clips.size();
    m_pending = std::move(build);

    const std::optional<QString> ffprobe = locate(QStringLiteral("ffprobe"));
    if (!ffprobe) {
        removeItem();
        failSequence(DownloadError::missingTool(QStringLiteral("ffprobe")).errorDescription());
        return;
    }
    // Every clip is probed at once, while the first one opens in the player.
    const QPointer<QObject> receiver(this);
    for (int index = 0; index < clips.size(); ++index) {
        auto control = std::make_shared<AnalysisControl>();
        m_clipProbes.push_back(control);
        platform::WorkerPool::run([=, probePath = *ffprobe, playback = m_pending->playbacks[index]] {
            std::optional<ConversionMediaInfo> facts;
            try {
                facts = EditorMediaService::probe(probePath, playback, *control);
            } catch (...) {
            }
            if (control->isCancelled())
                return;
            platform::postToMainThread(receiver, [=] {
                static_cast<VideoEditorModel*>(receiver.data())->onClipProbed(generation, index, facts);
            });
        });
    }
    if (ensurePlayer()) {
        // The sequence shown so far goes: its clips' places no longer hold.
        removeItem();
        m_pending->item = showItem(m_pending->playbacks.first());
        m_loadTimeout->start(kLoadTimeoutMs);
    } else {
        m_pending->playerDone = true;
    }
}

void VideoEditorModel::onClipProbed(quint64 generation, int index, const std::optional<ConversionMediaInfo>& facts)
{
    if (!m_pending || !m_pending->sequence || m_pending->generation != generation)
        return;
    m_pending->clipFacts[index] = facts;
    --m_pending->probesLeft;
    finishSequenceIfReady();
}

void VideoEditorModel::finishSequenceIfReady()
{
    if (!m_pending || !m_pending->sequence || m_pending->probesLeft > 0)
        return;
    // A clip ffprobe finds no picture or no length in fails the build at once, the first in clip order.
    SequenceLayout layout;
    // Neighbouring strip images of one clip may share a decoding pass as far apart as the costliest clip allows.
    double passSpan = std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < m_pending->clips.size(); ++i) {
        const std::optional<ConversionMediaInfo>& facts = m_pending->clipFacts[i];
        const std::optional<double> length = facts ? facts->videoLength() : std::nullopt;
        if (!facts || !facts->hasPicture || !length || !std::isfinite(*length) || !(*length > 0) ||
            facts->displaySize().isEmpty()) {
            failSequence(kClipNeedsPreview + QFileInfo(m_pending->clips[i]).fileName());
            return;
        }
        layout.append(m_pending->clips[i], m_pending->playbacks[i], *length, facts->frameRate.value_or(30.0));
        passSpan = std::min(passSpan,
                            EditorMediaService::sharedPassSpan(facts->displaySize(), facts->frameRate.value_or(30.0)));
    }
    if (!m_pending->playerDone)
        return;
    const PendingLoad build = std::move(*m_pending);
    m_pending.reset();
    m_loadTimeout->stop();
    stopSequenceProbes();
    if (!build.playerLoaded || !build.playerHasVideo) {
        failSequence(kClipNeedsPreview + QFileInfo(build.clips.first()).fileName());
        return;
    }
    m_layout = layout;
    m_part = 0;
    m_itemOpening = false;
    m_frameRate = layout.parts.first().frameRate;
    setCanPlay(true);
    setDuration(layout.duration());
    setPictureSize(kSequenceFrame);
    setSequenceStarts(layout.starts());
    setSequence(true);
    setTime(0);
    setThumbnails({});
    setLoading(false);
    startThumbnails(sequenceStripGrabs(layout), build.generation, passSpan);
    preloadAhead();
    if (std::exchange(m_playWhenBuilt, false))
        togglePlayback();
}

void VideoEditorModel::failSequence(const QString& reason)
{
    m_sequenceFailed = true;
    m_pending.reset();
    m_loadTimeout->stop();
    stopSequenceProbes();
    setLoading(false);
    setSequence(false);
    setCanPlay(false);
    removeItem();
    setPreviewError(kSequencePrefix + reason);
}

void VideoEditorModel::dropSequenceLayout()
{
    if (m_player && !m_layout.isEmpty())
        m_player->preload({});
    m_layout = {};
    m_part = -1;
    m_itemOpening = false;
    m_resumeOnOpen = false;
}

void VideoEditorModel::moveToPart(int part, double clipTime, bool play)
{
    if (part == m_part) {
        if (m_itemOpening) {
            // Shown once the clip is open.
            m_openTarget = clipTime;
            m_resumeOnOpen = play;
        } else {
            seekPlayer(clipTime);
        }
        return;
    }
    m_part = part;
    m_itemOpening = true;
    m_openTarget = clipTime;
    m_resumeOnOpen = play;
    m_frameRate = m_layout.parts[part].frameRate;
    showItem(m_layout.parts[part].playback);
    m_loadTimeout->start(kLoadTimeoutMs);
}

bool VideoEditorModel::openedItem(int item)
{
    if (!m_itemOpening || item == 0 || item != m_currentItem)
        return false;
    m_loadTimeout->stop();
    m_itemOpening = false;
    if (m_openTarget > 0)
        seekPlayer(m_openTarget);
    if (std::exchange(m_resumeOnOpen, false))
        m_player->play(m_playbackRate);
    preloadAhead();
    return true;
}

void VideoEditorModel::reachPartEnd()
{
    // A loop that ends within this clip goes back to its start, even when the clip ended before the
    // playhead was seen at the loop's end.
    const SequenceLayout::Part& part = m_layout.parts[m_part];
    if (m_loopRange && m_loopRange->upper - 0.02 <= part.start + part.length) {
        seek(m_loopRange->lower, true);
        return;
    }
    if (m_part + 1 < m_layout.parts.size()) {
        moveToPart(m_part + 1, 0, true);
        return;
    }
    m_player->pause();
    m_tick->stop();
    setPlaying(false);
    setTime(m_duration);
}

void VideoEditorModel::preloadAhead()
{
    if (!m_player || m_layout.isEmpty() || m_part < 0)
        return;
    // The clip after this one; with a loop that runs back from this clip into an earlier one, that one.
    int next = m_part + 1;
    if (m_loopRange) {
        const int lower = m_layout.locate(m_loopRange->lower).part;
        if (m_layout.locate(m_loopRange->upper).part == m_part && lower != m_part)
            next = lower;
    }
    if (next < m_layout.parts.size())
        m_player->preload(m_layout.parts[next].playback);
}

void VideoEditorModel::stepInSequence(int frames)
{
    // Frames are those of the clip at the playhead, addressed by their middle; a step past a clip's last
    // frame goes on with the next clip's first, and back.
    const SequenceLayout::Position at = m_layout.locate(m_time);
    int part = at.part;
    const auto rate = [&](int index) {
        return m_layout.parts[index].frameRate > 0 ? m_layout.parts[index].frameRate : 30.0;
    };
    const auto lastFrame = [&](int index) { return lastFrameOf(m_layout.parts[index].length, rate(index)); };
    double frame = std::floor(at.clipTime * rate(part) + 1e-3) + frames;
    while (frame > lastFrame(part) && part + 1 < m_layout.parts.size()) {
        frame -= lastFrame(part) + 1;
        ++part;
    }
    while (frame < 0 && part > 0) {
        --part;
        frame += lastFrame(part) + 1;
    }
    frame = std::clamp(frame, 0.0, lastFrame(part));
    const SequenceLayout::Part& target = m_layout.parts[part];
    const double clipTime = frameTime(frame, target.length, rate(part));
    setTime(std::clamp(target.start + clipTime, 0.0, m_duration));
    moveToPart(part, clipTime, false);
}

// MARK: - Published fields

void VideoEditorModel::setSourcePath(const QString& value)
{
    if (!platform::setIfChanged(m_sourcePath, value))
        return;
    Q_EMIT sourcePathChanged();
    updateCanPreparePreview();
}

void VideoEditorModel::setDuration(double value)
{
    if (platform::setIfChanged(m_duration, value))
        Q_EMIT durationChanged();
}

void VideoEditorModel::setPictureSize(QSize value)
{
    if (platform::setIfChanged(m_pictureSize, value))
        Q_EMIT pictureSizeChanged();
}

void VideoEditorModel::setTime(double value)
{
    if (platform::setIfChanged(m_time, value))
        Q_EMIT timeChanged();
}

void VideoEditorModel::setPlaying(bool value)
{
    if (platform::setIfChanged(m_isPlaying, value))
        Q_EMIT isPlayingChanged();
}

void VideoEditorModel::setLoading(bool value)
{
    if (!platform::setIfChanged(m_isLoading, value))
        return;
    Q_EMIT isLoadingChanged();
    updateCanPreparePreview();
}

void VideoEditorModel::setPreparingPreview(bool value)
{
    if (platform::setIfChanged(m_isPreparingPreview, value))
        Q_EMIT isPreparingPreviewChanged();
}

void VideoEditorModel::setPreviewError(const QString& value)
{
    if (platform::setIfChanged(m_previewError, value))
        Q_EMIT previewErrorChanged();
}

void VideoEditorModel::setThumbnails(const QList<QByteArray>& value)
{
    if (platform::setIfChanged(m_thumbnails, value))
        Q_EMIT thumbnailsChanged();
}

void VideoEditorModel::setSequence(bool value)
{
    if (!platform::setIfChanged(m_isSequence, value))
        return;
    Q_EMIT isSequenceChanged();
    updateCanPreparePreview();
}

void VideoEditorModel::setSequenceStarts(const QList<double>& value)
{
    if (platform::setIfChanged(m_sequenceStarts, value))
        Q_EMIT sequenceStartsChanged();
}

void VideoEditorModel::setCanPlay(bool value)
{
    if (!platform::setIfChanged(m_canPlay, value))
        return;
    Q_EMIT canPlayChanged();
    updateCanPreparePreview();
}

void VideoEditorModel::setSourceLacksVideo(bool value)
{
    m_sourceLacksVideo = value;
    updateCanPreparePreview();
}

void VideoEditorModel::setSourceUnreadable(bool value)
{
    if (!platform::setIfChanged(m_isSourceUnreadable, value))
        return;
    Q_EMIT isSourceUnreadableChanged();
    updateCanPreparePreview();
}

void VideoEditorModel::updateCanPreparePreview()
{
    const bool value = !m_sourcePath.isEmpty() && !m_isSequence && !m_canPlay && !m_isLoading && !m_sourceLacksVideo &&
                       !m_isSourceUnreadable && !m_sequenceFailed;
    if (platform::setIfChanged(m_canPreparePreview, value))
        Q_EMIT canPreparePreviewChanged();
}

#include "editor/player/MultimediaEditorPlayer.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/VideoFrameImage.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How long a seek may take to show a frame of its time before it is asked for again, and how often.
constexpr int kSeekCheckMs = 400;
constexpr int kSeekTries = 5;
// How far from a frame's own time a seek target may lie and still be shown by it.
constexpr qint64 kFrameSlackUs = 50000;

// Whether frame shows the time ms (a frame without times shows any).
bool showsTime(const QVideoFrame& frame, qint64 ms)
{
    if (!frame.isValid())
        return false;
    const qint64 start = frame.startTime();
    if (start < 0)
        return true;
    const qint64 end = std::max(frame.endTime(), start);
    const qint64 at = ms * 1000;
    return at >= start - kFrameSlackUs && at <= end + kFrameSlackUs;
}

} // namespace

MultimediaEditorPlayer::MultimediaEditorPlayer(QObject* parent)
    : EditorPlayer(parent), m_sink(new QVideoSink(this)), m_seekCheck(new QTimer(this))
{
    m_seekCheck->setSingleShot(true);
    m_seekCheck->setInterval(kSeekCheckMs);
    connect(m_seekCheck, &QTimer::timeout, this, &MultimediaEditorPlayer::checkSeek);
    makeLane(0);
}

void MultimediaEditorPlayer::makeLane(int index)
{
    Lane& lane = m_lanes[index];
    if (lane.audio)
        return;
    lane.audio = new QAudioOutput(this);
    lane.audio->setMuted(m_muted);
}

MultimediaEditorPlayer::~MultimediaEditorPlayer()
{
    for (Lane& lane : m_lanes) {
        if (!lane.player)
            continue;
        disconnect(lane.player, nullptr, this, nullptr);
        disconnect(lane.sink, nullptr, this, nullptr);
        lane.player->stop();
        lane.player->setSource(QUrl());
        lane.player->setVideoOutput(nullptr);
        delete lane.player;
    }
}

EditorPlayerFactory MultimediaEditorPlayer::factory()
{
    return [] { return std::make_unique<MultimediaEditorPlayer>(); };
}

QVideoSink* MultimediaEditorPlayer::videoSink(const VideoEditorModel& editor)
{
    auto* player = qobject_cast<MultimediaEditorPlayer*>(editor.player());
    return player ? player->videoSink() : nullptr;
}

void MultimediaEditorPlayer::retire(Lane& lane)
{
    if (!lane.player)
        return;
    // Nothing of the old player reaches this one any more: its connections go, and what it had already sent
    // carries an outdated serial. It may be the sender of the signal being handled, so it is deleted later.
    ++lane.serial;
    disconnect(lane.player, nullptr, this, nullptr);
    disconnect(lane.sink, nullptr, this, nullptr);
    lane.player->stop();
    lane.player->setSource(QUrl());
    lane.player->setAudioOutput(nullptr);
    lane.player->setVideoOutput(nullptr);
    lane.player->deleteLater();
    lane.sink->deleteLater();
    lane.player = nullptr;
    lane.sink = nullptr;
}

void MultimediaEditorPlayer::open(int index, const QString& path)
{
    Lane& lane = m_lanes[index];
    lane.item = 0;
    retire(lane);
    lane.path = path;
    lane.loaded = false;
    lane.failed = false;
    lane.framed = false;
    lane.pendingSeek = -1;
    lane.wanted = -1;
    if (path.isEmpty())
        return;
    makeLane(index);
    lane.player = new QMediaPlayer(this);
    lane.sink = new QVideoSink(this);
    lane.player->setAudioOutput(lane.audio);
    lane.player->setVideoOutput(lane.sink);
    const int serial = ++lane.serial;
    const auto current = [this, index, serial] { return m_lanes[index].serial == serial; };
    connect(lane.player, &QMediaPlayer::mediaStatusChanged, this, [this, index, current] {
        if (current())
            onStatus(index);
    });
    connect(lane.player, &QMediaPlayer::errorOccurred, this, [this, index, current] {
        if (current())
            onError(index);
    });
    connect(lane.sink, &QVideoSink::videoFrameChanged, this, [this, index, current](const QVideoFrame& frame) {
        if (current())
            onFrame(index, frame);
    });
    lane.player->setSource(QUrl::fromLocalFile(path));
}

void MultimediaEditorPlayer::setSource(const QString& path, int item)
{
    Lane& ahead = spare();
    if (!path.isEmpty() && ahead.player && ahead.path == path && !ahead.failed) {
        // The file was opened ahead: it takes over, and the item shown so far waits at its start as the
        // spare (a loop back across a join finds it there).
        Lane& shown = active();
        shown.item = 0;
        if (shown.player)
            shown.player->stop();
        m_active = 1 - m_active;
        m_seekCheck->stop();
        Lane& lane = active();
        lane.item = item;
        lane.wanted = -1;
        // A file still opening is paused when it is open (pausing it before makes this backend end it at once
        // when it plays).
        if (lane.loaded && lane.player->playbackState() != QMediaPlayer::PausedState)
            lane.player->pause();
        // Its first frame shows once the item is announced, unless a seek elsewhere is asked for then.
        m_showHeldFrame = true;
        m_holdForSeek = false;
        if (lane.loaded)
            announceLoaded(item);
        return;
    }
    m_showHeldFrame = false;
    m_holdForSeek = false;
    Lane& lane = active();
    if (!path.isEmpty() && lane.path == path && lane.loaded && !lane.failed) {
        // The same file again (a sequence that holds a clip twice): back to its start.
        lane.item = 0;
        lane.player->stop();
        lane.item = item;
        lane.wanted = -1;
        m_seekCheck->stop();
        lane.player->pause();
        announceLoaded(item);
        return;
    }
    m_seekCheck->stop();
    open(m_active, path);
    active().item = path.isEmpty() ? 0 : item;
    // Its first frame shows once the item is announced, unless a seek is asked for then (a clip of a sequence
    // opened at a time inside it).
    m_showHeldFrame = !path.isEmpty();
}

void MultimediaEditorPlayer::preload(const QString& path)
{
    // The second lane is used only when something is opened ahead: a single file never needs it.
    if (spare().path == path)
        return;
    open(1 - m_active, path);
}

void MultimediaEditorPlayer::announceLoaded(int item)
{
    // Signals follow setSource, never inside it.
    QMetaObject::invokeMethod(
        this,
        [this, item] {
            const Lane& lane = active();
            if (lane.item != item || !lane.loaded || lane.failed)
                return;
            const QSize size = lane.player->metaData().value(QMediaMetaData::Resolution).toSize();
            Q_EMIT itemLoaded(item, double(lane.player->duration()) / 1000.0, lane.player->hasVideo(), size);
            const Lane& now = active();
            if (now.item == item && std::exchange(m_showHeldFrame, false) && now.wanted < 0 && now.framed) {
                const QVideoFrame frame = now.sink->videoFrame();
                if (frame.isValid())
                    m_sink->setVideoFrame(frame);
            }
        },
        Qt::QueuedConnection);
}

void MultimediaEditorPlayer::onStatus(int index)
{
    Lane& lane = m_lanes[index];
    const QMediaPlayer::MediaStatus status = lane.player->mediaStatus();
    if (index != m_active) {
        // The spare: paused on its first frame once it is open, so it can take over at once.
        if (status == QMediaPlayer::LoadedMedia && !lane.loaded && !lane.failed && !lane.path.isEmpty()) {
            lane.loaded = true;
            lane.player->pause();
        } else if (status == QMediaPlayer::InvalidMedia) {
            lane.failed = true;
        }
        return;
    }
    if (lane.item == 0)
        return;
    switch (status) {
    case QMediaPlayer::LoadedMedia:
        if (!lane.loaded && !lane.failed) {
            lane.loaded = true;
            // Paused at the start, so the first frame reaches the sink.
            lane.player->pause();
            announceLoaded(lane.item);
        }
        break;
    case QMediaPlayer::InvalidMedia:
        onError(index);
        break;
    case QMediaPlayer::EndOfMedia:
        Q_EMIT itemEnded(lane.item);
        break;
    default:
        break;
    }
}

void MultimediaEditorPlayer::onError(int index)
{
    QString reason = m_lanes[index].player->errorString();
    if (reason.isEmpty())
        reason = QStringLiteral("The file could not be played.");
    fail(index, reason);
}

void MultimediaEditorPlayer::fail(int index, const QString& reason)
{
    Lane& lane = m_lanes[index];
    if (index != m_active) {
        lane.failed = true;
        return;
    }
    if (lane.item == 0 || lane.failed)
        return;
    lane.failed = true;
    Q_EMIT itemFailed(lane.item, reason);
}

void MultimediaEditorPlayer::onFrame(int index, const QVideoFrame& frame)
{
    Lane& lane = m_lanes[index];
    if (frame.isValid() && !VideoFrameImage::canConvert(frame.pixelFormat())) {
        // Pictures in a format that cannot be shown: the file fails as one this backend cannot play.
        if (!lane.failed)
            fail(index, QStringLiteral("The file could not be played."));
        return;
    }
    if (!lane.framed && frame.isValid()) {
        lane.framed = true;
        if (lane.pendingSeek >= 0) {
            // The first frame only says the file is ready for the seek asked for meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, index, serial = lane.serial] {
                    Lane& ready = m_lanes[index];
                    if (ready.serial == serial && ready.pendingSeek >= 0)
                        ready.player->setPosition(std::exchange(ready.pendingSeek, -1));
                },
                Qt::QueuedConnection);
            return;
        }
    }
    if (index != m_active)
        return;
    if (lane.wanted >= 0 && showsTime(frame, lane.wanted)) {
        lane.wanted = -1;
        m_seekCheck->stop();
        m_showHeldFrame = false;
        m_holdForSeek = false;
    } else if (m_showHeldFrame || m_holdForSeek) {
        // A newly shown clip: nothing of it shows before it is announced, and when a seek into it is asked for
        // then, nothing before that seek's frame (its first frame, still on its way, would flash).
        return;
    }
    m_sink->setVideoFrame(frame);
}

void MultimediaEditorPlayer::checkSeek()
{
    // The backend now and then drops a seek, mostly one that meets a file still settling after it opened or
    // took over: no frame of the target came, so it is asked for again (a millisecond on when the player
    // already reports that position, which it would otherwise take as done; back at the very end).
    Lane& lane = active();
    if (lane.item == 0 || lane.wanted < 0)
        return;
    if (++lane.seekTries > kSeekTries) {
        lane.wanted = -1;
        m_holdForSeek = false;
        return;
    }
    lane.pendingSeek = -1;
    qint64 at = lane.wanted;
    if (lane.player->position() == at)
        at += at + 1 < lane.player->duration() ? 1 : -1;
    lane.player->setPosition(at);
    m_seekCheck->start();
}

void MultimediaEditorPlayer::play(double rate)
{
    Lane& lane = active();
    if (lane.item == 0)
        return;
    if (lane.player->playbackRate() != rate)
        lane.player->setPlaybackRate(rate);
    lane.player->play();
}

void MultimediaEditorPlayer::pause()
{
    Lane& lane = active();
    if (lane.item != 0 && lane.player->playbackState() == QMediaPlayer::PlayingState)
        lane.player->pause();
}

bool MultimediaEditorPlayer::isPlaying() const
{
    const Lane& lane = active();
    return lane.player && lane.player->playbackState() == QMediaPlayer::PlayingState;
}

double MultimediaEditorPlayer::position() const
{
    const Lane& lane = active();
    return lane.player ? double(lane.player->position()) / 1000.0 : 0.0;
}

void MultimediaEditorPlayer::seek(double seconds)
{
    Lane& lane = active();
    if (lane.item == 0)
        return;
    const qint64 position = qint64(std::llround(seconds * 1000.0));
    if (lane.player->hasVideo()) {
        // Followed until a frame of that time shows.
        lane.wanted = position;
        lane.seekTries = 0;
        m_seekCheck->start();
        if (m_showHeldFrame)
            m_holdForSeek = true;
    }
    // A seek before the first frame of a file that has just opened is lost: it waits for that frame.
    if (!lane.framed && lane.player->hasVideo()) {
        lane.pendingSeek = position;
        return;
    }
    lane.player->setPosition(position);
}

void MultimediaEditorPlayer::setMuted(bool muted)
{
    m_muted = muted;
    for (Lane& lane : m_lanes)
        if (lane.audio)
            lane.audio->setMuted(muted);
}

#include "editor/player/MultimediaEditorPlayer.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/PlayerBackend.h"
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

// How far before its end, and how soon after a seek away from there, a file may report its end.
constexpr qint64 kStaleEndMs = 200;
constexpr qint64 kStaleEndAfterSeekMs = 1000;
// How close to its end a playing file may be and still reach it, and have it posted, before a seek asked for now is
// made.
constexpr qint64 kEndNearMs = 100;
// How far a file's frame times may run ahead of its playing time: the decoding delay of its B-frames, which
// the file's edit list takes back from its playing time but not from the times its frames carry.
constexpr qint64 kMaxOriginUs = 250000;

// Whether frame shows the time ms (a frame without times shows any). origin is how far the file's frame times
// run ahead of its playing time (the start time of its first frame), or -1 when that is not known yet: a frame
// from then up to kMaxOriginUs later counts.
bool showsTime(const QVideoFrame& frame, qint64 ms, qint64 origin)
{
    if (!frame.isValid())
        return false;
    const qint64 start = frame.startTime();
    if (start < 0)
        return true;
    const qint64 end = std::max(frame.endTime(), start);
    const qint64 at = ms * 1000;
    const auto covers = [&](qint64 time) { return time >= start - kFrameSlackUs && time <= end + kFrameSlackUs; };
    if (origin >= 0)
        return covers(at) || covers(at + origin);
    return covers(at) || (start >= at - kFrameSlackUs && start <= at + kMaxOriginUs);
}

} // namespace

MultimediaEditorPlayer::MultimediaEditorPlayer(QObject* parent) : EditorPlayer(parent), m_seekCheck(new QTimer(this))
{
    m_seekCheck->setSingleShot(true);
    m_seekCheck->setInterval(kSeekCheckMs);
    connect(m_seekCheck, &QTimer::timeout, this, &MultimediaEditorPlayer::checkSeek);
    playerbackend::whenReady(this, [this] { onBackendReady(); });
}

void MultimediaEditorPlayer::onBackendReady()
{
    // Qt sets its backend up with the first sink; the files wait for the next turn of the event loop, so the
    // window answers in between.
    m_sink = new QVideoSink(this);
    Q_EMIT videoSinkChanged();
    QMetaObject::invokeMethod(this, &MultimediaEditorPlayer::openWaitingFiles, Qt::QueuedConnection);
}

void MultimediaEditorPlayer::openWaitingFiles()
{
    // What was asked for while the backend was not ready is opened as it was asked for: the files of both
    // lanes, the item each shows and a seek of the shown one.
    for (int index = 0; index < int(m_lanes.size()); ++index) {
        Lane& lane = m_lanes[index];
        if (lane.path.isEmpty() || lane.player)
            continue;
        const int item = lane.item;
        const qint64 seekTo = lane.pendingSeek;
        open(index, lane.path);
        m_lanes[index].item = item;
        if (index == m_active && item != 0 && seekTo >= 0)
            seek(double(seekTo) / 1000.0);
    }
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
    lane.sought = false;
    lane.origin = -1;
    lane.sinceSeek.invalidate();
    lane.pendingSeek = -1;
    lane.seekAtEnd = -1;
    lane.wanted = -1;
    // Before the backend is ready only the file is noted: it is opened then.
    if (path.isEmpty() || !m_sink)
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
    m_playing = false;
    Lane& ahead = spare();
    if (!path.isEmpty() && ahead.player && ahead.path == path && !ahead.failed) {
        // The file was opened ahead: it takes over, and the item shown so far waits at its start as the
        // spare (a loop back across a join finds it there).
        Lane& shown = active();
        shown.item = 0;
        shown.seekAtEnd = -1;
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
        lane.seekAtEnd = -1;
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
                // Only a picture of where the file stands: a file that waited at its start since it was last
                // shown may still hold a late frame of then; its first frame is on its way.
                const QVideoFrame frame = now.sink->videoFrame();
                if (showsTime(frame, now.player->position(), now.origin))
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
        if (lane.seekAtEnd >= 0) {
            // The end the file was reaching when a seek was asked for (a loop's wrap at the file's end): the seek
            // is made now, and playback goes on from there.
            setPosition(lane, std::exchange(lane.seekAtEnd, -1));
            if (m_playing)
                lane.player->play();
            break;
        }
        if (lane.sinceSeek.isValid() && lane.sinceSeek.elapsed() < kStaleEndAfterSeekMs &&
            lane.player->position() < lane.player->duration() - kStaleEndMs) {
            // The end of what played before a seek away from it, reported after that seek (one that could not wait for
            // it, see seek()): the backend stopped there, so playback goes on from the seek's place (once per seek).
            setPosition(lane, lane.wanted >= 0 ? lane.wanted : lane.player->position());
            lane.sinceSeek.invalidate();
            if (m_playing)
                lane.player->play();
            break;
        }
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
        // The file's first frame, shown at its start unless a seek was asked for before it came.
        const qint64 start = frame.startTime();
        if (!lane.sought)
            lane.origin = start > 0 && start <= kMaxOriginUs ? start : 0;
        if (lane.pendingSeek >= 0) {
            // The first frame only says the file is ready for the seek asked for meanwhile.
            QMetaObject::invokeMethod(
                this,
                [this, index, serial = lane.serial] {
                    Lane& ready = m_lanes[index];
                    if (ready.serial == serial && ready.pendingSeek >= 0)
                        setPosition(ready, std::exchange(ready.pendingSeek, -1));
                },
                Qt::QueuedConnection);
            return;
        }
    }
    if (index != m_active)
        return;
    // A frame past a loop's end, shown before the editor's wrap back to the loop's start has taken effect.
    if (m_playing && m_pictureEndUs >= 0 && (lane.wanted < 0 || lane.seekAtEnd >= 0) && frame.startTime() >= 0 &&
        frame.startTime() - std::max<qint64>(lane.origin, 0) >= m_pictureEndUs)
        return;
    if (lane.wanted >= 0 && showsTime(frame, lane.wanted, lane.origin)) {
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
        // Whatever the clip shows now rather than another clip's picture.
        if (std::exchange(m_holdForSeek, false) || std::exchange(m_showHeldFrame, false)) {
            const QVideoFrame frame = lane.sink->videoFrame();
            if (frame.isValid())
                m_sink->setVideoFrame(frame);
        }
        return;
    }
    lane.pendingSeek = -1;
    lane.seekAtEnd = -1;
    qint64 at = lane.wanted;
    setPosition(lane, at);
    m_seekCheck->start();
}

void MultimediaEditorPlayer::play(double rate)
{
    Lane& lane = active();
    m_playing = lane.item != 0 && lane.player;
    if (lane.item == 0 || !lane.player)
        return;
    if (lane.player->playbackRate() != rate)
        lane.player->setPlaybackRate(rate);
    lane.player->play();
}

void MultimediaEditorPlayer::pause()
{
    Lane& lane = active();
    m_playing = false;
    if (lane.item == 0 || !lane.player || lane.player->playbackState() != QMediaPlayer::PlayingState)
        return;
    lane.player->pause();
    if (lane.seekAtEnd >= 0 && !atEnd(lane)) {
        // Paused before the end the seek waited for: it will not come.
        setPosition(lane, std::exchange(lane.seekAtEnd, -1));
        return;
    }
    if (!lane.player->hasVideo() || !lane.framed || lane.wanted >= 0)
        return;
    // Frames already on their way still come after the pause, and the position the backend reports may still be
    // that from before a seek: the player is set on the middle of the frame on screen (or on the position when
    // the file's frame times are not known), so that the picture and the time reported agree.
    qint64 at = lane.player->position();
    const QVideoFrame shown = m_sink->videoFrame();
    if (lane.origin >= 0 && shown.isValid() && shown.startTime() >= 0) {
        const qint64 start = shown.startTime() - lane.origin;
        const qint64 end = shown.endTime() > shown.startTime() ? shown.endTime() - lane.origin : start + 2000;
        at = (start + end) / 2000;
    }
    at = std::clamp<qint64>(at, 0, std::max<qint64>(0, lane.player->duration() - 1));
    seek(double(at) / 1000.0);
}

bool MultimediaEditorPlayer::isPlaying() const
{
    const Lane& lane = active();
    return lane.player && lane.player->playbackState() == QMediaPlayer::PlayingState;
}

double MultimediaEditorPlayer::position() const
{
    const Lane& lane = active();
    if (!lane.player)
        return 0.0;
    // Until a seek has shown its frame the backend reports where it was before.
    if (lane.wanted >= 0)
        return double(lane.wanted) / 1000.0;
    return double(lane.player->position()) / 1000.0;
}

void MultimediaEditorPlayer::seek(double seconds)
{
    Lane& lane = active();
    if (lane.item == 0)
        return;
    const qint64 position = qint64(std::llround(seconds * 1000.0));
    if (!lane.player) {
        // The backend is not ready yet: the seek is made once the file is opened.
        lane.pendingSeek = position;
        return;
    }
    if (lane.player->hasVideo()) {
        // Followed until a frame of that time shows.
        lane.wanted = position;
        lane.seekTries = 0;
        m_seekCheck->start();
        if (m_showHeldFrame)
            m_holdForSeek = true;
    }
    lane.sinceSeek.start();
    // A seek before the first frame of a file that has just opened is lost: it waits for that frame.
    if (!lane.framed && lane.player->hasVideo()) {
        lane.pendingSeek = position;
        return;
    }
    if (lane.seekAtEnd >= 0 || endMayBeOnItsWay(lane)) {
        // GStreamer posts the end of the file once it has played to it, and Qt takes that from the event loop. A
        // seek made in between is overtaken by the end: Qt then pauses the file and waits on this thread for the
        // pause, while the file prepares the seek's first picture, which Qt's video sink hands over through this
        // thread. Both wait until the sink gives up after about a third of a second (the last picture held on
        // screen), and Qt reports the end. So near the end a seek waits for the end to be reported and is made
        // then, as quick as any (a loop's wrap at the file's end).
        lane.seekAtEnd = position;
        return;
    }
    setPosition(lane, position);
}

bool MultimediaEditorPlayer::atEnd(const Lane& lane)
{
    const qint64 duration = lane.player->duration();
    return duration > 0 && lane.player->position() >= duration - 1;
}

bool MultimediaEditorPlayer::endMayBeOnItsWay(const Lane& lane)
{
    if (lane.player->mediaStatus() == QMediaPlayer::EndOfMedia)
        return false;
    const qint64 duration = lane.player->duration();
    if (lane.player->playbackState() == QMediaPlayer::PlayingState)
        return duration > 0 && lane.player->position() >= duration - kEndNearMs;
    return atEnd(lane);
}

void MultimediaEditorPlayer::setPosition(Lane& lane, qint64 ms)
{
    lane.sought = true;
    // The backend takes a seek to the position it reports as done and does nothing, not even leave the end of the
    // file, from where play() would start over at 0: a millisecond on then (back at the very end), which shows the
    // same frame.
    if (lane.player->position() == ms)
        ms += ms + 1 < lane.player->duration() ? 1 : -1;
    lane.player->setPosition(ms);
    // Once it has reported its end the backend counts the file as stopped, and a stopped file shows no picture of a
    // seek: a shown item that is not to play is paused there (which the backend does at the position just set).
    if (lane.item != 0 && !m_playing && lane.player->playbackState() == QMediaPlayer::StoppedState)
        lane.player->pause();
}

void MultimediaEditorPlayer::setMuted(bool muted)
{
    m_muted = muted;
    for (Lane& lane : m_lanes)
        if (lane.audio)
            lane.audio->setMuted(muted);
}

void MultimediaEditorPlayer::setPictureEnd(double seconds)
{
    m_pictureEndUs = seconds >= 0 && std::isfinite(seconds) ? qint64(std::llround(seconds * 1e6)) : -1;
}

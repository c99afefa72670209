#include "editor/player/MultimediaEditorPlayer.h"

#include "editor/VideoEditorModel.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>

MultimediaEditorPlayer::MultimediaEditorPlayer(QObject* parent)
    : EditorPlayer(parent), m_player(new QMediaPlayer(this)), m_audio(new QAudioOutput(this)),
      m_sink(new QVideoSink(this))
{
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_sink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MultimediaEditorPlayer::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MultimediaEditorPlayer::onError);
}

MultimediaEditorPlayer::~MultimediaEditorPlayer()
{
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    m_player->setSource(QUrl());
    m_player->setVideoOutput(nullptr);
    delete m_player;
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

void MultimediaEditorPlayer::setSource(const QString& path, int item)
{
    // Stopping an item that has played turns its status back to loaded: that belongs to the old item, not
    // to the one that comes next.
    m_item = 0;
    m_player->stop();
    m_item = path.isEmpty() ? 0 : item;
    m_loaded = false;
    m_failed = false;
    m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
}

void MultimediaEditorPlayer::onStatus()
{
    if (m_item == 0)
        return;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
        if (!m_loaded && !m_failed) {
            m_loaded = true;
            // Paused at the start, so the first frame reaches the sink.
            m_player->pause();
            const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
            Q_EMIT itemLoaded(m_item, double(m_player->duration()) / 1000.0, m_player->hasVideo(), size);
        }
        break;
    case QMediaPlayer::InvalidMedia:
        onError();
        break;
    case QMediaPlayer::EndOfMedia:
        Q_EMIT itemEnded(m_item);
        break;
    default:
        break;
    }
}

void MultimediaEditorPlayer::onError()
{
    if (m_item == 0 || m_failed)
        return;
    m_failed = true;
    QString reason = m_player->errorString();
    if (reason.isEmpty())
        reason = QStringLiteral("The file could not be played.");
    Q_EMIT itemFailed(m_item, reason);
}

void MultimediaEditorPlayer::play(double rate)
{
    if (m_item == 0)
        return;
    if (m_player->playbackRate() != rate)
        m_player->setPlaybackRate(rate);
    m_player->play();
}

void MultimediaEditorPlayer::pause()
{
    if (m_item != 0 && m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

bool MultimediaEditorPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double MultimediaEditorPlayer::position() const
{
    return double(m_player->position()) / 1000.0;
}

void MultimediaEditorPlayer::seek(double seconds)
{
    if (m_item == 0)
        return;
    m_player->setPosition(qint64(std::llround(seconds * 1000.0)));
}

void MultimediaEditorPlayer::setMuted(bool muted)
{
    m_audio->setMuted(muted);
}

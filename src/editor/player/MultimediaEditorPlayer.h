#pragma once

#include "editor/EditorPlayer.h"

#include <QElapsedTimer>

#include <array>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QTimer;
class QVideoSink;
class VideoEditorModel;

// The editor's player on Qt Multimedia (GStreamer on Linux). Two lanes, each a QMediaPlayer with its audio output and
// its own video sink: one shows the item; the other, made at the first preload(), opens the file preload() names,
// paused on its first frame, and takes over when setSource asks for that file (the joins of a sequence then show the
// next clip's first frame at once instead of after a new pipeline has started). The frames of the lane that shows the
// item are passed on to the one public sink, which the editor panel paints. Seeks are exact on this backend. A file
// whose pictures come in a format VideoFrameImage cannot turn into pictures fails as one this backend cannot play.
//
// Every file a lane opens gets a QMediaPlayer and a sink of its own: the backend delivers its pipeline's messages
// (statuses, errors) and frames late, through the event loop, and a player given a new file would report those of
// the old one as the new file's. The players a lane no longer uses are silenced and deleted.
//
// Qt Multimedia starts GStreamer with its first object, which blocks the thread that makes it for seconds at the
// first load of a session. So the player makes its Qt Multimedia objects (the sink too) only once the backend is
// ready (playerbackend, made ready off the main thread); a file set meanwhile is opened then, and its item is
// announced as usual, later. videoSink() is null until then; videoSinkChanged() tells when it is made.
//
// Made by factory(), which the application installs with VideoEditorModel::setDefaultPlayerFactory.
class MultimediaEditorPlayer : public EditorPlayer {
    Q_OBJECT
public:
    explicit MultimediaEditorPlayer(QObject* parent = nullptr);
    // Clears the sources before the players go, so no late frame reaches a sink that is being destroyed.
    ~MultimediaEditorPlayer() override;

    static EditorPlayerFactory factory();
    // The sink of an editor's player when it uses this backend; null before its first load, before the backend
    // is ready or with another backend. Connect to it with a context object.
    static QVideoSink* videoSink(const VideoEditorModel& editor);

    QVideoSink* videoSink() const { return m_sink; }
    // Tests: the sink of the lane that does not show the item (the file opened ahead, or the one waiting at
    // its start); null when it holds no file.
    QVideoSink* spareSinkForTesting() const { return m_lanes[1 - m_active].sink; }

    void setSource(const QString& path, int item) override;
    void preload(const QString& path) override;
    void play(double rate) override;
    void pause() override;
    bool isPlaying() const override;
    double position() const override;
    void seek(double seconds) override;
    void setMuted(bool muted) override;
    void setPictureEnd(double seconds) override;

Q_SIGNALS:
    // The sink has been made (once, when the backend became ready).
    void videoSinkChanged();

private:
    struct Lane {
        QMediaPlayer* player = nullptr; // null while it holds no file
        QAudioOutput* audio = nullptr;
        QVideoSink* sink = nullptr;
        int serial = 0; // counts its players: a signal of an earlier one is dropped
        QString path;   // the file it holds; empty when none
        int item = 0;   // the item it shows; 0 while it is the spare or shows nothing
        bool loaded = false;
        bool failed = false;
        bool framed = false;     // its first frame has come since it was opened
        bool sought = false;     // a position was set since it was opened
        qint64 origin = -1;      // microseconds its frames' times run ahead of its playing time; -1: not known
        qint64 pendingSeek = -1; // milliseconds to seek to once it has
        qint64 seekAtEnd = -1;   // milliseconds to seek to once the end it has reached is reported
        qint64 wanted = -1;      // the last seek's target until a frame of that time has come
        int seekTries = 0;
        QElapsedTimer sinceSeek; // since the last seek asked for
    };

    Lane& active() { return m_lanes[m_active]; }
    const Lane& active() const { return m_lanes[m_active]; }
    Lane& spare() { return m_lanes[1 - m_active]; }
    void onBackendReady();
    void openWaitingFiles();
    void makeLane(int index);
    void open(int index, const QString& path);
    void retire(Lane& lane);
    void onStatus(int lane);
    void onError(int lane);
    void fail(int lane, const QString& reason);
    void onFrame(int lane, const QVideoFrame& frame);
    void announceLoaded(int item);
    void checkSeek();
    void setPosition(Lane& lane, qint64 ms);
    // Whether the file stands at its end; whether it may have reached its end without Qt having reported it yet.
    static bool atEnd(const Lane& lane);
    static bool endMayBeOnItsWay(const Lane& lane);

    std::array<Lane, 2> m_lanes;
    int m_active = 0;
    QVideoSink* m_sink = nullptr; // made when the backend is ready
    QTimer* m_seekCheck;          // a seek of the shown player that has not shown its frame yet
    bool m_showHeldFrame = false; // a new item's frames are held until it is announced
    bool m_holdForSeek = false;   // and until the frame of a seek asked for by then has come
    bool m_muted = false;
    bool m_playing = false; // play() was asked for the shown item, and no pause() since
    qint64 m_pictureEndUs = -1;
};

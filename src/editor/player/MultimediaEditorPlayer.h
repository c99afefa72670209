#pragma once

#include "editor/EditorPlayer.h"

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;
class VideoEditorModel;

// The editor's player on Qt Multimedia (GStreamer on Linux): one QMediaPlayer with its audio output and
// its own video sink for the player's whole life. Seeks are exact on this backend; frames arrive on the
// sink, which the editor panel paints.
//
// Made by factory(), which the application installs with VideoEditorModel::setDefaultPlayerFactory.
class MultimediaEditorPlayer : public EditorPlayer {
    Q_OBJECT
public:
    explicit MultimediaEditorPlayer(QObject* parent = nullptr);
    // Clears the source before the player goes, so no late frame reaches a sink that is being destroyed.
    ~MultimediaEditorPlayer() override;

    static EditorPlayerFactory factory();
    // The sink of an editor's player when it uses this backend; null before its first load or with
    // another backend. Connect to it with a context object.
    static QVideoSink* videoSink(const VideoEditorModel& editor);

    QVideoSink* videoSink() const { return m_sink; }

    void setSource(const QString& path, int item) override;
    void play(double rate) override;
    void pause() override;
    bool isPlaying() const override;
    double position() const override;
    void seek(double seconds) override;
    void setMuted(bool muted) override;

private:
    void onStatus();
    void onError();

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QVideoSink* m_sink;
    int m_item = 0;
    bool m_loaded = false;
    bool m_failed = false;
};

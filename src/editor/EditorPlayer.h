#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// What the editor needs of a media player. The editor owns one for its whole life and swaps the item it
// shows. Items are numbered by the editor: every signal names the item it is about, so a late signal of
// an item that has since been replaced is recognised and dropped.
//
// The application installs the Qt Multimedia backend (vantle_editor_player); tests use a fake. Every call
// happens on the main thread; signals are emitted there.
class EditorPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the file at path as the given item, paused at its start; an empty path removes the item.
    // Exactly one of itemLoaded or itemFailed follows for a non-empty path (unless it is replaced first).
    // Nothing of an item that has been replaced counts for the new one, and a file whose item failed is
    // opened afresh, not from what is left of that item (the editor tries a failed file once more).
    virtual void setSource(const QString& path, int item) = 0;
    // Opens path ahead, out of sight, so that a later setSource of the same path shows its first frame at
    // once (the next clip of a sequence). Only a hint, which a backend may ignore: it emits nothing and
    // leaves the shown item alone. A later call replaces it; an empty path drops it.
    virtual void preload(const QString& path) { Q_UNUSED(path); }
    // Starts playing at rate (1 is normal speed) / pauses. Harmless without an item.
    virtual void play(double rate) = 0;
    virtual void pause() = 0;
    // Whether the player is running.
    virtual bool isPlaying() const = 0;
    // The playhead in seconds.
    virtual double position() const = 0;
    // Seeks exactly to seconds (no tolerance), without waiting for the seek to finish.
    virtual void seek(double seconds) = 0;
    virtual void setMuted(bool muted) = 0;
    // While playing, frames of the item from seconds on are not shown (where a loop goes back to its start, which
    // the editor asks for once it sees the playhead there); negative: every frame is. A hint a backend may ignore.
    virtual void setPictureEnd(double seconds) { Q_UNUSED(seconds); }

Q_SIGNALS:
    // The item is ready: its length in seconds, whether it has a video stream, and the picture size the
    // player reports (empty when it cannot tell).
    void itemLoaded(int item, double duration, bool hasVideo, QSize pictureSize);
    // The item cannot be played: before loading ended, or later while playing.
    void itemFailed(int item, const QString& reason);
    // The item played to its end.
    void itemEnded(int item);
};

// Makes the player of one editor; called once per editor, when its first file loads.
using EditorPlayerFactory = std::function<std::unique_ptr<EditorPlayer>()>;

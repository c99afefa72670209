#pragma once

#include "editor/EditorPlayer.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Small media files made with the real ffmpeg for the editor's tests, made once per build tree in the
// fixture cache (tests/support MediaFixtures), safe with parallel test processes. Treat them as read-only. Pictures of
// the "luma" clips are flat grey with the frame number in their brightness (Y = 20 + step × n), so a test can tell
// which frame a player shows.
namespace editortest {

QString folder();
// Runs ffmpeg with arguments followed by the output path folder()/name, once per name; returns the path.
QString make(const QString& name, const QStringList& arguments);

QString lumaClip25(); // 160 × 90, 25 fps, 50 frames (2 s), Y = 20 + 4n, one key frame, with sound
// The same picture at another size and count of frames, with sound as long as the picture (a sequence's
// clips tell themselves apart by their size).
QString lumaClip(QSize size, int frames);
QString lumaClip2997(); // 160 × 90, 30000/1001 fps, 40 frames, Y = 20 + 5n, one key frame, no sound
QString rotatedClip();  // stored 160 × 90 with a quarter-turn display rotation, 1 s
QString fullHdClip();   // 1920 × 1080, 0.4 s, with sound
QString slowClip();     // 1920 × 1080, 4 s, whose preview takes a few seconds to make
QString audioOnly();    // AAC only, 2 s
QString junkFile();     // text named .mp4
// 160 × 90, 10 fps, 130 frames (13 s), no sound, whose pictures tell their frame number n: the top half
// is flat grey Y = 20 + 16 × (n ÷ 10), the bottom half Y = 20 + 16 × (n mod 10). Three B-frames between
// reference frames (none of them referenced), so a decoder that skips unreferenced frames lands up to
// 0.4 s late; a key frame every keyFrameInterval frames.
QString timedClip(int keyFrameInterval);
inline constexpr double kTimedClipRate = 10;
inline constexpr double kTimedClipSeconds = 13;
// A clip whose pictures tell which clip and which frame they show (read them with CodedFrames.h): the top two
// thirds are a flat colour (an ffmpeg colour name such as "red"), the bottom third holds ten boxes, the box i
// from the left white when bit i of the frame number n is set, else black. With sound as long as the picture
// when sound is set.
QString codedClip(const QString& colour, QSize size, const QString& rate, int frames, bool sound);
// The same pictures as VP9 in WebM with Opus sound as long as the picture. The sound's encoder delay puts the first
// picture 7 ms in and makes the container 8 ms longer than frames ÷ rate: a millisecond past the last picture's end.
QString codedWebmClip(const QString& colour, QSize size, int rate, int frames);
// A 160 × 90 clip of videoSeconds; with audioSeconds > 0 a tone of that length, else no audio stream.
QString clip(double videoSeconds, double audioSeconds);

// Frame n's brightness in the luma clips.
int lumaOf(int frame, int step);
// The frame a brightness belongs to (nearest).
int frameOfLuma(double luma, int step);

ConversionMediaInfo probe(const QString& path);
// A media file's first stream of that kind ("v" or "a") length in seconds, via ffprobe; -1 when absent.
double streamDuration(const QString& path, const QString& kind);
// ffmpeg's volumedetect maximum (dB) of a stretch of the file's sound.
double maxVolume(const QString& path, double from, double length);

// Every running process whose command line contains text.
QList<qint64> processesMentioning(const QString& text);

// A player that does what the test tells it: it records the calls and emits what the test asks for.
class FakePlayer : public EditorPlayer {
    Q_OBJECT
public:
    void setSource(const QString& path, int item) override
    {
        source = path;
        item_ = item;
        sources << path;
        playing = false;
        positionSeconds = 0;
        landing.reset();
    }
    void play(double rate) override
    {
        if (item_ == 0)
            return;
        playing = true;
        lastRate = rate;
    }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    double position() const override
    {
        ++positionReads;
        return positionSeconds;
    }
    void seek(double seconds) override
    {
        seeks << seconds;
        if (lagsSeeks)
            landing = seconds;
        else
            positionSeconds = seconds;
    }
    // With lagsSeeks the position stays where it was after a seek until landSeek(), as a real player's does
    // until the seek has been carried out.
    void landSeek()
    {
        if (landing)
            positionSeconds = *std::exchange(landing, std::nullopt);
    }
    void setMuted(bool value) override { muted = value; }
    void preload(const QString& path) override { preloads << path; }

    void finishLoading(double duration, bool hasVideo = true, QSize size = {})
    {
        Q_EMIT itemLoaded(item_, duration, hasVideo, size);
    }
    // A file the player cannot play: its item fails, and so does the editor's one more try of the file.
    void fail(const QString& reason = QStringLiteral("broken"))
    {
        const int failed = item_;
        Q_EMIT itemFailed(failed, reason);
        if (item_ != failed && item_ != 0)
            Q_EMIT itemFailed(item_, reason);
    }
    // One failure of the shown item only (the backend's own, on a file it can play).
    void failOnce(const QString& reason = QStringLiteral("broken")) { Q_EMIT itemFailed(item_, reason); }
    void reachEnd() { Q_EMIT itemEnded(item_); }

    QString source;
    int item_ = 0;
    QStringList sources;
    QStringList preloads; // every preload() asked for, in order
    QList<double> seeks;
    bool playing = false;
    double positionSeconds = 0;
    double lastRate = 0;
    bool muted = false;
    bool lagsSeeks = false;
    std::optional<double> landing; // the seek on its way
    mutable int positionReads = 0;
};

} // namespace editortest

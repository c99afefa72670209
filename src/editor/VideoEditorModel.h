#pragma once

#include "editor/EditorMediaService.h"
#include "editor/EditorPlayer.h"
#include "editor/SequenceLayout.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class AnalysisControl;
struct ConversionMediaInfo;

// The preview engine of one video-tool page: one player for the page's whole life, the file or merge
// sequence it shows, the playhead, looping, frame steps, the timeline strip and the compatible preview that
// ffmpeg makes of a file the player cannot use. A merge sequence is played clip after clip in the one
// player: the editor maps the sequence's time to a clip and a time inside it, and has the player open the
// clip that comes next ahead of its join.
//
// Lives on the main thread. Its operations never throw and never block: ffprobe and ffmpeg run on the
// platform worker pool, and every asynchronous result carries the load generation (and, for a preview,
// the preview generation) it started with; a result whose generation has been replaced changes nothing.
// Every failure ends in the one message line, previewError().
//
// Construction is cheap (ten editors exist from start-up): the player is made from the installed backend
// factory when the first file or sequence loads. Without a factory every file counts as one the player
// cannot use. Releasing the editor stops its ffprobe and ffmpeg runs (one still waiting for a worker never
// starts its tool) and removes its preview folder. A load, a sequence build or clear() stops the runs of
// what it replaces.
//
// Published state (read it; each has a change signal that is emitted only when the value changes):
//   sourcePath        the file last given to load(), never its preview; empty when none. A sequence
//                     build leaves it unchanged.
//   duration          seconds of the loaded file or of the whole sequence; 0 when nothing is loaded.
//   pictureSize       displayed picture size after rotation (16 × 9 until the first load, 1280 × 720 for
//                     a sequence).
//   time              the playhead in seconds, within 0…duration.
//   isPlaying         the player runs.
//   isLoading         a file load or a sequence build is in progress.
//   isPreparingPreview  a compatible preview is being made.
//   previewError      the message to show over the player; empty when there is none.
//   thumbnails        the timeline strip: up to 12 PNG images of at most 180 × 110, each within 0.2 s of
//                     i × duration ÷ 12, appended in that order as they arrive (a position that gives no
//                     picture is left out).
//   isSequence        the player shows the merge sequence.
//   sequenceStarts    start second of each clip in the sequence, in clip order.
//   canPlay           a playable item is in the player.
//   isSourceUnreadable  ffprobe found no readable media in the loaded file: previewError says so, the
//                     player is left empty and no compatible preview is offered.
//   canPreparePreview a compatible preview may be offered: a file is loaded (not a sequence), it cannot
//                     be played, it is readable media and it is not known to lack a video stream; not
//                     after a sequence failed to build (its message asks for the clip to be selected: a
//                     preview of the file loaded before would not help).
class VideoEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString sourcePath READ sourcePath NOTIFY sourcePathChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureSizeChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPreparingPreview READ isPreparingPreview NOTIFY isPreparingPreviewChanged)
    Q_PROPERTY(QString previewError READ previewError NOTIFY previewErrorChanged)
    Q_PROPERTY(QList<QByteArray> thumbnails READ thumbnails NOTIFY thumbnailsChanged)
    Q_PROPERTY(bool isSequence READ isSequence NOTIFY isSequenceChanged)
    Q_PROPERTY(QList<double> sequenceStarts READ sequenceStarts NOTIFY sequenceStartsChanged)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY canPlayChanged)
    Q_PROPERTY(bool isSourceUnreadable READ isSourceUnreadable NOTIFY isSourceUnreadableChanged)
    Q_PROPERTY(bool canPreparePreview READ canPreparePreview NOTIFY canPreparePreviewChanged)
public:
    // A closed range of seconds, lower ≤ upper.
    struct LoopRange {
        double lower = 0;
        double upper = 0;
        bool operator==(const LoopRange&) const = default;
    };
    // Finds an external tool ("ffmpeg", "ffprobe"); absent when it is missing.
    using ToolLocator = std::function<std::optional<QString>(const QString& name)>;

    explicit VideoEditorModel(QObject* parent = nullptr);
    ~VideoEditorModel() override;

    // The backend every new editor uses (the application installs the Qt Multimedia one at start-up).
    static void setDefaultPlayerFactory(EditorPlayerFactory factory);
    // This editor's backend; takes effect only before the player exists (tests).
    void setPlayerFactory(EditorPlayerFactory factory);
    // Replaces the tool lookup (tests); the default is the application's tool lookup.
    void setToolLocator(ToolLocator locator);

    // The player, made when the first file or sequence loads; null before. playerChanged() announces it.
    // Views reach the backend's video output through it (vantle_editor_player); they never drive it
    // directly: use the operations below.
    EditorPlayer* player() const { return m_player.get(); }

    QString sourcePath() const { return m_sourcePath; }
    double duration() const { return m_duration; }
    QSize pictureSize() const { return m_pictureSize; }
    double time() const { return m_time; }
    bool isPlaying() const { return m_isPlaying; }
    bool isLoading() const { return m_isLoading; }
    bool isPreparingPreview() const { return m_isPreparingPreview; }
    QString previewError() const { return m_previewError; }
    QList<QByteArray> thumbnails() const { return m_thumbnails; }
    bool isSequence() const { return m_isSequence; }
    QList<double> sequenceStarts() const { return m_sequenceStarts; }
    // The clips of the sequence last asked for (loadSequence), in their order; empty for a single file.
    QStringList sequenceClips() const { return m_sequenceClips; }
    bool canPlay() const { return m_canPlay; }
    bool isSourceUnreadable() const { return m_isSourceUnreadable; }
    bool canPreparePreview() const;

    // Written by callers. The rate is used whenever playback starts, and at once while playing (the
    // sound's pitch follows the rate: the backend has no pitch-keeping control).
    void setPlaybackRate(double rate);
    // While set and playing, playback jumps back to lower when it reaches upper − 0.02 s or the end.
    // Every load and sequence build clears it.
    std::optional<LoopRange> loopRange() const { return m_loopRange; }
    void setLoopRange(std::optional<LoopRange> range);
    void setMuted(bool muted);

    // Frames per second of what is shown (from ffprobe: of the clip at the playhead in a sequence; 30 when
    // unknown).
    double frameRate() const { return m_frameRate; }
    // The private folder "VantlePreviews-<UUID>" of this editor's previews; empty until the first preview
    // needs it.
    QString previewDirectory() const { return m_previewDirectory; }
    // Source file → compatible preview file, for every preview made in this editor.
    QHash<QString, QString> previewFiles() const { return m_previewFiles; }

    // Playback. seek clamps to 0…duration (NaN gives 0), publishes time and seeks exactly; with resume it
    // then plays. togglePlayback pauses when playing, else rewinds to the loop start (playhead outside the
    // loop or within 0.05 s of its end) or to 0 (within 0.05 s of the end) and plays; it does nothing
    // while canPlay is false. step pauses and moves by whole frames (negative: back); in a sequence by the
    // frames of the clip at the playhead, across the joins.
    // pause also keeps a sequence that is being built paused once it is ready.
    void seek(double seconds, bool resume);
    void pause();
    void togglePlayback();
    void step(int frames);

    // Unloads everything: stops a preview, makes running loads stale, empties the player and resets the
    // published state (isLoading included).
    void clear();
    // Stops a running compatible preview; shows "Preview cancelled. Create a compatible preview to try
    // again." when one was running.
    void cancelPreview();

    // Loads one local file (or the compatible preview made for it earlier). Returns at once; isLoading
    // is true until the file is ready or has fallen back to the ffprobe facts with a message. A file
    // ffprobe cannot read as media ends the load as soon as ffprobe says so, whatever the player makes of
    // it, with ffprobe's message ("This file does not contain readable media."). Does nothing when that
    // file is already loaded and playable as a single file, unless force is set.
    void load(const QString& path, bool force = false);
    // Makes an ffmpeg preview of sourcePath within 960 × 540 that the player can use and reloads the
    // source through it. Only when the user asks; does nothing without a source or while one runs.
    void prepareCompatiblePreview();
    // Shows the clips (or their compatible previews) end to end in order as one sequence, each fitted into a
    // 1280 × 720 frame over black by the view, and starts playing it, unless pause() is called while it is
    // being built (a rebuild after the clips changed: loadSequence, then pause). The clips are probed all at
    // once while the first one opens in the player; isLoading ends when that one shows its first frame and
    // sequenceStarts and duration (the clips' video lengths) are known. An empty list does nothing. A clip
    // ffprobe finds no video or no length in fails the build, and one the player cannot play fails it
    // when it is reached; previewError then names that clip.
    void loadSequence(const QStringList& clips);
    // The first frame of a clip (or of its compatible preview) as PNG bytes of at most 240 × 140, given to
    // done on the main thread while context lives; empty bytes when there is none. Changes no state.
    // Releasing the editor stops the run: done is then never called.
    void thumbnail(const QString& path, QObject* context, std::function<void(const QByteArray& png)> done) const;

Q_SIGNALS:
    void playerChanged();
    void sourcePathChanged();
    void durationChanged();
    void pictureSizeChanged();
    void timeChanged();
    void isPlayingChanged();
    void isLoadingChanged();
    void isPreparingPreviewChanged();
    void previewErrorChanged();
    void thumbnailsChanged();
    void isSequenceChanged();
    void sequenceStartsChanged();
    void canPlayChanged();
    void isSourceUnreadableChanged();
    void canPreparePreviewChanged();

private:
    struct PendingLoad;
    struct PreviewFolder;
    struct StripJob;

    EditorPlayer* ensurePlayer();
    void removeItem();
    int showItem(const QString& path);
    bool reopenFailedItem(int item);
    void startPlayback();
    bool isRunning() const;
    void seekPlayer(double seconds);
    void updatePictureEnd();
    double itemPosition();
    double playerPosition();
    void placePlayhead(double seconds, bool play);
    void onItemLoaded(int item, double duration, bool hasVideo, QSize size);
    void onItemFailed(int item, const QString& reason);
    void onItemEnded(int item);
    void onTick();
    void onProbed(quint64 generation, std::optional<ConversionMediaInfo> facts, const QString& unreadable);
    void finishLoadIfReady();
    void fallBack(const PendingLoad& load);
    void applyFallback(const std::optional<ConversionMediaInfo>& facts);
    // Starts the timeline strip: a picture of each grab, published in their order. Grabs of one file that
    // lie at most sharedPassSpan seconds apart may come from one decoding pass.
    void startThumbnails(const QList<EditorMediaService::FrameGrab>& grabs, quint64 generation,
                         double sharedPassSpan = 0);
    static void runStripWorker(const std::shared_ptr<StripJob>& strip, bool first);
    static void startOtherStripWorkers(const std::shared_ptr<StripJob>& strip);
    void stopThumbnails();
    void stopProbe();
    QString ensurePreviewDirectory(QString* error);
    std::optional<QString> locate(const QString& name) const;

    // The merge sequence.
    void onClipProbed(quint64 generation, int index, const std::optional<ConversionMediaInfo>& facts);
    void finishSequenceIfReady();
    void failSequence(const QString& reason);
    void stopSequenceProbes();
    void dropSequenceLayout();
    void moveToPart(int part, double clipTime, bool play);
    bool openedItem(int item);
    void reachPartEnd();
    void preloadAhead();
    void stepInSequence(int frames);

    void setSourcePath(const QString& value);
    void setDuration(double value);
    void setPictureSize(QSize value);
    void setTime(double value);
    void setPlaying(bool value);
    void setLoading(bool value);
    void setPreparingPreview(bool value);
    void setPreviewError(const QString& value);
    void setThumbnails(const QList<QByteArray>& value);
    void setSequence(bool value);
    void setSequenceStarts(const QList<double>& value);
    void setCanPlay(bool value);
    void setSourceLacksVideo(bool value);
    void setSourceUnreadable(bool value);
    void updateCanPreparePreview();

    EditorPlayerFactory m_playerFactory;
    ToolLocator m_locator;
    std::unique_ptr<EditorPlayer> m_player;
    QTimer* m_tick;
    QTimer* m_loadTimeout;

    QString m_sourcePath;
    double m_duration = 0;
    QSize m_pictureSize{16, 9};
    double m_time = 0;
    bool m_isPlaying = false;
    bool m_isLoading = false;
    bool m_isPreparingPreview = false;
    QString m_previewError;
    QList<QByteArray> m_thumbnails;
    bool m_isSequence = false;
    QList<double> m_sequenceStarts;
    QStringList m_sequenceClips;
    bool m_canPlay = false;
    bool m_sourceLacksVideo = false;
    bool m_isSourceUnreadable = false;
    bool m_canPreparePreview = false;
    bool m_sequenceFailed = false; // the last sequence failed, and nothing was loaded since

    double m_playbackRate = 1.0;
    std::optional<LoopRange> m_loopRange;
    bool m_isMuted = false;
    double m_frameRate = 30.0;
    bool m_playWhenBuilt = false; // the sequence being built starts playing when it is ready

    int m_lastItem = 0;
    int m_currentItem = 0; // 0: no item
    QString m_itemPath;    // the file of that item
    quint64 m_generation = 0;
    quint64 m_previewGeneration = 0;
    std::unique_ptr<PendingLoad> m_pending;
    std::shared_ptr<AnalysisControl> m_probeControl; // the ffprobe run of the current load
    std::shared_ptr<AnalysisControl> m_thumbnailControl;
    std::shared_ptr<AnalysisControl> m_previewControl;
    std::shared_ptr<PreviewFolder> m_folder;
    QString m_previewDirectory;
    SequenceLayout m_layout; // the sequence shown; empty for a file and while one is built
    int m_part = -1;         // the clip of the sequence that is in the player
    // The item in the player is still opening after it was shown: a clip of the sequence, or the file or clip
    // opened again after the backend failed on it.
    bool m_itemOpening = false;
    double m_openTarget = 0;     // the time inside it to show once it is open
    bool m_resumeOnOpen = false; // play once it is open
    bool m_itemReopened = false; // the item in the player is already its file's second try
    // The last seek asked of the player until its position shows it carried out: the time inside the item,
    // the position the player reported when it was asked, and since when.
    struct SeekInFlight {
        double target = 0;
        double from = 0;
        QElapsedTimer since;
    };
    std::optional<SeekInFlight> m_seekInFlight;
    std::vector<std::shared_ptr<AnalysisControl>> m_clipProbes; // the clip probes of the sequence being built
    QHash<QString, QString> m_previewFiles;
    mutable std::vector<std::weak_ptr<AnalysisControl>> m_tileControls; // clip tiles being made
};

/*
 * Turns a pasted link into a list of caption tracks, then one chosen track into text, through two
 * background requests that share one slot of state. Each request starts by taking a fresh
 * generation and control, copies both, and blocks on a worker while the main thread stays free.
 * Its outcome returns to the main thread, where it is applied only if the generation still
 * matches. Extraction depends on an earlier successful analysis, which supplies the source link
 * and the tracks. Members are touched on the main thread alone; workers see copies and shared
 * pointers.
 */
#include "transcript/TranscriptWorkspace.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "platform/MainThread.h"
#include "transcript/TranscriptEngine.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The trimmed text as an http(s) link, or none. Spaces inside are not looked at here.
std::optional<QUrl> webLink(const QString& trimmed)
{
    // QUrl also accepts relative text, so "youtube.com/watch" is valid here but has an empty
    // scheme; the scheme test below is what turns it down.
    const QUrl url(trimmed);
    if (trimmed.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

bool containsWhitespace(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

} // namespace

TranscriptWorkspace::TranscriptWorkspace(QObject* parent) : TranscriptWorkspace(makeRealTranscriptEngine(), parent) {}

TranscriptWorkspace::TranscriptWorkspace(std::shared_ptr<TranscriptEngine> engine, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_generation(QUuid::createUuid())
{
    // Quitting stops a running yt-dlp, so no worker thread waits on it while the application ends.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TranscriptWorkspace::cancel);
}

// A request still running keeps its token; its result finds no workspace and is dropped.
TranscriptWorkspace::~TranscriptWorkspace() = default;

void TranscriptWorkspace::setLinkText(const QString& text)
{
    if (m_linkText == text)
        return;
    m_linkText = text;
    Q_EMIT linkTextChanged();
}

void TranscriptWorkspace::setSelectedTrackID(const QString& id)
{
    if (m_selectedTrackID == id)
        return;
    // The id is stored and announced before the transcript is emptied, so a slot on this signal
    // still reads the previous track's text.
    m_selectedTrackID = id;
    Q_EMIT selectedTrackIDChanged();
    setTranscript(QString());
}

void TranscriptWorkspace::setTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void TranscriptWorkspace::setTracks(const QList<SubtitleTrack>& tracks)
{
    if (m_tracks == tracks)
        return;
    m_tracks = tracks;
    Q_EMIT tracksChanged();
}

void TranscriptWorkspace::setTranscript(const QString& text)
{
    if (m_transcript == text)
        return;
    m_transcript = text;
    Q_EMIT transcriptChanged();
}

void TranscriptWorkspace::setWorking(bool working)
{
    if (m_isWorking == working)
        return;
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

void TranscriptWorkspace::setPhase(const QString& phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void TranscriptWorkspace::setError(const std::optional<QString>& error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

std::optional<SubtitleTrack> TranscriptWorkspace::selectedTrack() const
{
    if (m_selectedTrackID.isEmpty())
        return std::nullopt;
    // A stored id that matches no current track counts as no selection. The track is returned as a
    // copy, so it stays usable after the list is replaced.
    for (const SubtitleTrack& track : m_tracks) {
        if (track.id() == m_selectedTrackID)
            return track;
    }
    return std::nullopt;
}

bool TranscriptWorkspace::canExtract() const
{
    return m_sourceURL.has_value() && selectedTrack().has_value() && !m_isWorking;
}

std::optional<QUrl> TranscriptWorkspace::connectionCheckURL() const
{
    const std::optional<QUrl> url = webLink(m_linkText.trimmed());
    if (!url || !isYouTube(*url))
        return std::nullopt;
    return url;
}

void TranscriptWorkspace::setYouTubeHostTestForTesting(std::function<bool(const QUrl&)> isYouTube)
{
    m_isYouTube = std::move(isYouTube);
}

bool TranscriptWorkspace::isYouTube(const QUrl& url) const
{
    return m_isYouTube ? m_isYouTube(url) : YouTubeSessionContext::isYouTube(url);
}

void TranscriptWorkspace::cancel()
{
    // Replacing the generation disowns the running request at once, including an outcome already
    // queued for the main thread. Cancelling the control only asks the engine to stop, which may
    // take effect later.
    m_generation = QUuid::createUuid();
    if (m_control) {
        m_control->cancel();
        m_control.reset();
    }
    setWorking(false);
    setPhase(QString());
}

void TranscriptWorkspace::resetForNewLink()
{
    // Cancelling comes first so that a late outcome of the old link cannot refill the fields
    // cleared below.
    cancel();
    setTitle(QString());
    setTracks({});
    setSelectedTrackID(QString());
    // Needed besides the line above, which returns early when the id is already empty and then
    // leaves the transcript alone.
    setTranscript(QString());
    m_sourceURL.reset();
    setError(std::nullopt);
}

// Opens a new run. It does not cancel an earlier control, so callers first make sure nothing is
// running: analyze() by resetting, extract() by returning while working. Callers copy the
// generation and control afterwards, not before.
void TranscriptWorkspace::start(const QString& phase)
{
    m_generation = QUuid::createUuid();
    m_control = std::make_shared<AnalysisControl>();
    setWorking(true);
    setPhase(phase);
}

namespace {

// Runs one blocking engine call on the worker pool and hands its outcome (a value, an error text, or
// cancelled) to apply on the main thread, while the workspace lives.
// What a background request hands back: its result, or an error text, or neither (cancelled).
template <typename Result> struct Outcome {
    std::optional<Result> value;
    std::optional<QString> error;
};

// The call runs on a worker thread and must own whatever it uses; apply runs on the main thread
// and may touch the receiver. Exceptions are turned into an outcome here, so none leaves the
// worker task.
template <typename Result, typename Call, typename Apply> void runRequest(QObject* receiver, Call call, Apply apply)
{
    const QPointer<QObject> guard(receiver);
    platform::WorkerPool::run([guard, call = std::move(call), apply = std::move(apply)]() mutable {
        Outcome<Result> outcome;
        try {
            // The specific handlers stand before std::exception so that each type gets its own
            // treatment. The empty one leaves both value and error unset, which apply reads as a
            // cancelled run and shows nothing.
            outcome.value = call();
        } catch (const CancellationError&) {
        } catch (const DownloadError& error) {
            outcome.error = error.errorDescription();
        } catch (const std::exception& error) {
            outcome.error = QString::fromUtf8(error.what());
        } catch (...) {
            outcome.error = QStringLiteral("The request failed.");
        }
        platform::postToMainThread(
            guard, [apply = std::move(apply), outcome = std::move(outcome)]() mutable { apply(outcome); });
    });
}

} // namespace

void TranscriptWorkspace::analyze()
{
    // Resetting before the link is checked means that a rejected link also clears the previous
    // video's data. It must precede setError() below, since it wipes the error.
    resetForNewLink();
    const QString text = m_linkText.trimmed();
    const std::optional<QUrl> url = webLink(text);
    // One message for every reason: no link, white space inside it, another scheme, another site.
    if (!url || containsWhitespace(text) || !isYouTube(*url)) {
        setError(invalidLinkMessage());
        return;
    }

    start(QStringLiteral("Finding captions\u2026"));
    // Copies for the worker, which must not read members. The shared engine pointer also keeps the
    // engine alive if the workspace is destroyed during the call.
    const QUuid generation = m_generation;
    const std::shared_ptr<AnalysisControl> control = m_control;
    const std::shared_ptr<TranscriptEngine> engine = m_engine;
    const QUrl link = *url;
    QPointer<TranscriptWorkspace> self(this);
    runRequest<VideoInfo>(
        this, [engine, link, control] { return engine->inspect(link, control); },
        [self, generation, link](const Outcome<VideoInfo>& outcome) {
            // A mismatch means the run was cancelled or replaced, so the control, working flag and
            // phase may now belong to a newer run and must not be touched.
            if (!self || self->m_generation != generation)
                return;
            // The run is over, so its control is dropped and a later cancel() has nothing to
            // signal.
            self->m_control.reset();
            self->setWorking(false);
            self->setPhase(QString());
            if (outcome.error) {
                self->setError(outcome.error);
            } else if (const std::optional<VideoInfo>& info = outcome.value) {
                self->setTitle(info->title);
                self->setTracks(info->subtitleTracks);
                // The analysed link is kept apart from the link field, so editing the field later
                // does not change what extract() fetches. Tracks and source are set before the
                // selection, so a slot on selectedTrackIDChanged already finds canExtract() true.
                self->m_sourceURL = link;
                if (!info->subtitleTracks.isEmpty()) {
                    self->setSelectedTrackID(info->subtitleTracks.first().id());
                } else {
                    self->setSelectedTrackID(QString());
                    self->setError(noCaptionsMessage());
                }
            }
        });
}

void TranscriptWorkspace::extract()
{
    const std::optional<SubtitleTrack> track = selectedTrack();
    if (!m_sourceURL || !track || m_isWorking)
        return;
    // Clearing both first means a failed or cancelled extraction ends with an empty transcript
    // rather than the old text. Title, tracks and source stay, so it can be tried again without a
    // new analysis.
    setTranscript(QString());
    setError(std::nullopt);

    start(QStringLiteral("Extracting transcript\u2026"));
    const QUuid generation = m_generation;
    const std::shared_ptr<AnalysisControl> control = m_control;
    const std::shared_ptr<TranscriptEngine> engine = m_engine;
    const QUrl link = *m_sourceURL;
    const SubtitleTrack chosen = *track;
    QPointer<TranscriptWorkspace> self(this);
    runRequest<QString>(
        this, [engine, link, chosen, control] { return engine->transcript(link, chosen, control); },
        [self, generation](const Outcome<QString>& outcome) {
            if (!self || self->m_generation != generation)
                return;
            self->m_control.reset();
            self->setWorking(false);
            self->setPhase(QString());
            if (outcome.error)
                self->setError(outcome.error);
            else if (outcome.value)
                self->setTranscript(*outcome.value);
        });
}

/*
 * Turns the text of the link field into the published state of one analysis: running flag,
 * message, start time, error, sign-in need and video. analyze() checks the link, answers from the
 * request's cache when it can, and otherwise starts a background request whose status texts and
 * outcome come back through callbacks. A new text, a new analysis and stop() first cancel the
 * request, so a late result cannot overwrite newer state. Fields change before videoShown() is
 * emitted, so its listeners read finished state.
 */
#include "model/LinkAnalysisModel.h"

#include "model/LinkAnalysisPart.h"
#include "platform/SetIfChanged.h"

#include <utility>

namespace {

const QString refusedLinkMessage = QStringLiteral("Paste one valid http or https video link.");

// The accepted form of a trimmed link, or absent when it is refused.
std::optional<QUrl> acceptedLink(const QString& text)
{
    // The caller has trimmed the ends, so this catches whitespace inside the text, such as two
    // links pasted with a space between them.
    for (const QChar c : text) {
        if (c.isSpace())
            return std::nullopt;
    }
    // Strict mode rejects malformed input instead of repairing it, so the link that is analysed is
    // the one that was typed.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    // A text such as https:/watch has an accepted scheme and a path but names no host.
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

// The initialisers read m_engine and m_clock, not the moved-from parameters; this relies on both
// being declared before m_request and m_analysisStartedAt.
LinkAnalysisModel::LinkAnalysisModel(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_clock(std::move(clock)),
      m_request(new LinkAnalysisPart(m_engine, m_clock, this)), m_analysisStartedAt(m_clock->now())
{
}

template <typename T, typename U>
void LinkAnalysisModel::assign(T& field, void (LinkAnalysisModel::*changed)(), U&& value)
{
    if (platform::setIfChanged(field, std::forward<U>(value)))
        Q_EMIT(this->*changed)();
}

// The link is stored first, so a slot on videoChanged() already reads the matching analyzedURL().
// An equal video for another link changes the link without a signal.
void LinkAnalysisModel::setAnalyzedVideo(const std::optional<VideoInfo>& video, const std::optional<QUrl>& url)
{
    m_analyzedURL = url;
    assign(m_video, &LinkAnalysisModel::videoChanged, video);
}

int LinkAnalysisModel::analysisCacheCount() const
{
    return m_request->cacheCount();
}

void LinkAnalysisModel::stop()
{
    m_request->stop();
    // A cancelled request reports no outcome, so the flag has to be cleared here.
    assign(m_isAnalyzing, &LinkAnalysisModel::isAnalyzingChanged, false);
}

void LinkAnalysisModel::showVideo(const VideoInfo& info, const QUrl& url)
{
    setAnalyzedVideo(info, url);
    assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, std::nullopt);
    assign(m_analysisNeedsSession, &LinkAnalysisModel::analysisNeedsSessionChanged, false);
    Q_EMIT videoShown();
}

void LinkAnalysisModel::forgetAnalyses()
{
    // Emptied before the signals below, so a slot that analyses again cannot be answered from an
    // old entry.
    m_request->clearCache();
    setAnalyzedVideo(std::nullopt, std::nullopt);
    assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, std::nullopt);
    assign(m_analysisNeedsSession, &LinkAnalysisModel::analysisNeedsSessionChanged, false);
}

void LinkAnalysisModel::setLinkText(const QString& text)
{
    const QString previous = m_linkText;
    m_linkText = text;
    Q_EMIT linkTextChanged();
    // Compares the raw texts, so an added trailing space counts as a change, while assigning the
    // same text keeps the running analysis and the video.
    if (previous == text)
        return;
    cancelAnalysis();
    setAnalyzedVideo(std::nullopt, std::nullopt);
    assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, std::nullopt);
    assign(m_analysisNeedsSession, &LinkAnalysisModel::analysisNeedsSessionChanged, false);
}

void LinkAnalysisModel::cancelAnalysis()
{
    m_request->cancel();
    assign(m_isAnalyzing, &LinkAnalysisModel::isAnalyzingChanged, false);
}

void LinkAnalysisModel::analyze(bool refresh)
{
    // Cancels before any early return, so an older request cannot replace a refusal or a cached
    // video.
    cancelAnalysis();
    assign(m_analysisNeedsSession, &LinkAnalysisModel::analysisNeedsSessionChanged, false);
    const QString link = m_linkText.trimmed();

    const auto url = acceptedLink(link);
    if (!url) {
        assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, refusedLinkMessage);
        setAnalyzedVideo(std::nullopt, std::nullopt);
        return;
    }

    assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, std::nullopt);
    // The link holds no whitespace by now, so the line break separates the two parts
    // unambiguously; another sign-in configuration gives another key.
    const QString key = link + QLatin1Char('\n') + m_engine->sessionConfigurationID();
    const std::optional<VideoInfo> cached = m_request->cached(key);
    if (!refresh && cached) {
        setAnalyzedVideo(*cached, *url);
        Q_EMIT videoShown();
        return;
    }

    assign(m_isAnalyzing, &LinkAnalysisModel::isAnalyzingChanged, true);
    assign(m_analysisStartedAt, &LinkAnalysisModel::analysisStartedAtChanged, m_clock->now());
    assign(m_analysisMessage, &LinkAnalysisModel::analysisMessageChanged,
           QStringLiteral("Getting video details and quality options\u2026"));
    setAnalyzedVideo(std::nullopt, std::nullopt);
    // The request calls back on the main thread, only for this request and only while it (a child of this
    // model) exists.
    m_request->start(
        *url, key,
        [this](const QString& text) { assign(m_analysisMessage, &LinkAnalysisModel::analysisMessageChanged, text); },
        [this, url = *url](const LinkAnalysisOutcome& outcome) { handleOutcome(url, outcome); });
}

void LinkAnalysisModel::handleOutcome(const QUrl& url, const LinkAnalysisOutcome& outcome)
{
    assign(m_isAnalyzing, &LinkAnalysisModel::isAnalyzingChanged, false);
    if (outcome.cancelled)
        return;
    if (!outcome.info) {
        assign(m_analysisError, &LinkAnalysisModel::analysisErrorChanged, outcome.errorMessage);
        assign(m_analysisNeedsSession, &LinkAnalysisModel::analysisNeedsSessionChanged, outcome.needsSession);
        return;
    }
    // The error and the sign-in need were already cleared when analyze() started the request.
    setAnalyzedVideo(outcome.info, url);
    Q_EMIT videoShown();
}

// Link analysis in the model: the link check and the published analysis fields; the request, its cache
// and dropping stale results belong to LinkAnalysisPart.
#include "model/AppModel.h"

#include "model/LinkAnalysisPart.h"

namespace {

const QString refusedLinkMessage = QStringLiteral("Paste one valid http or https video link.");

// The accepted form of a trimmed link, or absent when it is refused.
std::optional<QUrl> acceptedLink(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

void AppModel::setLinkText(const QString& text)
{
    const QString previous = m_linkText;
    m_linkText = text;
    Q_EMIT linkTextChanged();
    if (previous == text)
        return;
    cancelAnalysis();
    setAnalyzedVideo(std::nullopt, std::nullopt);
    setAnalysisError(std::nullopt);
    setAnalysisNeedsSession(false);
}

void AppModel::cancelAnalysis()
{
    m_analysis->cancel();
    setIsAnalyzing(false);
}

void AppModel::analyze(bool refresh)
{
    cancelAnalysis();
    setAnalysisNeedsSession(false);
    const QString link = m_linkText.trimmed();

    const auto url = acceptedLink(link);
    if (!url) {
        setAnalysisError(refusedLinkMessage);
        setAnalyzedVideo(std::nullopt, std::nullopt);
        return;
    }

    setAnalysisError(std::nullopt);
    const QString key = link + QLatin1Char('\n') + m_engine->sessionConfigurationID();
    const std::optional<VideoInfo> cached = m_analysis->cached(key);
    if (!refresh && cached) {
        setAnalyzedVideo(*cached, *url);
        applyDownloadOptions();
        return;
    }

    setIsAnalyzing(true);
    setAnalysisStartedAt(m_clock->now());
    setAnalysisMessage(QStringLiteral("Getting video details and quality options\u2026"));
    setAnalyzedVideo(std::nullopt, std::nullopt);
    // The part calls back on the main thread, only for this request and only while it (a child of this
    // model) exists.
    m_analysis->start(
        *url, key, [this](const QString& text) { setAnalysisMessage(text); },
        [this, url = *url](const LinkAnalysisOutcome& outcome) { handleAnalysisOutcome(url, outcome); });
}

void AppModel::handleAnalysisOutcome(const QUrl& url, const LinkAnalysisOutcome& outcome)
{
    setIsAnalyzing(false);
    if (outcome.cancelled)
        return;
    if (!outcome.info) {
        setAnalysisError(outcome.errorMessage);
        setAnalysisNeedsSession(outcome.needsSession);
        return;
    }
    setAnalyzedVideo(outcome.info, url);
    applyDownloadOptions();
}

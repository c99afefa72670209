// Link analysis in the model: the link check, the short-lived cache, the background request with its
// status texts, and dropping results of requests that were cancelled or replaced.
#include "model/AppModel.h"

#include "engine/CancellationError.h"
#include "engine/DownloadError.h"
#include "model/BackgroundWork.h"

#include <QPointer>

namespace {

const QString refusedLinkMessage = QStringLiteral("Paste one valid http or https video link.");
constexpr qint64 cacheLifetimeMs = 180'000;
constexpr qsizetype cacheCapacity = 12;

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
    m_analysisGeneration = QUuid::createUuid();
    if (m_analysisControl)
        m_analysisControl->cancel();
    m_analysisControl.reset();
    setIsAnalyzing(false);
}

void AppModel::analyze(bool refresh)
{
    cancelAnalysis();
    setAnalysisNeedsSession(false);
    const QString link = m_linkText.trimmed();
    const QUuid generation = QUuid::createUuid();
    m_analysisGeneration = generation;

    const auto url = acceptedLink(link);
    if (!url) {
        setAnalysisError(refusedLinkMessage);
        setAnalyzedVideo(std::nullopt, std::nullopt);
        return;
    }

    setAnalysisError(std::nullopt);
    const QString key = link + QLatin1Char('\n') + m_engine->sessionConfigurationID();
    removeExpiredCacheEntries();

    if (!refresh) {
        for (const auto& [entryKey, entry] : std::as_const(m_analysisCache)) {
            if (entryKey == key) {
                const VideoInfo info = entry.info;
                setAnalyzedVideo(info, *url);
                applyDownloadOptions();
                return;
            }
        }
    }
    startAnalysisRequest(*url, key, generation);
}

void AppModel::startAnalysisRequest(const QUrl& url, const QString& cacheKey, const QUuid& generation)
{
    setIsAnalyzing(true);
    setAnalysisStartedAt(m_clock->now());
    setAnalysisMessage(QStringLiteral("Getting video details and quality options\u2026"));
    setAnalyzedVideo(std::nullopt, std::nullopt);
    auto control = std::make_shared<AnalysisControl>();
    m_analysisControl = control;

    // The task holds values only. Results come back through the application object and find the model
    // through a guarded pointer, so a result for a released model is dropped.
    QPointer<AppModel> model(this);
    std::shared_ptr<MediaEngine> engine = m_engine;
    modelwork::runInBackground([model, engine, control, url, cacheKey, generation] {
        const MediaEngine::StatusCallback status = [model, generation](const QString& text) {
            modelwork::postToMainThread([model, generation, text] {
                if (model && model->m_analysisGeneration == generation)
                    model->setAnalysisMessage(text);
            });
        };
        AnalysisOutcome outcome = analyseLink(*engine, url, control, status, QStringLiteral("The analysis failed."));
        modelwork::postToMainThread([model, url, cacheKey, generation, outcome = std::move(outcome)] {
            if (model)
                model->handleAnalysisOutcome(generation, url, cacheKey, outcome);
        });
    });
}

void AppModel::handleAnalysisOutcome(const QUuid& generation, const QUrl& url, const QString& cacheKey,
                                     const AnalysisOutcome& outcome)
{
    if (m_analysisGeneration != generation)
        return;
    m_analysisControl.reset();
    setIsAnalyzing(false);
    if (outcome.cancelled)
        return;
    if (!outcome.info) {
        setAnalysisError(outcome.errorMessage);
        setAnalysisNeedsSession(outcome.needsSession);
        return;
    }
    storeInCache(cacheKey, *outcome.info);
    setAnalyzedVideo(outcome.info, url);
    applyDownloadOptions();
}

void AppModel::removeExpiredCacheEntries()
{
    const QDateTime now = m_clock->now();
    m_analysisCache.removeIf(
        [&](const std::pair<QString, CacheEntry>& entry) { return entry.second.date.msecsTo(now) >= cacheLifetimeMs; });
}

void AppModel::storeInCache(const QString& key, const VideoInfo& info)
{
    if (m_analysisCache.size() >= cacheCapacity) {
        qsizetype oldest = 0;
        for (qsizetype i = 1; i < m_analysisCache.size(); ++i) {
            if (m_analysisCache.at(i).second.date < m_analysisCache.at(oldest).second.date)
                oldest = i;
        }
        m_analysisCache.removeAt(oldest);
    }
    const CacheEntry entry{m_clock->now(), info};
    for (auto& [entryKey, existing] : m_analysisCache) {
        if (entryKey == key) {
            existing = entry;
            return;
        }
    }
    m_analysisCache.append({key, entry});
}

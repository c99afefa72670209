/*
 * Runs link analyses on a worker and keeps their successful results for a short time. Each request
 * carries the generation that was current at its start; cancel() and finish() replace it, so
 * status texts and results still on their way no longer match and are dropped. The cache and the
 * generation are touched on the main thread, and the worker only passes values back to it.
 */
#include "model/LinkAnalysisPart.h"

#include "model/BackgroundWork.h"

#include <QPointer>

#include <utility>

namespace {

constexpr qint64 cacheLifetimeMs = 180'000;
constexpr qsizetype cacheCapacity = 12;

} // namespace

LinkAnalysisPart::LinkAnalysisPart(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_engine(std::move(engine)), m_clock(std::move(clock))
{
}

std::optional<VideoInfo> LinkAnalysisPart::cached(const QString& key)
{
    removeExpiredEntries();
    for (const auto& [entryKey, entry] : std::as_const(m_cache)) {
        if (entryKey == key)
            return entry.info;
    }
    return std::nullopt;
}

void LinkAnalysisPart::start(const QUrl& url, const QString& key, StatusHandler onStatus, OutcomeHandler onOutcome)
{
    cancel();
    const QUuid generation = m_generation;
    auto control = std::make_shared<AnalysisControl>();
    m_control = control;

    // The task holds values only. Results come back on the main thread and find this part through a
    // guarded pointer, so a result for a released model is dropped.
    QPointer<LinkAnalysisPart> part(this);
    std::shared_ptr<MediaEngine> engine = m_engine;
    modelwork::runInBackground([part, engine, control, url, key, generation, onStatus = std::move(onStatus),
                                onOutcome = std::move(onOutcome)] {
        // The engine calls this on the worker, so the generation is compared only after the hop to
        // the main thread, when the text is about to be delivered.
        const MediaEngine::StatusCallback status = [part, generation, onStatus](const QString& text) {
            modelwork::postToMainThread([part, generation, onStatus, text] {
                if (part && part->m_generation == generation && onStatus)
                    onStatus(text);
            });
        };
        LinkAnalysisOutcome outcome =
            analyseLink(*engine, url, control, status, QStringLiteral("The analysis failed."));
        modelwork::postToMainThread([part, key, generation, onOutcome, outcome = std::move(outcome)] {
            if (part)
                part->finish(generation, key, outcome, onOutcome);
        });
    });
}

void LinkAnalysisPart::cancel()
{
    // Renewed even when nothing runs; start() relies on this to get a fresh generation for its
    // request.
    m_generation = QUuid::createUuid();
    if (m_control)
        m_control->cancel();
    m_control.reset();
}

void LinkAnalysisPart::finish(const QUuid& generation, const QString& key, const LinkAnalysisOutcome& outcome,
                              const OutcomeHandler& onOutcome)
{
    if (m_generation != generation)
        return;
    m_control.reset();
    // A later request gets a generation of its own; this one is over.
    m_generation = QUuid::createUuid();
    // The request's state is already reset and the result stored before the callback, which may
    // therefore start another analysis.
    if (!outcome.cancelled && outcome.info)
        store(key, *outcome.info);
    if (onOutcome)
        onOutcome(outcome);
}

void LinkAnalysisPart::removeExpiredEntries()
{
    const QDateTime now = m_clock->now();
    // An entry stored at 12:00:00 is still served at 12:02:59 and dropped at 12:03:00.
    m_cache.removeIf(
        [&](const std::pair<QString, CacheEntry>& entry) { return entry.second.date.msecsTo(now) >= cacheLifetimeMs; });
}

void LinkAnalysisPart::store(const QString& key, const VideoInfo& info)
{
    if (m_cache.size() >= cacheCapacity) {
        // Searches by date because replacing an entry below renews its date but keeps its
        // position, so the first entry need not be the oldest.
        qsizetype oldest = 0;
        for (qsizetype i = 1; i < m_cache.size(); ++i) {
            if (m_cache.at(i).second.date < m_cache.at(oldest).second.date)
                oldest = i;
        }
        m_cache.removeAt(oldest);
    }
    const CacheEntry entry{m_clock->now(), info};
    for (auto& [entryKey, existing] : m_cache) {
        if (entryKey == key) {
            existing = entry;
            return;
        }
    }
    m_cache.append({key, entry});
}

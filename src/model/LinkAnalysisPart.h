#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/Clock.h"
#include "model/LinkAnalysisOutcome.h"
#include "model/MediaEngine.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The link-analysis part of the application model: the background request with its status texts, the
// short-lived cache of analysed links, and dropping results of requests that were cancelled or replaced.
// It owns that state alone; the façade (AppModel) publishes what the views show and hears back through
// the callbacks given to start(), on the main thread, only for the request still current.
class LinkAnalysisPart : public QObject {
public:
    using StatusHandler = std::function<void(const QString& text)>;
    using OutcomeHandler = std::function<void(const LinkAnalysisOutcome& outcome)>;

    LinkAnalysisPart(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    // The cached analysis of this key, when younger than 180 s; drops the expired entries.
    std::optional<VideoInfo> cached(const QString& key);
    // Starts analysing url on the worker pool, replacing any running request. A successful result is
    // cached under key before onOutcome runs.
    void start(const QUrl& url, const QString& key, StatusHandler onStatus, OutcomeHandler onOutcome);
    // Drops the running request: its late status and result change nothing.
    void cancel();
    void clearCache() { m_cache.clear(); }
    int cacheCount() const { return static_cast<int>(m_cache.size()); }
    // Quit: stops the request this part started (its yt-dlp run is cancelled).
    void stop() { cancel(); }

private:
    struct CacheEntry {
        QDateTime date;
        VideoInfo info;
    };
    void finish(const QUuid& generation, const QString& key, const LinkAnalysisOutcome& outcome,
                const OutcomeHandler& onOutcome);
    void removeExpiredEntries();
    void store(const QString& key, const VideoInfo& info);

    std::shared_ptr<MediaEngine> m_engine;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<AnalysisControl> m_control;
    QUuid m_generation = QUuid::createUuid();
    QList<std::pair<QString, CacheEntry>> m_cache; // at most 12, in insertion order
};

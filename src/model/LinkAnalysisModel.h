#pragma once

#include "engine/ytdlp/VideoInfo.h"
#include "model/Clock.h"
#include "model/LinkAnalysisOutcome.h"
#include "model/MediaEngine.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class LinkAnalysisPart;

// The link field and its analysis: the text, the request's status, its error and the video it found. The
// request itself, its short-lived cache and dropping stale results belong to its LinkAnalysisPart.
//
// Lives on the main thread. Every published field has a getter and a change signal emitted only when its
// value changes; the one exception is linkTextChanged(), which follows every assignment of the link
// field. videoShown() says that a video was put on show for a link (a new or cached analysis, or one
// handed in with showVideo), so the application model can choose the download for it.
class LinkAnalysisModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString linkText READ linkText WRITE setLinkText NOTIFY linkTextChanged)
    Q_PROPERTY(QString analysisMessage READ analysisMessage NOTIFY analysisMessageChanged)
    Q_PROPERTY(QDateTime analysisStartedAt READ analysisStartedAt NOTIFY analysisStartedAtChanged)
    Q_PROPERTY(bool isAnalyzing READ isAnalyzing NOTIFY isAnalyzingChanged)
    Q_PROPERTY(std::optional<QString> analysisError READ analysisError NOTIFY analysisErrorChanged)
    Q_PROPERTY(bool analysisNeedsSession READ analysisNeedsSession NOTIFY analysisNeedsSessionChanged)
    Q_PROPERTY(std::optional<VideoInfo> video READ video NOTIFY videoChanged)

public:
    LinkAnalysisModel(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    const QString& linkText() const { return m_linkText; }
    const QString& analysisMessage() const { return m_analysisMessage; }
    const QDateTime& analysisStartedAt() const { return m_analysisStartedAt; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const std::optional<QString>& analysisError() const { return m_analysisError; }
    bool analysisNeedsSession() const { return m_analysisNeedsSession; }
    const std::optional<VideoInfo>& video() const { return m_video; }
    // The link the shown video was analysed from (absent when no video is shown).
    const std::optional<QUrl>& analyzedURL() const { return m_analyzedURL; }

    // A changed text drops the running analysis, the shown video, the error and the sign-in need.
    void setLinkText(const QString& text);
    // Analyses the link field's text (cached for 180 s per link and sign-in configuration unless refresh).
    Q_INVOKABLE void analyze(bool refresh = false);
    // Drops the running analysis; its late results change nothing.
    Q_INVOKABLE void cancelAnalysis();
    // Shows a video analysed elsewhere (the clipboard card's) for url, without an error.
    void showVideo(const VideoInfo& info, const QUrl& url);
    // Forgets the cached analyses and what is shown (the sign-in they were made with is gone).
    void forgetAnalyses();
    // Entries in the analysis cache (tests and diagnostics).
    int analysisCacheCount() const;
    // Quit: stops the running request (its yt-dlp run is cancelled).
    void stop();

Q_SIGNALS:
    void linkTextChanged();
    void analysisMessageChanged();
    void analysisStartedAtChanged();
    void isAnalyzingChanged();
    void analysisErrorChanged();
    void analysisNeedsSessionChanged();
    void videoChanged();
    void videoShown();

private:
    template <typename T, typename U> void assign(T& field, void (LinkAnalysisModel::*changed)(), U&& value);
    // video and analyzedURL change together.
    void setAnalyzedVideo(const std::optional<VideoInfo>& video, const std::optional<QUrl>& url);
    void handleOutcome(const QUrl& url, const LinkAnalysisOutcome& outcome);

    std::shared_ptr<MediaEngine> m_engine;
    std::shared_ptr<Clock> m_clock;
    LinkAnalysisPart* m_request;

    QString m_linkText;
    QString m_analysisMessage = QStringLiteral("Getting video details\u2026");
    QDateTime m_analysisStartedAt;
    bool m_isAnalyzing = false;
    std::optional<QString> m_analysisError;
    bool m_analysisNeedsSession = false;
    std::optional<VideoInfo> m_video;
    std::optional<QUrl> m_analyzedURL;
};

#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/SubtitleTrack.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class TranscriptEngine;

// The transcript page's model: the link field's text, the caption tracks of the analysed video, the chosen
// track and its text. One instance lives for the whole run, on the main thread.
//
// analyze() and extract() run the engine on the worker pool; their outcome is applied on the main thread
// only while the request is still the current one (its generation), so a late result of a replaced or
// cancelled request changes nothing. Cancellation never shows a message. Every setter emits its change
// signal only when the value changes.
class TranscriptWorkspace : public QObject {
    Q_OBJECT
public:
    // The workspace over the real engine.
    explicit TranscriptWorkspace(QObject* parent = nullptr);
    explicit TranscriptWorkspace(std::shared_ptr<TranscriptEngine> engine, QObject* parent = nullptr);
    ~TranscriptWorkspace() override;

    static QString invalidLinkMessage() { return QStringLiteral("Paste one valid YouTube video link."); }
    static QString noCaptionsMessage()
    {
        return QStringLiteral("No captions are available for this video. Transcript extraction needs a manual or "
                              "automatic caption track.");
    }

    QString linkText() const { return m_linkText; }
    void setLinkText(const QString& text);
    QString title() const { return m_title; }
    QList<SubtitleTrack> tracks() const { return m_tracks; }
    QString selectedTrackID() const { return m_selectedTrackID; }
    // Storing another id empties the transcript; storing the same one leaves it alone.
    void setSelectedTrackID(const QString& id);
    QString transcript() const { return m_transcript; }
    bool isWorking() const { return m_isWorking; }
    // "Finding captions…", "Extracting transcript…" or empty.
    QString phase() const { return m_phase; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QUrl> sourceURL() const { return m_sourceURL; }

    // The track whose id is selectedTrackID, if any.
    std::optional<SubtitleTrack> selectedTrack() const;
    bool canExtract() const;
    // The link field's text, trimmed, when it is an http(s) YouTube link; read anew at every call.
    std::optional<QUrl> connectionCheckURL() const;

    // Checks the link and lists its caption tracks.
    void analyze();
    // Extracts the selected track as text; does nothing without a source or a track, or while working.
    void extract();
    // Stops the running request without a message; tracks, title, transcript and error stay.
    void cancel();
    // Cancels and clears everything that belongs to the previous link (not the link text).
    void resetForNewLink();

    // Tests only: which hosts count as YouTube (the loopback server stands in for it). Default: the
    // engine's YouTube host test.
    void setYouTubeHostTestForTesting(std::function<bool(const QUrl&)> isYouTube);

Q_SIGNALS:
    void linkTextChanged();
    void titleChanged();
    void tracksChanged();
    void selectedTrackIDChanged();
    void transcriptChanged();
    void isWorkingChanged();
    void phaseChanged();
    void errorChanged();

private:
    void setTitle(const QString& title);
    void setTracks(const QList<SubtitleTrack>& tracks);
    void setTranscript(const QString& text);
    void setWorking(bool working);
    void setPhase(const QString& phase);
    void setError(const std::optional<QString>& error);
    bool isYouTube(const QUrl& url) const;
    void start(const QString& phase);

    std::shared_ptr<TranscriptEngine> m_engine;
    std::function<bool(const QUrl&)> m_isYouTube;

    QString m_linkText;
    QString m_title;
    QList<SubtitleTrack> m_tracks;
    QString m_selectedTrackID;
    QString m_transcript;
    bool m_isWorking = false;
    QString m_phase;
    std::optional<QString> m_error;
    std::optional<QUrl> m_sourceURL;
    std::shared_ptr<AnalysisControl> m_control;
    QUuid m_generation;
};

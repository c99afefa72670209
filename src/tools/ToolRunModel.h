#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The state of one tool page's run as the page shows it: running and cancelling, the progress, the phase
// of the launched ffmpeg children, the error and the results of the last run. Main thread only. Each
// value has a change signal, emitted only when the value changes; reported() marks the moments a page
// shows the run to the user. VideoToolsModel drives it; views read it and may show a message of their
// own in error (then reporting it).
class ToolRunModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool isCancelling READ isCancelling NOTIFY isCancellingChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(QStringList results READ results NOTIFY resultsChanged)
public:
    // A finished compression that came out larger than the size the user asked for.
    struct MissedTarget {
        QString file;       // the output
        qint64 bytes = 0;   // its size
        QString targetText; // the target in megabytes, as typed when the run started
        bool operator==(const MissedTarget&) const = default;
    };

    explicit ToolRunModel(QObject* parent = nullptr);

    bool isRunning() const { return m_isRunning; }
    void setRunning(bool value);
    bool isCancelling() const { return m_isCancelling; }
    void setCancelling(bool value);
    std::optional<double> progress() const { return m_progress; } // absent: unknown
    void setProgress(std::optional<double> value);
    std::optional<qint64> outputBytes() const { return m_outputBytes; } // absent: not reported
    void setOutputBytes(std::optional<qint64> value);
    QString phase() const { return m_phase; }
    void setPhase(const QString& value);
    QString error() const { return m_error; } // empty: none
    void setError(const QString& value);
    QStringList results() const { return m_results; } // the outputs of the last successful run
    void setResults(const QStringList& value);
    // Compress with a target size: the output of the last run when it came out more than 5 % larger than
    // the target (the run still finished); absent otherwise.
    std::optional<MissedTarget> missedTarget() const { return m_missedTarget; }
    void setMissedTarget(const std::optional<MissedTarget>& value);
    // Emits reported().
    void report();

Q_SIGNALS:
    void isRunningChanged();
    void isCancellingChanged();
    void progressChanged();
    void outputBytesChanged();
    void phaseChanged();
    void errorChanged();
    void resultsChanged();
    void missedTargetChanged();
    // A run began, a check refused one (the message is in error) or a run ended, or a view showed a
    // message of its own: what the page's card shows is news, even when no value changed (the same
    // refusal twice), so the page brings the card into view.
    void reported();

private:
    bool m_isRunning = false;
    bool m_isCancelling = false;
    std::optional<double> m_progress;
    std::optional<qint64> m_outputBytes;
    QString m_phase;
    QString m_error;
    QStringList m_results;
    std::optional<MissedTarget> m_missedTarget;
};

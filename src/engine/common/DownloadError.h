#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The engine's one error type, also used by the editor and the tools. errorDescription() is the text
// shown to the user.
class DownloadError : public std::exception {
public:
    enum class Kind { missingTool, commandFailed, sessionRequired, invalidResponse };

    static DownloadError missingTool(const QString& toolName);
    static DownloadError commandFailed(const QString& message);
    static DownloadError sessionRequired(const QString& message);
    static DownloadError invalidResponse();

    Kind kind() const { return m_kind; }
    // The tool name for missingTool, the message for commandFailed and sessionRequired, empty otherwise.
    const QString& payload() const { return m_payload; }
    QString errorDescription() const;
    bool needsSessionSettings() const { return m_kind == Kind::sessionRequired; }

    const char* what() const noexcept override { return m_what.constData(); }

    bool operator==(const DownloadError& other) const { return m_kind == other.m_kind && m_payload == other.m_payload; }

private:
    DownloadError(Kind kind, QString payload);
    Kind m_kind;
    QString m_payload;
    QByteArray m_what;
};

// The user-facing text of a stored failure: a DownloadError's description, another exception's own text,
// else fallback. Empty when there is no failure.
QString describeFailure(const std::exception_ptr& error, const QString& fallback);

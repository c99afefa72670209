/*
 * Builds the engine's errors through one factory per kind and turns stored exceptions into user
 * text.
 */
#include "engine/common/DownloadError.h"

DownloadError::DownloadError(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload))
{
    // Encoded once here, after kind and payload are set, because what() is noexcept and returns a
    // pointer that must stay valid as long as the error.
    m_what = errorDescription().toUtf8();
}

DownloadError DownloadError::missingTool(const QString& toolName)
{
    return {Kind::missingTool, toolName};
}
DownloadError DownloadError::commandFailed(const QString& message)
{
    return {Kind::commandFailed, message};
}
DownloadError DownloadError::sessionRequired(const QString& message)
{
    return {Kind::sessionRequired, message};
}
DownloadError DownloadError::invalidResponse()
{
    return {Kind::invalidResponse, QString()};
}

QString describeFailure(const std::exception_ptr& error, const QString& fallback)
{
    if (!error)
        return {};
    try {
        // An exception_ptr reveals its type only by being rethrown. DownloadError must be caught
        // before its base std::exception.
        std::rethrow_exception(error);
    } catch (const DownloadError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return fallback;
    }
}

QString DownloadError::errorDescription() const
{
    switch (m_kind) {
    case Kind::missingTool:
        return m_payload + QStringLiteral(" is missing from Vantle. Rebuild or download a complete copy of the app.");
    case Kind::commandFailed:
    case Kind::sessionRequired:
        return m_payload;
    case Kind::invalidResponse:
        return QStringLiteral("The website did not return usable video information.");
    }
    // Reached only by a value outside the enumeration.
    return m_payload;
}

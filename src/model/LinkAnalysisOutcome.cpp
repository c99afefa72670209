/*
 * Runs one blocking inspection and turns its result or exception into a plain value, so no
 * exception leaves the worker task that calls it.
 */
#include "model/LinkAnalysisOutcome.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"

LinkAnalysisOutcome analyseLink(MediaEngine& engine, const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                                const MediaEngine::StatusCallback& status, const QString& fallbackMessage)
{
    LinkAnalysisOutcome outcome;
    try {
        outcome.info = engine.inspect(url, control, status);
    } catch (const CancellationError&) {
        // Sets neither a video nor an error text, so callers must test cancelled before they treat
        // a missing video as a failure.
        outcome.cancelled = true;
    } catch (const DownloadError& error) {
        outcome.errorMessage = error.errorDescription();
        outcome.needsSession = error.needsSessionSettings();
    } catch (const std::exception& error) {
        outcome.errorMessage = QString::fromUtf8(error.what());
    } catch (...) {
        outcome.errorMessage = fallbackMessage;
    }
    return outcome;
}

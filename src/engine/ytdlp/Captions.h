#pragma once

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/SubtitleTrack.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

// Caption tracks as plain text.
namespace YTDLPService {

// Fetches one caption track of the link with yt-dlp (no media) into a private temporary folder
// "VantleTranscript-<UUID>" and returns it as plain text. Blocks for the whole run: call it on a worker
// thread. First without the YouTube sign-in, once more with it when YouTube asks for one and a source is
// chosen. Cancel through the token: control->cancel() stops yt-dlp and the call throws CancellationError.
// Throws DownloadError (missing tool, the classified yt-dlp failure, "This caption track could not be
// downloaded. Try another language or video.", "The captions use an unsupported text encoding.", "This
// caption track is empty. Try another language or video."), CancellationError, or a system error
// (platform::ProcessStartError, std::runtime_error). The folder is removed in every case.
QString transcript(const QUrl& url, const SubtitleTrack& track, const std::shared_ptr<AnalysisControl>& control);

// The yt-dlp command line of one caption run (without the program); the link comes last, after "--".
QStringList captionArguments(const QUrl& url, const SubtitleTrack& track, const QString& ffmpegPath,
                             const QString& folder, const QStringList& javascriptRuntime,
                             const QStringList& sessionArguments);

// The text of a caption file: UTF-8, else UTF-16 (byte-order mark honoured); absent when it is neither.
std::optional<QString> decodeCaptionFile(const QByteArray& data);

// SRT to plain text: one line per cue, cue numbers and timings dropped, tags removed, runs of blanks
// collapsed, the five basic entities decoded, empty cues and a cue repeating the line before dropped.
QString plainTranscript(const QString& srt);

} // namespace YTDLPService

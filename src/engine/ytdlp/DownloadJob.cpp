/*
 * Turns yt-dlp progress lines into byte counts per part and derives a job's stages and sizes from
 * them. recordDownload finds the part a line belongs to through progressPartKey, merges the line
 * into m_parts and sets the status. The stage methods read m_parts and fall back to the sizes
 * known from the analysis; the totals build on those stages. markRetrying leaves the parts in
 * place and only marks them, so the next line of a marked part starts it anew, while resetForRetry
 * drops them at once.
 */
#include "engine/ytdlp/DownloadJob.h"

#include <algorithm>
#include <limits>

namespace {

// Key of the part in a one-part job, whatever format id yt-dlp reports.
const QString singleKey = QStringLiteral("single");

// The extension of the last path component ("" when it has none).
QStringView pathExtension(QStringView name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        const QChar c = name[i];
        if (c == QLatin1Char('/'))
            return {};
        if (c == QLatin1Char('.')) {
            // no extension for a hidden name such as ".part"
            if (i == 0 || name[i - 1] == QLatin1Char('/'))
                return {};
            return name.mid(i + 1);
        }
    }
    return {};
}

// An unfinished caption counts too: "clip.en.vtt.part" loses its ".part" and is then judged by
// "vtt".
bool isCaptionFile(const QString& filename)
{
    QStringView name(filename);
    QStringView extension = pathExtension(name);
    if (extension == QLatin1String("part")) {
        name.chop(extension.size() + 1);
        extension = pathExtension(name);
    }
    static const char* const captionExtensions[] = {"srt",   "vtt",  "ass",  "ssa", "ttml",
                                                    "json3", "srv1", "srv2", "srv3"};
    for (const char* caption : captionExtensions) {
        if (extension.compare(QLatin1String(caption), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Drops a size smaller than the bytes already received: with 120 bytes in, a total of 100 becomes
// absent.
std::optional<qint64> atLeast(const std::optional<qint64>& value, qint64 floor)
{
    if (value && *value >= floor)
        return value;
    return std::nullopt;
}

} // namespace

// Each new job gets its own id, so two jobs built from equal fields still compare unequal.
DownloadJob::DownloadJob(DownloadJobFields fields) : DownloadJobFields(std::move(fields)), id(QUuid::createUuid()) {}

void DownloadJob::resetForRetry()
{
    m_parts.clear();
    m_partsToRefreshAfterRetry.clear();
    m_activeFormatID.reset();
    speedBytesPerSecond.reset();
    fileURL.reset();
    completedBytes.reset();
    errorMessage.reset();
    completedAt.reset();
    needsSession = false;
    retryCount = 0;
    status = DownloadStatus::queued;
}

// The stored counts stay as they are, so transferredBytes does not fall to zero while the repeat
// is pending.
void DownloadJob::markRetrying(int attempt)
{
    m_partsToRefreshAfterRetry.clear();
    for (const auto& [key, part] : m_parts)
        m_partsToRefreshAfterRetry.insert(key);
    speedBytesPerSecond.reset();
    errorMessage.reset();
    needsSession = false;
    retryCount = attempt;
    status = DownloadStatus::retrying;
}

std::optional<QString> DownloadJob::progressPartKey(const DownloadProgress& progress) const
{
    // Checked first, because a one-part job would otherwise count caption bytes as media under
    // "single".
    if (progress.filename && isCaptionFile(*progress.filename))
        return std::nullopt;
    if (expectedParts == 1)
        return singleKey;
    if (progress.formatID && videoFormatID && *progress.formatID == *videoFormatID)
        return videoFormatID;
    if (progress.formatID && audioFormatID && *progress.formatID == *audioFormatID)
        return audioFormatID;
    if (progress.filename) {
        for (const std::optional<QString>* id : {&videoFormatID, &audioFormatID}) {
            // The dots on both sides keep id "13" from matching a file such as "clip.f137.mp4".
            if (*id && progress.filename->contains(QStringLiteral(".f") + **id + QLatin1Char('.')))
                return *id;
        }
    }
    return std::nullopt;
}

const DownloadJob::TransferPart* DownloadJob::findPart(const QString& key) const
{
    for (const auto& entry : m_parts) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

void DownloadJob::recordDownload(const DownloadProgress& progress)
{
    const std::optional<QString> key = progressPartKey(progress);
    if (!key)
        return;
    // A one-part job's key is "single", which is no format id, so the reported id is kept instead.
    m_activeFormatID = expectedParts == 1 ? progress.formatID : key;

    TransferPart part;
    // remove returns true once per marked part, so the lines after that one build on the stored
    // state again.
    if (m_partsToRefreshAfterRetry.remove(*key)) {
        // a repeat after a refusal restarts the part from the line's own count
    } else if (const TransferPart* stored = findPart(*key)) {
        part = *stored;
    }

    if (progress.finished) {
        // The received count becomes the exact size, replacing an earlier target or estimate that
        // was off.
        part = TransferPart{progress.downloaded, progress.downloaded, std::nullopt, true};
    } else {
        // A line reporting fewer bytes than before does not move the count backwards.
        part.downloaded = std::max(part.downloaded, progress.downloaded);
        if (progress.total && *progress.total > 0) {
            part.target = atLeast(progress.total, part.downloaded);
        } else if (progress.estimatedTotal && *progress.estimatedTotal > 0) {
            part.estimatedTarget = atLeast(progress.estimatedTotal, part.downloaded);
        }
        // Without a usable exact size from yt-dlp, the analysis sizes step in; an estimate that
        // yt-dlp gave is kept over the one from the analysis.
        if (!part.target) {
            const bool first = expectedParts == 1 || (videoFormatID && *key == *videoFormatID);
            const std::optional<qint64>& exact = first ? exactFirstPartBytes : exactSecondPartBytes;
            const std::optional<qint64>& estimated = first ? estimatedFirstPartBytes : estimatedSecondPartBytes;
            part.target = atLeast(exact, part.downloaded);
            if (!part.estimatedTarget)
                part.estimatedTarget = atLeast(estimated, part.downloaded);
        }
    }

    auto stored = std::find_if(m_parts.begin(), m_parts.end(), [&](const auto& entry) { return entry.first == *key; });
    if (stored != m_parts.end())
        stored->second = part;
    else
        m_parts.append({*key, part});
    speedBytesPerSecond = progress.speed;

    // In a two-part job, a finished video alone is one entry of two, so the status stays
    // downloading until the second part has reported and finished.
    const bool allFinished =
        std::all_of(m_parts.cbegin(), m_parts.cend(), [](const auto& e) { return e.second.finished; });
    status = m_parts.size() >= expectedParts && allFinished ? DownloadStatus::finishing : DownloadStatus::downloading;
}

// Without a key, a two-part job takes the first part whose key is not the video id. When no part
// matches, the stage is not started, has zero bytes and shows the analysis sizes.
DownloadStage DownloadJob::stage(const std::optional<QString>& key, const std::optional<qint64>& knownBytes,
                                 const std::optional<qint64>& estimatedBytes) const
{
    const TransferPart* part = nullptr;
    if (key) {
        part = findPart(*key);
    } else if (expectedParts == 1) {
        part = m_parts.isEmpty() ? nullptr : &m_parts.first().second;
    } else {
        for (const auto& entry : m_parts) {
            if (!videoFormatID || entry.first != *videoFormatID) {
                part = &entry.second;
                break;
            }
        }
    }
    DownloadStage result;
    result.downloaded = part ? part->downloaded : 0;
    // Checked again because a later line without sizes can raise the count past the stored target.
    result.total = part ? atLeast(part->target, result.downloaded) : std::nullopt;
    if (!result.total)
        result.total = atLeast(knownBytes, result.downloaded);
    result.estimatedTotal = part ? atLeast(part->estimatedTarget, result.downloaded) : std::nullopt;
    if (!result.estimatedTotal)
        result.estimatedTotal = atLeast(estimatedBytes, result.downloaded);
    result.started = part != nullptr;
    result.finished = part && part->finished;
    return result;
}

DownloadStage DownloadJob::videoStage() const
{
    return stage(videoFormatID, exactFirstPartBytes, estimatedFirstPartBytes);
}

DownloadStage DownloadJob::audioStage() const
{
    return stage(audioFormatID, exactSecondPartBytes, estimatedSecondPartBytes);
}

DownloadStage DownloadJob::singleStage() const
{
    // No key is passed: the part is stored under "single", so a lookup by format id would miss it.
    return stage(std::nullopt, exactFirstPartBytes, estimatedFirstPartBytes);
}

bool DownloadJob::isDownloadingAudio() const
{
    // Until a two-part job has recorded a line, no part is active and the answer is false.
    if (expectedParts == 1 || !m_activeFormatID)
        return false;
    if (!videoFormatID)
        return true;
    return *m_activeFormatID != *videoFormatID;
}

bool DownloadJob::remainingIsOverall() const
{
    if (expectedParts == 1)
        return true;
    const DownloadStage video = videoStage();
    const DownloadStage audio = audioStage();
    return (video.total || video.estimatedTotal) && (audio.total || audio.estimatedTotal);
}

std::optional<DisplaySize> DownloadJob::displayedTotal() const
{
    if (expectedParts == 1)
        return singleStage().displayedTotal();
    const std::optional<DisplaySize> video = videoStage().displayedTotal();
    const std::optional<DisplaySize> audio = audioStage().displayedTotal();
    if (!video || !audio)
        return std::nullopt;
    // Compared by subtraction, since adding first could overflow, which is undefined for signed
    // integers.
    if (video->bytes > std::numeric_limits<qint64>::max() - audio->bytes)
        return std::nullopt;
    // One estimated part makes the sum an estimate: 80 exact plus 20 estimated gives 100,
    // estimated.
    return DisplaySize{video->bytes + audio->bytes, video->isEstimated || audio->isEstimated};
}

std::optional<DisplaySize> DownloadJob::displayedRemaining() const
{
    // A total of 100 with 30 received leaves 70; a count past the total gives 0, not a negative
    // size.
    if (const std::optional<DisplaySize> total = displayedTotal())
        return DisplaySize{std::max<qint64>(0, total->bytes - transferredBytes()), total->isEstimated};
    // With no overall total, only the part that reported last is measured.
    return (isDownloadingAudio() ? audioStage() : videoStage()).displayedRemaining();
}

qint64 DownloadJob::transferredBytes() const
{
    qint64 sum = 0;
    for (const auto& entry : m_parts) {
        // Saturate: the counts come from outside and may be absurdly large.
        if (entry.second.downloaded > std::numeric_limits<qint64>::max() - sum)
            return std::numeric_limits<qint64>::max();
        sum += entry.second.downloaded;
    }
    return sum;
}

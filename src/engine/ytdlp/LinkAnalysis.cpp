/*
 * Runs yt-dlp on a link and turns the JSON it prints into the formats, sizes and caption tracks
 * offered for download. The inspect overload with a status callback is the entry point: it lets
 * withSessionFallback decide whether the single-run overload is called without or with the
 * sign-in. That run builds its command line with analysisArguments, collects both output streams
 * and passes the parsed object to videoInfo. There the audio formats are ranked first, because the
 * playability and size of a silent video format depend on the audio paired with it. Failures leave
 * as exceptions, and scope guards end the process and clean up the session.
 */
#include "engine/ytdlp/LinkAnalysis.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "engine/ytdlp/DownloadFormatPolicy.h"
#include "engine/ytdlp/SessionFallback.h"
#include "engine/ytdlp/YouTubeErrors.h"
#include "platform/ProcessHandle.h"

#include <QCollator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAnalysis, "com.local.Vantle.Analysis")

namespace YTDLPService {

namespace {

// 2^63 is exact as a double while the largest qint64 is not, so range checks compare with >=
// against this value.
constexpr double kTwoTo63 = 9223372036854775808.0;

// Absent means the key is missing or holds something other than text; an empty text is returned as
// such.
std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A byte count: finite, above 0 and below 2^63, cut to whole bytes (a count that cuts to 0 is no size).
std::optional<qint64> validSize(std::optional<double> value)
{
    // The range is checked before the cast because converting a NaN or an out-of-range double to
    // an integer is undefined behaviour.
    if (!value || !std::isfinite(*value) || *value <= 0 || *value >= kTwoTo63)
        return std::nullopt;
    const auto bytes = static_cast<qint64>(*value);
    if (bytes <= 0)
        return std::nullopt;
    return bytes;
}

// The audio bitrate is preferred to the total one. A format that gives neither counts as 0 and can
// still be chosen when nothing better exists.
double audioRate(const QJsonObject& format)
{
    if (const auto abr = number(format.value(QLatin1StringView("abr"))))
        return *abr;
    if (const auto tbr = number(format.value(QLatin1StringView("tbr"))))
        return *tbr;
    return 0;
}

// The first format with the highest audio rate.
std::optional<qsizetype> bestAudio(const QList<QJsonObject>& formats, const QList<qsizetype>& candidates)
{
    std::optional<qsizetype> best;
    double bestRate = 0;
    for (const qsizetype index : candidates) {
        const double rate = audioRate(formats.at(index));
        if (!best || rate > bestRate) {
            best = index;
            bestRate = rate;
        }
    }
    return best;
}

// Scores order formats; a score that is not a number sorts below every other.
double sortableScore(double score)
{
    // NaN compares false with everything, which would break the strict ordering that
    // std::stable_sort requires.
    return std::isnan(score) ? -std::numeric_limits<double>::infinity() : score;
}

// Ordinal code-point order of two texts (UTF-16 order differs for characters above U+FFFF).
bool codePointLess(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x == y)
            continue;
        // Surrogates (D800 to DFFF) move above the units E000 to FFFF, which shift down to make
        // room. U+FF5E becomes F75E and the lead surrogate D83D of U+1F600 becomes F83D, so U+FF5E
        // sorts first, as its code point demands.
        auto fix = [](char16_t u) -> char16_t {
            if (u >= 0xE000)
                return char16_t(u - 0x800);
            if (u >= 0xD800)
                return char16_t(u + 0x2000);
            return u;
        };
        return fix(x) < fix(y);
    }
    // When one text is the beginning of the other, the shorter comes first.
    return a.size() < b.size();
}

// Looks up the part before the first "-" or "_", so "pt-BR" is named after "pt" as "Portuguese". A
// code that Qt does not know is returned whole and serves as its own name.
QString languageName(const QString& code)
{
    qsizetype cut = 0;
    while (cut < code.size() && code.at(cut) != QLatin1Char('-') && code.at(cut) != QLatin1Char('_'))
        ++cut;
    const QString first = code.left(cut);
    const QLocale::Language language = QLocale::codeToLanguage(first);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    const QString name = QLocale::languageToString(language);
    return name.isEmpty() ? code : name;
}

// A caption group must map codes to arrays of objects; anything else ignores the whole group.
void appendTracks(const QJsonValue& group, bool automatic, QList<SubtitleTrack>& tracks)
{
    if (!group.isObject())
        return;
    const QJsonObject object = group.toObject();
    // The whole group is checked before the second loop appends anything, so a malformed entry
    // cannot leave half a group in tracks.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isArray())
            return;
        const QJsonArray entries = it.value().toArray();
        for (const auto entry : entries) {
            if (!entry.isObject())
                return;
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonArray entries = it.value().toArray();
        if (entries.isEmpty())
            continue;
        const QString code = it.key();
        QString name;
        // The first entry with a non-empty name names the track; languageName steps in when none
        // has one.
        for (const auto entry : entries) {
            const QJsonValue value = entry.toObject().value(QLatin1StringView("name"));
            if (value.isString() && !value.toString().isEmpty()) {
                name = value.toString();
                break;
            }
        }
        if (name.isEmpty())
            name = languageName(code);
        tracks.append(SubtitleTrack{code, name, automatic});
    }
}

// Caption names compare like the system's file browser: numbers by value, letter case ignored. Making a
// collator loads locale data, so each thread keeps one per locale.
const QCollator& captionCollator()
{
    // The C locale's collator ignores numeric mode and case: fall back to a real locale there.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    thread_local std::optional<QCollator> collator;
    // The collator is rebuilt when the default locale has changed since this thread's last call.
    // The returned reference is to the thread's own object and must not be passed to another
    // thread.
    if (!collator || collator->locale() != locale) {
        collator.emplace(locale);
        collator->setNumericMode(true);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *collator;
}

// A format with its rank, which videoInfo uses for choosing and sorting and then drops.
struct ScoredFormat {
    VideoFormat format;
    double score = 0;
};

// Stops a started process when the run is left early by an exception.
struct ProcessReaper {
    std::shared_ptr<platform::ProcessHandle> process;
    bool waited = false;
    ~ProcessReaper()
    {
        // A process that never started needs no stopping, and one already waited for has ended.
        // Waiting after terminate ensures that the process is gone before the caller's remaining
        // cleanup runs.
        if (process && !waited && process->hasStarted()) {
            process->terminate();
            process->waitForExit();
        }
    }
};

} // namespace

std::optional<double> number(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String: {
        const QString s = value.toString();
        // The whole text must be the number: no surrounding blanks.
        if (s.isEmpty() || s.front().isSpace() || s.back().isSpace())
            return std::nullopt;
        bool ok = false;
        // Texts such as "nan" and "inf" parse too, so code that needs a finite value has to test
        // for it, as validSize does.
        const double parsed = s.toDouble(&ok); // locale-independent
        if (!ok)
            return std::nullopt;
        return parsed;
    }
    default:
        return std::nullopt;
    }
}

// The two sizes are independent: a format may have both, one or neither. The estimate is yt-dlp's
// own approximation when that is valid, otherwise duration times bitrate.
SourceSize sourceSize(const QJsonObject& format, std::optional<double> fallbackDuration)
{
    SourceSize size;
    size.exact = validSize(number(format.value(QLatin1StringView("filesize"))));
    const std::optional<qint64> approximate = validSize(number(format.value(QLatin1StringView("filesize_approx"))));

    // The format's own duration takes precedence over that of the whole video.
    std::optional<double> duration = number(format.value(QLatin1StringView("duration")));
    if (!duration)
        duration = fallbackDuration;
    // The total bitrate is tried first, then video, then audio; the first one present is used even
    // if it proves unusable below.
    std::optional<double> rate = number(format.value(QLatin1StringView("tbr")));
    if (!rate)
        rate = number(format.value(QLatin1StringView("vbr")));
    if (!rate)
        rate = number(format.value(QLatin1StringView("abr")));
    std::optional<qint64> computed;
    // Rates are in kilobits per second: 100 seconds at 800 give 100 * 800 * 1000 / 8 = 10,000,000
    // bytes.
    if (duration && rate && *duration > 0 && *rate > 0)
        computed = validSize(*duration * *rate * 1000 * 0.125);
    size.estimated = approximate ? approximate : computed;
    return size;
}

VideoInfo videoInfo(const QJsonObject& json, const QUrl& sourceURL)
{
    // Both lists grow together, so one index addresses a format and its codecs; the audio lists
    // below hold such indices. Entries that are not objects are left out of both.
    QList<QJsonObject> formats;
    // The codec texts of each format, read once.
    QList<std::pair<std::optional<QString>, std::optional<QString>>> codecs;
    const QJsonValue formatsValue = json.value(QLatin1StringView("formats"));
    if (formatsValue.isArray()) {
        const QJsonArray array = formatsValue.toArray();
        formats.reserve(array.size());
        codecs.reserve(array.size());
        for (const auto value : array) {
            if (!value.isObject())
                continue;
            formats.append(value.toObject());
            codecs.append(
                {text(formats.last(), QLatin1StringView("vcodec")), text(formats.last(), QLatin1StringView("acodec"))});
        }
    }
    const std::optional<double> duration = number(json.value(QLatin1StringView("duration")));

    // Audio formats, and those that play natively beside H.264/HEVC.
    QList<qsizetype> audio;
    QList<qsizetype> nativeAudio;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QJsonObject& format = formats.at(i);
        const auto& [vcodec, acodec] = codecs.at(i);
        // Audio-only means a named audio codec together with a video codec that is missing or
        // "none".
        if ((vcodec && *vcodec != QLatin1StringView("none")) || !acodec || *acodec == QLatin1StringView("none"))
            continue;
        audio.append(i);
        const QString lowerCodec = acodec->toLower();
        const QString lowerExt = text(format, QLatin1StringView("ext")).value_or(QString()).toLower();
        if ((lowerCodec.startsWith(QLatin1StringView("mp4a")) || lowerCodec == QLatin1StringView("aac")) &&
            (lowerExt == QLatin1StringView("m4a") || lowerExt == QLatin1StringView("mp4")))
            nativeAudio.append(i);
    }
    const std::optional<qsizetype> bestNative = bestAudio(formats, nativeAudio);
    const std::optional<qsizetype> bestAny = bestAudio(formats, audio);
    // A natively playable track wins even at a lower rate: AAC at 128 is preferred to Opus at 160.
    // The plain best is the fallback when there is no native track.
    const std::optional<qsizetype> preferred = bestNative ? bestNative : bestAny;

    // What every video format needs of its paired audio, worked out once per candidate.
    struct AudioPick {
        std::optional<QString> formatID;
        std::optional<QString> codec;
        SourceSize size;
    };
    auto pick = [&](std::optional<qsizetype> index) -> std::optional<AudioPick> {
        if (!index)
            return std::nullopt;
        const QJsonObject& format = formats.at(*index);
        return AudioPick{text(format, QLatin1StringView("format_id")), text(format, QLatin1StringView("acodec")),
                         sourceSize(format, duration)};
    };
    const std::optional<AudioPick> preferredPick = pick(preferred);
    const std::optional<AudioPick> bestPick = pick(bestAny);

    QList<ScoredFormat> all;
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QJsonObject& format = formats.at(i);
        const auto& [vcodec, acodec] = codecs.at(i);
        if (!vcodec || *vcodec == QLatin1StringView("none"))
            continue;
        const auto formatID = text(format, QLatin1StringView("format_id"));
        if (!formatID)
            continue;
        const QJsonValue heightValue = format.value(QLatin1StringView("height"));
        // number() would also accept a bool and turn true into a height of 1, so the type is
        // checked first.
        if (!heightValue.isDouble() && !heightValue.isString())
            continue;
        const std::optional<double> height = number(heightValue);
        // Heights are whole pixels of at least 1 that fit the record.
        if (!height || !std::isfinite(*height) || *height < 1 || *height >= double(std::numeric_limits<int>::max()))
            continue;

        ScoredFormat scored;
        VideoFormat& video = scored.format;
        video.id = *formatID;
        video.height = static_cast<int>(*height);
        video.sourceExtension = text(format, QLatin1StringView("ext")).value_or(QStringLiteral("video"));
        video.fps = number(format.value(QLatin1StringView("fps")));
        video.videoCodec = *vcodec;

        const QString ownAudio = acodec.value_or(QStringLiteral("none"));
        video.hasAudio = ownAudio != QLatin1StringView("none") && !ownAudio.isEmpty();
        const bool nativeVideo = DownloadFormatPolicy::nativePlaybackVideo(*vcodec);
        // Native video is paired with audio that keeps the result playable; for other codecs that
        // gains nothing, so they get the highest rate.
        const std::optional<AudioPick>& paired = nativeVideo ? preferredPick : bestPick;
        std::optional<QString> audioCodec;
        if (video.hasAudio)
            audioCodec = ownAudio;
        else if (paired)
            audioCodec = paired->codec;
        // A native video for which no audio exists at all counts as direct too.
        video.directMP4 = nativeVideo && (!audioCodec || DownloadFormatPolicy::nativePlaybackAudio(*audioCodec));

        const SourceSize size = sourceSize(format, duration);
        video.exactBytes = size.exact;
        video.estimatedBytes = size.estimated;
        // A format with its own sound leaves the audio fields unset, since its size already
        // includes the sound.
        if (!video.hasAudio && paired) {
            video.audioFormatID = paired->formatID;
            video.exactAudioBytes = paired->size.exact;
            video.estimatedAudioBytes = paired->size.estimated;
        }

        // The bonus puts directly playable formats ahead of ordinary bitrates. At 60 fps, a direct
        // format with bitrate 2500 scores 1,000,002,530, while another with 9000 scores 9030 and
        // loses.
        scored.score = number(format.value(QLatin1StringView("tbr"))).value_or(0.0);
        if (video.directMP4)
            scored.score += 1'000'000'000;
        if (video.fps)
            scored.score += *video.fps / 2;
        all.append(std::move(scored));
    }

    VideoInfo info;

    // The best format of each height: a later one wins only with a strictly greater score.
    QList<qsizetype> kept; // indices into all, one per height, in order of first appearance
    for (qsizetype i = 0; i < all.size(); ++i) {
        const ScoredFormat& candidate = all.at(i);
        auto same = std::find_if(kept.begin(), kept.end(),
                                 [&](qsizetype k) { return all.at(k).format.height == candidate.format.height; });
        if (same == kept.end()) {
            // This comparison is also false for NaN, so a format with such a score never becomes
            // the first of its height.
            if (candidate.score > -1)
                kept.append(i);
        } else if (candidate.score > all.at(*same).score) {
            *same = i;
        }
    }
    std::sort(kept.begin(), kept.end(),
              [&](qsizetype a, qsizetype b) { return all.at(a).format.height > all.at(b).format.height; });
    info.formats.reserve(kept.size());
    for (const qsizetype k : std::as_const(kept))
        info.formats.append(all.at(k).format);

    // This must come after info.formats is filled: kept holds positions in all, which sorting
    // changes, and the formats are moved out afterwards. Equal heights and scores are ordered by
    // id, so the result does not depend on the order in which yt-dlp listed different ids.
    std::stable_sort(all.begin(), all.end(), [](const ScoredFormat& a, const ScoredFormat& b) {
        if (a.format.height != b.format.height)
            return a.format.height > b.format.height;
        const double sa = sortableScore(a.score);
        const double sb = sortableScore(b.score);
        if (sa != sb)
            return sa > sb;
        return codePointLess(a.format.id, b.format.id);
    });
    info.recipeFormats.reserve(all.size());
    for (ScoredFormat& scored : all)
        info.recipeFormats.append(std::move(scored.format));

    if (const auto thumbnail = text(json, QLatin1StringView("thumbnail")); thumbnail && !thumbnail->isEmpty()) {
        // Strict parsing rejects malformed addresses instead of repairing them; the thumbnail then
        // stays unset.
        const QUrl url(*thumbnail, QUrl::StrictMode);
        if (url.isValid())
            info.thumbnailURL = url;
    }

    appendTracks(json.value(QLatin1StringView("subtitles")), false, info.subtitleTracks);
    appendTracks(json.value(QLatin1StringView("automatic_captions")), true, info.subtitleTracks);
    if (info.subtitleTracks.size() > 1) {
        // One sort key per track: comparing keys is far cheaper than collating text pairs.
        const QCollator& collator = captionCollator();
        QList<std::pair<QCollatorSortKey, SubtitleTrack>> keyed;
        keyed.reserve(info.subtitleTracks.size());
        // Braced arguments are evaluated from left to right, so the key is computed from the name
        // before the track is moved.
        for (SubtitleTrack& track : info.subtitleTracks)
            keyed.append({collator.sortKey(track.name), std::move(track)});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            // Supplied subtitles come before automatic captions whatever their names. Tracks with
            // equal names keep the order in which they were appended.
            if (a.second.automatic != b.second.automatic)
                return !a.second.automatic;
            return a.first.compare(b.first) < 0;
        });
        info.subtitleTracks.clear();
        for (auto& entry : keyed)
            info.subtitleTracks.append(std::move(entry.second));
    }

    // The default applies when the title is missing or not a text. The site falls back from the
    // extractor's name to the link's host, then to a fixed word.
    info.title = text(json, QLatin1StringView("title")).value_or(QStringLiteral("Untitled video"));
    if (const auto extractor = text(json, QLatin1StringView("extractor_key")))
        info.site = *extractor;
    else if (!sourceURL.host().isEmpty())
        info.site = sourceURL.host();
    else
        info.site = QStringLiteral("Website");
    info.duration = duration;
    return info;
}

QStringList analysisArguments(const QUrl& url, const QStringList& javascriptRuntimeArguments,
                              const QStringList& sessionArguments, bool useSession)
{
    // "--ignore-config" keeps a user's yt-dlp configuration from changing the output, and
    // "--dump-single-json" yields the one JSON document that inspect parses. The socket timeout is
    // in seconds.
    QStringList arguments{QStringLiteral("--ignore-config"),  QStringLiteral("--dump-single-json"),
                          QStringLiteral("--skip-download"),  QStringLiteral("--no-playlist"),
                          QStringLiteral("--no-warnings"),    QStringLiteral("--no-check-formats"),
                          QStringLiteral("--socket-timeout"), QStringLiteral("20")};
    arguments << javascriptRuntimeArguments << sessionArguments;
    // Verbose lines go to standard error, so they do not mix with the JSON on standard output.
    if (useSession)
        arguments << QStringLiteral("--verbose");
    // The link can never be read as an option.
    arguments << QStringLiteral("--") << url.toString(QUrl::FullyEncoded);
    return arguments;
}

VideoInfo inspect(const QUrl& url, bool useSession, const std::shared_ptr<AnalysisControl>& control)
{
    const QString ytdlp = requiredExecutable(QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp"));

    YouTubeSessionContext context = YouTubeSessionContext::make(url, useSession);
    // Runs on every way out of the function, including the exceptions below.
    const auto cleanUp = qScopeGuard([&context]() { context.cleanUp(); });

    platform::ProcessOptions options;
    options.program = ytdlp;
    options.arguments = analysisArguments(url, javascriptRuntimeArguments(ytdlp), context.arguments, useSession);
    options.environment = toolEnvironment().toStringList();
    // Declared after the cleanup guard and therefore destroyed before it: if an exception leaves
    // early, yt-dlp has ended before the session context is cleaned up.
    ProcessReaper reaper{platform::ProcessHandle::create(std::move(options))};
    // With a control, the process is handed over for launching instead of being started here,
    // which gives the control access to the running process.
    if (control)
        control->launch(reaper.process);
    else
        reaper.process->start();

    // Both streams are read before waiting. In the other order, yt-dlp could block on a full pipe
    // while this thread waits for its exit.
    const auto [output, errorOutput] = reaper.process->readAll();
    const platform::ProcessExit exit = reaper.process->waitForExit();
    reaper.waited = true;

    // Checked before the exit code, because a process stopped by cancellation would otherwise be
    // reported as a failed analysis.
    if (control)
        control->checkCancellation();

    if (exit.crashed || exit.code != 0) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoding happens in this assignment, so hasError() is meaningful from the next line
        // on. Error output that is not valid UTF-8 is dropped in favour of the general message.
        QString message = decoder.decode(errorOutput);
        message = decoder.hasError() ? QString() : message.trimmed();
        if (message.isEmpty())
            message = QStringLiteral("This link could not be analyzed.");
        throw userFacingError(message, url, useSession);
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JSONParseError(parseError.errorString());
    // Valid JSON can also be an array at the top level, which videoInfo cannot take.
    if (!document.isObject())
        throw DownloadError::invalidResponse();
    return videoInfo(document.object(), url);
}

VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control, const StatusCallback& status)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // A guard logs the time on failure and cancellation as well; with a fallback it covers both
    // runs.
    const auto logTime = qScopeGuard([&elapsed]() {
        qCInfo(lcAnalysis, "Metadata request finished in %f seconds", double(elapsed.nsecsElapsed()) / 1e9);
    });
    // An analysis cancelled before it began starts no process.
    if (control)
        control->checkCancellation();
    return withSessionFallback(url, [&](bool useSession) {
        // This part belongs to the run with the sign-in. Cancellation is checked first so that a
        // cancelled analysis does not announce another step.
        if (useSession) {
            if (control)
                control->checkCancellation();
            if (status)
                status(QStringLiteral("Checking the selected YouTube session\u2026"));
        }
        return inspect(url, useSession, control);
    });
}

} // namespace YTDLPService

/*
 * Turns a tool request and the probes of its inputs into complete ffmpeg argument lists; nothing
 * is run here. build picks one builder by the request's tool, and most builders hand their
 * arguments to single, which adds the fixed head, the output path and both lengths. Compression
 * and splitting fill the command themselves, because they need several runs or an output pattern.
 * The order inside a list carries meaning: options before an "-i" apply to that input, those after
 * the last one to the output. Several builders read the first probe unasked, so infos must hold
 * one entry per input.
 */
#include "tools/VideoToolCommand.h"

#include "engine/common/DownloadError.h"
#include "tools/CompressionPlan.h"
#include "tools/NumberText.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace VideoToolCommands {

namespace {

// Each byte becomes one character, so the literals have to stay within Latin-1; a UTF-8 "×" here
// would turn into two characters.
QString text(const char* literal)
{
    return QString::fromLatin1(literal);
}

// Constant quality, with no bit rate: the size follows the content. Compression, which works
// towards a size, uses softwareVideo instead.
QStringList standardVideo()
{
    return {text("-c:v"), text("libx264"), text("-preset"),  text("veryfast"),
            text("-crf"), text("22"),      text("-pix_fmt"), text("yuv420p")};
}

QStringList standardAudio()
{
    return {text("-c:a"), text("aac"), text("-b:a"), text("192k")};
}

// Escapes characters with a backslash, and the white space at either end: ffmpeg's parser drops
// unescaped white space around a value, so a file whose name starts with a blank would be read without it.
QString escaped(const QString& value, const QString& special)
{
    static const QString blank = QStringLiteral(" \t\n\r");
    // first and last bound the part between the outer blanks: " ab " gives 1 and 3, so the
    // characters at 0 and 3 get a backslash. In a value of blanks alone first reaches the end, the
    // second loop stops at once, and every blank is escaped.
    qsizetype first = 0;
    while (first < value.size() && blank.contains(value.at(first)))
        ++first;
    qsizetype last = value.size();
    while (last > first && blank.contains(value.at(last - 1)))
        --last;
    QString result;
    result.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // One test for both reasons, so a character never gets two backslashes.
        if (special.contains(c) || i < first || i >= last)
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

// A value inside "key=value:key=value" option lists (filter options, -x265-params).
QString optionValue(const QString& value)
{
    // A bare colon would end the value and a quote would open a quoted section. The backslash is
    // in the set too, so that one in a path survives the parser.
    return escaped(value, QStringLiteral("\\':"));
}

double clamped(double value, double low, double high)
{
    // NaN compares false with both bounds, so std::clamp would hand it back and it would end up in
    // the filter text.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

QString inputPath(const VideoToolContext& context)
{
    // value(0) gives an empty string for an empty list, where first() would assert.
    return context.request.inputs.value(0);
}

double sourceDuration(const VideoToolContext& context)
{
    return context.infos.isEmpty() ? 0.0 : context.infos.first().duration.value_or(0);
}

// The first input's picture alone, for the tools that keep only its video stream.
double pictureLength(const VideoToolContext& context)
{
    // An unknown picture length stays 0, which switches the length check off; the duration of the
    // whole file is no substitute, since its sound may run longer.
    return context.infos.isEmpty() ? 0.0 : context.infos.first().videoLength().value_or(0);
}

// A range of the first input, as far as the input reaches (the end may pass its end by a little).
double rangeLength(const VideoToolContext& context, double inputLength)
{
    // With start 10, end 30.2 and an input of 30 seconds the range is 20. An input length of 0
    // means unknown, and then the requested end stands.
    const double end = inputLength > 0 ? std::min(context.request.end, inputLength) : context.request.end;
    // A start behind the input's end would give a negative length; 0 is used instead.
    return std::max(0.0, end - context.request.start);
}

QString resultLocation(const VideoToolContext& context, const QString& extension)
{
    return QDir(context.temporaryFolder).absoluteFilePath(QStringLiteral("result.") + extension);
}

// Both lengths get the same value here. A builder whose result may be shorter than the source's
// duration overwrites plannedLength afterwards.
VideoToolCommand single(const VideoToolContext& context, const QStringList& toolArguments, const QString& extension,
                        double expectedDuration)
{
    VideoToolCommand command;
    command.outputExtension = extension;
    command.outputLocation = resultLocation(context, extension);
    command.mainRun = baseArguments() + toolArguments;
    // ffmpeg applies output options to the next file named, so the path has to come last.
    command.mainRun << command.outputLocation;
    command.expectedDuration = expectedDuration;
    command.plannedLength = expectedDuration;
    return command;
}

// --- compress ---

// The resolution limit bounds the picture's shorter side, so a portrait video keeps as many lines across
// as a landscape one. ffmpeg turns a rotated picture upright before the filters, and the shorter side is
// the same either way.
QString scaleFilter(const CompressionPlan& plan, const ConversionMediaInfo& info)
{
    // An empty result means that no scaling is needed, and the caller then leaves "-vf" out.
    const std::optional<int> side = CompressionPlan::limitedSide(info);
    if (plan.heightLimit && side && *side > *plan.heightLimit) {
        const QString h = QString::number(*plan.heightLimit);
        // With a limit of 720, 2560x1440 has the factor 720/1440 = 0.5 and becomes 1280x720;
        // 1440x2560 becomes 720x1280. min(1, …) prevents enlarging, and trunc(…/2)*2 keeps both
        // sides even. The commas are escaped because a bare one would start the next filter of the
        // graph.
        return QStringLiteral("scale=trunc(min(1\\,%1/min(iw\\,ih))*iw/2)*2:trunc(min(1\\,%1/min(iw\\,ih))*ih/2)*2:"
                              "flags=fast_bilinear")
            .arg(h);
    }
    // yuv420p stores colour at half the width and height, so odd sides are cut by one: 1281x721
    // becomes 1280x720. An unknown side counts as even.
    if ((info.width && *info.width % 2 != 0) || (info.height && *info.height % 2 != 0))
        return QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");
    return {};
}

QStringList fastStartTag(const CompressionPlan& plan)
{
    if (!plan.supportsFastStart)
        return {};
    // Left to itself ffmpeg tags HEVC in MP4 as hev1, which Apple's players do not accept.
    return {text("-tag:v"), plan.usesHEVC ? text("hvc1") : text("avc1")};
}

// x265 prints its own report on standard error unless told otherwise; the run's message would then be
// x265's last statistics line instead of the error.
QString x265Parameters(const QString& extra)
{
    // The parameters form one colon-separated value, so the extra ones are joined on here:
    // "log-level=error:pass=1:stats=…". A second "-x265-params" would replace the first.
    QString parameters = QStringLiteral("log-level=error");
    if (!extra.isEmpty())
        parameters += QLatin1Char(':') + extra;
    return parameters;
}

QStringList softwareVideo(const CompressionPlan& plan, const CompressionOptions& options, bool twoPass)
{
    QStringList args;
    // The goal changes only the encoder's effort, a slower preset or a lower "-cpu-used"; the bit
    // rate is the plan's either way. MPEG-4 has no such setting here.
    const bool smaller = options.goal == CompressionGoal::smallerFile;
    switch (plan.encoder) {
    case CompressionEncoder::h264:
    case CompressionEncoder::hevc:
        args << text("-c:v") << (plan.usesHEVC ? text("libx265") : text("libx264")) << text("-preset")
             << (smaller ? text("medium") : text("veryfast"));
        // A two-pass run names its x265 parameters with the pass.
        if (plan.usesHEVC && !twoPass)
            args << text("-x265-params") << x265Parameters({});
        break;
    case CompressionEncoder::mpeg4:
        args << text("-c:v") << text("mpeg4");
        break;
    case CompressionEncoder::vp9:
        args << text("-c:v") << text("libvpx-vp9") << text("-deadline") << text("good") << text("-cpu-used")
             << (smaller ? text("2") : text("5"));
        break;
    }
    // The number has no suffix, so ffmpeg reads it as bits per second.
    args << text("-b:v") << QString::number(plan.videoBitRate) << text("-pix_fmt") << text("yuv420p")
         << fastStartTag(plan);
    return args;
}

// Carries the container's flags as well as the sound's, so it belongs to the runs that write the
// result; the first of two passes leaves it out.
QStringList audioArguments(const CompressionPlan& plan)
{
    QStringList args;
    if (plan.removesAudio) {
        args << text("-an");
    } else if (plan.copiesAudio) {
        args << text("-c:a") << text("copy");
    } else {
        args << text("-c:a") << plan.audioEncoder << text("-b:a") << QString::number(plan.audioBitRate);
        // Opus has no 44.1 kHz mode and MP3 nothing above 48 kHz, so the rate is set instead of
        // being taken from the source.
        if (plan.audioEncoder == QLatin1String("libopus") || plan.audioEncoder == QLatin1String("libmp3lame"))
            args << text("-ar") << text("48000");
    }
    // Moves the index to the front of the finished file, so that playback can begin before all of
    // it is read.
    if (plan.supportsFastStart)
        args << text("-movflags") << text("+faststart");
    // From the extension m4v ffmpeg would choose its ipod muxer, which accepts fewer codecs.
    if (plan.outputExtension == QLatin1String("m4v"))
        args << text("-f") << text("mp4");
    return args;
}

// ffmpeg's libx265 wrapper takes the pass from the x265 parameters, the other encoders from
// "-pass". Both passes must be given the same log path, as the second reads what the first wrote.
QStringList passArguments(const CompressionPlan& plan, const QString& passLog, int pass)
{
    if (plan.usesHEVC) {
        // The path sits inside a colon-separated list and needs escaping: "/a:b/log" becomes
        // "/a\:b/log". It is filled in last, so a "%1" in the folder's name is not taken for a
        // placeholder.
        return {text("-x265-params"),
                x265Parameters(QStringLiteral("pass=%1:stats=%2").arg(pass).arg(optionValue(passLog)))};
    }
    // Here the path is an argument of its own and goes in unescaped.
    return {text("-pass"), QString::number(pass), text("-passlogfile"), passLog};
}

// Gives one of three shapes: two passes (with a one-pass fallback for MPEG-4), one software run,
// or a hardware run with the software run as fallback.
VideoToolCommand compress(const VideoToolContext& context)
{
    const ConversionMediaInfo& info = context.infos.first();
    const CompressionOptions& options = context.request.compression;
    const CompressionPlan plan = CompressionPlan::make(info, options);

    VideoToolCommand command;
    command.outputExtension = plan.outputExtension;
    command.outputLocation = resultLocation(context, plan.outputExtension);
    command.expectedDuration = sourceDuration(context);
    // Without its sound the result ends with the picture, which may be before the end of the
    // source.
    command.plannedLength = plan.removesAudio ? pictureLength(context) : sourceDuration(context);

    // The "?" in the audio map below lets a source without sound through; without it ffmpeg would
    // stop with an error.
    QStringList inputAndMaps{text("-i"), inputPath(context), text("-map"), text("0:v:0")};
    if (!plan.removesAudio)
        inputAndMaps << text("-map") << text("0:a:0?");
    const QString scale = scaleFilter(plan, info);
    QStringList prefix = baseArguments() + inputAndMaps;
    if (!scale.isEmpty())
        prefix << text("-vf") << scale;

    const QStringList audio = audioArguments(plan);

    if (plan.usesTwoPass) {
        const QString passLog = QDir(context.temporaryFolder).absoluteFilePath(QStringLiteral("compression-pass"));
        // Both passes share these arguments, since the statistics of the first fit the second only
        // if the encoder is set up alike. The flag holds back the x265 parameters, which
        // passArguments adds in full.
        const QStringList video = softwareVideo(plan, options, true);
        // This pass is run for its statistics alone: the null muxer discards the picture, and
        // "-an" overrides the audio map in the prefix, so no time goes into sound.
        command.firstPassRun = prefix + video + passArguments(plan, passLog, 1) +
                               QStringList{text("-an"), text("-f"), text("null"), text("/dev/null")};
        command.mainRun = prefix + video + audio + passArguments(plan, passLog, 2);
        command.mainRun << command.outputLocation;
        if (plan.encoder == CompressionEncoder::mpeg4) {
            // The same average bit rate without the statistics of a first pass.
            command.onePassRun = prefix + softwareVideo(plan, options, false) + audio;
            command.onePassRun->append(command.outputLocation);
        }
        return command;
    }

    QStringList softwareVideoList = softwareVideo(plan, options, false);
    if (options.usesTargetSize && plan.encoder != CompressionEncoder::mpeg4 &&
        plan.encoder != CompressionEncoder::vp9) {
        // A size the user asked for is a cap: one pass of average bit rate alone overshoots short or
        // busy clips by far (twice the size on a few seconds of grain), a rate buffer keeps it close.
        const QString rate = QString::number(plan.videoBitRate);
        // A buffer as large as the rate holds one second of video: at 2000000, ten seconds can
        // take at most 20000000 bits plus one buffer of 2000000.
        softwareVideoList << text("-maxrate") << rate << text("-bufsize") << rate;
    }
    // Built before the hardware is asked for, as it serves either as the only run or as the
    // fallback.
    QStringList software = prefix + softwareVideoList + audio;
    software << command.outputLocation;

    std::optional<HardwareEncoderProfile> hardware;
    // The function is called only when the plan wants hardware, and tested first because calling
    // an empty std::function throws.
    if (plan.usesHardware && context.hardwareProfile)
        hardware = context.hardwareProfile();
    // Empty when no profile was asked for or found, and also when the profile has no encoder for
    // this codec. A name that is not empty therefore proves that hardware holds a value, which the
    // code after the early return relies on.
    const QString encoder = !hardware ? QString() : plan.usesHEVC ? hardware->hevcEncoder : hardware->h264Encoder;
    if (encoder.isEmpty()) {
        // No hardware encoder on this computer: one software run.
        command.mainRun = software;
        return command;
    }

    // The hardware's own filters (frame upload) follow the scale in one chain: ffmpeg keeps only the last
    // "-vf" it is given.
    QStringList filters;
    if (!scale.isEmpty())
        filters << scale;
    QStringList encoderArguments;
    // Splits the profile's arguments: "-vf", "format=nv12,hwupload", "-x", "1" leaves "-x", "1"
    // for the encoder and puts the filter behind the scale. The ++i skips the value already taken,
    // and the bound keeps a "-vf" at the very end from reading past the list.
    for (qsizetype i = 0; i < hardware->encoderArguments.size(); ++i) {
        const QString& argument = hardware->encoderArguments.at(i);
        if (argument == QLatin1String("-vf") && i + 1 < hardware->encoderArguments.size())
            filters << hardware->encoderArguments.at(++i);
        else
            encoderArguments << argument;
    }
    // The profile's input arguments must stand before "-i" to affect the input. The list starts
    // from inputAndMaps and not from prefix, which may already contain a "-vf".
    QStringList main = baseArguments() + hardware->inputArguments + inputAndMaps;
    if (!filters.isEmpty())
        main << text("-vf") << filters.join(QLatin1Char(','));
    main << text("-c:v") << encoder << encoderArguments << text("-b:v") << QString::number(plan.videoBitRate);
    // Uploaded frames live in the device's memory, where a plain software pixel format cannot be
    // asked for.
    if (!hardware->uploadsFrames)
        main << text("-pix_fmt") << text("yuv420p");
    main << fastStartTag(plan) << audio << command.outputLocation;
    command.mainRun = main;
    command.softwareRun = software;
    return command;
}

// --- speed, audio, trim ---

VideoToolCommand speed(const VideoToolContext& context)
{
    // The negated test also turns NaN away, which "factor < 0.25 || factor > 4" would let through.
    // tempoChain and the division below depend on it.
    const double factor = context.request.speed;
    if (!(factor >= 0.25 && factor <= 4))
        throw DownloadError::commandFailed(QStringLiteral("Speed must be between 0.25× and 4×."));
    // Dividing the timestamps by 2 plays 60 seconds in 30; tempoChain gives the sound the same
    // factor so that both stay together.
    QStringList args{text("-i"),    inputPath(context), text("-map"),
                     text("0:v:0"), text("-vf"),        QStringLiteral("setpts=PTS/") + NumberText::decimal(factor)};
    args << standardVideo();
    // The sound is mapped without "?" because the probe has found it; a silent source gets no
    // audio filter at all.
    if (context.infos.first().audioCodec)
        args << text("-map") << text("0:a:0") << text("-af") << tempoChain(factor) << standardAudio();
    else
        args << text("-an");
    return single(context, args, text("mp4"), sourceDuration(context) / factor);
}

// The picture is copied untouched, so the container has to suit the source's codec.
VideoToolCommand removeAudio(const VideoToolContext& context)
{
    const QStringList args{text("-i"),   inputPath(context), text("-map"), text("0:v:0"),
                           text("-c:v"), text("copy"),       text("-an")};
    VideoToolCommand command = single(context, args, copyContainer(context.infos.first()), sourceDuration(context));
    command.plannedLength = pictureLength(context);
    return command;
}

VideoToolCommand replaceAudio(const VideoToolContext& context)
{
    // apad adds silence without end and "-shortest" stops at the picture: 40 seconds of sound
    // under a 60 second picture give 60 seconds. Without apad the picture would be cut to 40;
    // without "-shortest" the padding would never finish.
    const QStringList args{
        text("-i"),       inputPath(context), text("-i"),   context.request.secondary.value_or(QString()),
        text("-map"),     text("0:v:0"),      text("-map"), text("1:a:0"),
        text("-c:v"),     text("copy"),       text("-c:a"), text("aac"),
        text("-b:a"),     text("192k"),       text("-af"),  text("apad"),
        text("-shortest")};
    // The new sound is padded or cut to the picture.
    VideoToolCommand command = single(context, args, copyContainer(context.infos.first()), sourceDuration(context));
    command.plannedLength = pictureLength(context);
    return command;
}

VideoToolCommand trimSplit(const VideoToolContext& context)
{
    const VideoToolRequest& request = context.request;
    const double duration = sourceDuration(context);
    const bool parts = request.trim.mode == TrimMode::splitIntoParts;
    const bool markers = request.trim.mode == TrimMode::splitAtMarkers;
    // Whatever is not one of the two split modes is a single clip.
    if (!parts && !markers) {
        // "-ss" before "-i" seeks in the input, and "-t" is a length, not an end: 10 to 25 gives
        // "-t" 15. The streams are encoded anew, so the cut need not fall on a key frame.
        QStringList args{text("-ss"),  NumberText::decimal(request.start),
                         text("-i"),   inputPath(context),
                         text("-t"),   NumberText::decimal(request.end - request.start),
                         text("-map"), text("0:v:0"),
                         text("-map"), text("0:a:0?")};
        args << standardVideo() << standardAudio();
        VideoToolCommand command = single(context, args, text("mp4"), request.end - request.start);
        // The requested end may lie slightly behind the input's, so the length to be reached is
        // limited to what the source has.
        command.plannedLength = rangeLength(context, duration);
        return command;
    }

    QStringList args{text("-i"), inputPath(context), text("-map"), text("0:v:0"), text("-map"), text("0:a:0?")};
    args << standardVideo() << standardAudio();
    if (markers) {
        QList<double> kept;
        for (double time : request.trim.splitTimes) {
            // With a duration of 60, the markers -5, 0, 30 and 60 leave only 30, since a cut at
            // either end would make an empty part. NaN fails the first comparison; infinity needs
            // the second test when the duration is unknown.
            if (time > 0 && std::isfinite(time) && (duration <= 0 || time < duration))
                kept << time;
        }
        // The segment muxer expects its times in rising order, while markers may arrive in any.
        std::sort(kept.begin(), kept.end());
        if (kept.isEmpty())
            throw DownloadError::commandFailed(QStringLiteral("Add a valid split marker inside the video."));
        QStringList times;
        for (double time : kept)
            times << NumberText::fixed(time, 6);
        const QString list = times.join(QLatin1Char(','));
        // A segment can begin only at a key frame, so the encoder is made to place one at each
        // marker. Both options share one string, so their times cannot differ by rounding.
        args << text("-force_key_frames") << list << text("-f") << text("segment") << text("-segment_times") << list;
    } else {
        const QString length = NumberText::decimal(request.trim.segmentLength);
        // n_forced counts the key frames forced so far. With a length of 10 the test is t >= 0,
        // then 10, then 20, which puts a key frame at the start of each part.
        args << text("-force_key_frames") << QStringLiteral("expr:gte(t,n_forced*%1)").arg(length) << text("-f")
             << text("segment") << text("-segment_time") << length;
    }
    // Frames rarely fall exactly on a cut, so a key frame up to 0.05 seconds early still starts
    // the part: 9.98 counts for 10. The timestamps are reset so that each part begins near zero.
    args << text("-segment_time_delta") << text("0.05") << text("-reset_timestamps") << text("1");

    // Filled without single, whose output is one file named "result".
    VideoToolCommand command;
    command.outputExtension = text("mp4");
    // The segment muxer reads the whole path as a pattern: a "%" of the folder must stay a "%".
    QString folder = QDir(context.temporaryFolder).absolutePath();
    folder.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The muxer counts from 0, so the first part is part-000.mp4. Only this "%" may remain single.
    command.outputLocation = folder + QStringLiteral("/part-%03d.mp4");
    command.mainRun = baseArguments() + args;
    command.mainRun << command.outputLocation;
    command.expectedDuration = duration;
    command.plannedLength = duration;
    command.segmenting = true;
    return command;
}

// --- crop, merge, subtitles, cleanup, GIF ---

VideoToolCommand cropResize(const VideoToolContext& context)
{
    const VideoToolRequest& request = context.request;
    const QSize canvas = outputcanvas::size(request.crop.canvas);
    // A zoom of 1 takes the largest area of the canvas's shape; anything below would ask for more
    // than the picture has.
    const QString zoom = NumberText::decimal(clamped(request.crop.zoom, 1, 4));
    const QString x = NumberText::decimal(clamped(request.crop.x, 0, 1));
    const QString y = NumberText::decimal(clamped(request.crop.y, 0, 1));
    const QString w = QString::number(canvas.width());
    const QString h = QString::number(canvas.height());
    // 1920x1080 on a 1080x1920 canvas at zoom 1: the width is min(1920, 607.5), made even as 606,
    // the height 1080. x = 0.5 puts the left edge at (1920-606)*0.5 = 657; 0 and 1 are the two
    // borders. The area is then scaled to the canvas, and setsar=1 removes the slight pixel
    // distortion left by the rounding.
    const QString filter = QStringLiteral("crop=trunc(min(iw\\,ih*%1/%2)/%3/2)*2:trunc(min(ih\\,iw*%2/%1)/%3/2)*2:"
                                          "(iw-ow)*%4:(ih-oh)*%5,scale=%1:%2:flags=lanczos,setsar=1")
                               .arg(w, h, zoom, x, y);
    QStringList args{text("-i"),   inputPath(context), text("-map"), text("0:v:0"),
                     text("-map"), text("0:a:0?"),     text("-vf"),  filter};
    args << standardVideo() << standardAudio();
    return single(context, args, text("mp4"), sourceDuration(context));
}

// Joins the clips in one filter graph. The join needs a sound for each picture, so clips without
// one are paired with generated silence.
VideoToolCommand merge(const VideoToolContext& context)
{
    const QStringList& inputs = context.request.inputs;
    const qsizetype count = inputs.size();
    QStringList args;
    // For each clip, the number of the ffmpeg input that supplies its sound.
    QList<qsizetype> audioSources;
    QList<qsizetype> silent;
    double total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        args << text("-i") << inputs.at(i);
        const ConversionMediaInfo& info = context.infos.at(i);
        // A clip of unknown length adds nothing, so the total can be shorter than the result.
        if (info.duration)
            total += *info.duration;
        if (info.audioCodec) {
            audioSources << i;
        } else {
            // The silent inputs follow all real ones. With three clips and no sound in the second,
            // audioSources becomes 0, 3, 2. The size must be read before the clip is added to
            // silent.
            audioSources << count + silent.size();
            silent << i;
        }
    }
    for (qsizetype i : silent) {
        // anullsrc never ends by itself, so each one is limited to its clip's length, or to 0.1
        // seconds if that is unknown or shorter. "-t" stands before the "-i" it limits.
        const double length = std::max(context.infos.at(i).duration.value_or(0.1), 0.1);
        args << text("-f") << text("lavfi") << text("-t") << NumberText::decimal(length) << text("-i")
             << text("anullsrc=channel_layout=stereo:sample_rate=48000");
    }
    QStringList parts;
    QString labels;
    for (qsizetype i = 0; i < count; ++i) {
        // The join needs equal size, pixel shape and format, and each clip starting at zero. A
        // 1080x1920 clip becomes 405x720 and is centred on 1280x720 instead of being stretched.
        parts << QStringLiteral("[%1:v:0]setpts=PTS-STARTPTS,scale=1280:720:force_original_aspect_ratio=decrease,"
                                "pad=1280:720:(ow-iw)/2:(oh-ih)/2,setsar=1,fps=30,format=yuv420p[v%1]")
                     .arg(i);
        // Every clip's sound in one format before the join: left to itself, the join would take the first
        // clip's layout, and a mono first clip would fold every later stereo clip into mono.
        parts << QStringLiteral("[%1:a:0]aresample=48000:async=1:first_pts=0,aformat=sample_fmts=fltp:sample_rates="
                                "48000:channel_layouts=stereo,asetpts=PTS-STARTPTS[a%2]")
                     .arg(audioSources.at(i))
                     .arg(i);
        // concat reads its inputs clip by clip, picture before sound: [v0][a0][v1][a1].
        labels += QStringLiteral("[v%1][a%1]").arg(i);
    }
    parts << labels + QStringLiteral("concat=n=%1:v=1:a=1[v][a]").arg(count);
    // No "-pix_fmt" as in standardVideo, since each clip leaves its filters as yuv420p.
    args << text("-filter_complex") << parts.join(QLatin1Char(';')) << text("-map") << text("[v]") << text("-map")
         << text("[a]") << text("-c:v") << text("libx264") << text("-preset") << text("veryfast") << text("-crf")
         << text("22") << standardAudio();
    return single(context, args, text("mp4"), total);
}

VideoToolCommand subtitles(const VideoToolContext& context)
{
    const QString subtitleFile = context.request.secondary.value_or(QString());
    if (context.request.subtitleMode == SubtitleMode::burnIn) {
        // The name is fixed except for the suffix, so the name of the user's file stays out of the
        // filter text. The folder may still contain special characters, hence filterValue.
        const QString copy =
            QDir(context.temporaryFolder)
                .absoluteFilePath(QStringLiteral("captions.") + QFileInfo(subtitleFile).suffix().toLower());
        QStringList args{
            text("-i"),   inputPath(context), text("-map"), text("0:v:0"),
            text("-map"), text("0:a:0?"),     text("-vf"),  QStringLiteral("subtitles=filename=") + filterValue(copy)};
        args << standardVideo() << standardAudio();
        VideoToolCommand command = single(context, args, text("mp4"), sourceDuration(context));
        command.captionsCopy = copy;
        return command;
    }
    // The subtitles become a track of their own beside the copied streams. The result is Matroska
    // because MP4 cannot hold SubRip text.
    const QStringList args{text("-i"),   inputPath(context), text("-i"),   subtitleFile,  text("-map"), text("0:v:0"),
                           text("-map"), text("0:a:0?"),     text("-map"), text("1:s:0"), text("-c:v"), text("copy"),
                           text("-c:a"), text("copy"),       text("-c:s"), text("srt")};
    return single(context, args, text("mkv"), sourceDuration(context));
}

VideoToolCommand cleanup(const VideoToolContext& context)
{
    const AudioCleanup mode = context.request.cleanup;
    // Loudness normalisation applies unless one of the other modes replaces it. The 3 dB boost is
    // about 1.41 times the amplitude, which would lift a peak of 0.8 to 1.13, past full scale; the
    // limiter behind it holds such peaks down.
    QString filter = text("loudnorm=I=-16:TP=-1.5:LRA=11");
    if (mode == AudioCleanup::reduceNoise)
        filter = text("afftdn=nf=-25");
    else if (mode == AudioCleanup::boostQuiet)
        filter = text("volume=3dB,alimiter=limit=0.95");
    // The sound is mapped without "?", so a file without any makes the run fail instead of giving
    // back an unchanged copy.
    QStringList args{text("-i"),    inputPath(context), text("-map"), text("0:v:0"), text("-map"),
                     text("0:a:0"), text("-c:v"),       text("copy"), text("-af"),   filter};
    args << standardAudio();
    // loudnorm works at 192 kHz and hands that rate on; bring it back to a normal one.
    if (filter.startsWith(QLatin1String("loudnorm")))
        args << text("-ar") << text("48000");
    return single(context, args, copyContainer(context.infos.first()), sourceDuration(context));
}

VideoToolCommand gif(const VideoToolContext& context)
{
    const VideoToolRequest& request = context.request;
    const QString start = NumberText::decimal(request.start);
    const QString length = NumberText::decimal(request.end - request.start);
    // A height of -1 keeps the proportions. Both runs use this same chain, so the palette is
    // measured on the very pixels it will colour.
    const QString picture =
        QStringLiteral("fps=%1,scale=%2:-1:flags=lanczos").arg(request.gif.fps).arg(request.gif.width);
    const QString palette = QDir(context.temporaryFolder).absoluteFilePath(QStringLiteral("palette.png"));

    // The palette in a run of its own: one graph that both measures and encodes would hold every frame of
    // the clip in memory until the palette is known.
    QStringList paletteRun = baseArguments();
    // "-update 1" lets the image muxer write one plain file where it would expect a numbered
    // pattern.
    paletteRun << text("-ss") << start << text("-i") << inputPath(context) << text("-t") << length << text("-vf")
               << picture + QStringLiteral(",palettegen=stats_mode=diff") << text("-an") << text("-update") << text("1")
               << palette;

    // The palette is read by the image demuxer, which would take a "%" of the folder for a frame number.
    QStringList args{text("-ss"),
                     start,
                     text("-i"),
                     inputPath(context),
                     text("-f"),
                     text("image2"),
                     text("-pattern_type"),
                     text("none"),
                     text("-i"),
                     palette,
                     text("-t"),
                     length,
                     text("-filter_complex"),
                     QStringLiteral("[0:v]%1[x];[x][1:v]paletteuse=dither=bayer[out]").arg(picture),
                     text("-map"),
                     text("[out]"),
                     text("-an")};
    VideoToolCommand command = single(context, args, text("gif"), request.end - request.start);
    command.plannedLength = rangeLength(context, pictureLength(context)); // a GIF has no sound
    command.paletteRun = paletteRun;
    return command;
}

} // namespace

// With "-y" an existing output is replaced, and "-nostdin" keeps ffmpeg from waiting for keys.
// Progress goes to standard output every 0.1 seconds, which leaves standard error to the error
// messages.
QStringList baseArguments()
{
    return {text("-y"),        text("-nostdin"),  text("-hide_banner"),
            text("-loglevel"), text("error"),     text("-stats_period"),
            text("0.1"),       text("-progress"), text("pipe:1")};
}

QString copyContainer(const ConversionMediaInfo& info)
{
    static const QStringList mp4Codecs{text("h264"), text("hevc"), text("av1"), text("mpeg4")};
    // An unknown codec is looked up as an empty string, is not in the list and so gets Matroska,
    // which takes nearly any codec.
    return mp4Codecs.contains(info.videoCodec.value_or(QString())) ? text("mp4") : text("mkv");
}

VideoToolCommand build(const VideoToolContext& context)
{
    // There is no default label, so compilers can warn when a new tool has no case. A value
    // outside the enumerators falls through to the throw.
    switch (context.request.tool) {
    case VideoTool::compress:
        return compress(context);
    case VideoTool::speed:
        return speed(context);
    case VideoTool::removeAudio:
        return removeAudio(context);
    case VideoTool::replaceAudio:
        return replaceAudio(context);
    case VideoTool::trimSplit:
        return trimSplit(context);
    case VideoTool::cropResize:
        return cropResize(context);
    case VideoTool::merge:
        return merge(context);
    case VideoTool::subtitles:
        return subtitles(context);
    case VideoTool::cleanup:
        return cleanup(context);
    case VideoTool::gif:
        return gif(context);
    }
    throw DownloadError::commandFailed(QStringLiteral("FFmpeg could not process this file."));
}

// Halves or doubles until the rest fits one filter: 3 gives "atempo=2,atempo=1.5" and 0.25 gives
// "atempo=0.5,atempo=0.5". The speed must be finite and above 0, or a loop would never end.
QString tempoChain(double speed)
{
    double tempo = speed;
    QStringList filters;
    while (tempo < 0.5) {
        filters << text("atempo=0.5");
        tempo *= 2;
    }
    while (tempo > 2) {
        filters << text("atempo=2");
        tempo /= 2;
    }
    filters << QStringLiteral("atempo=") + NumberText::decimal(tempo);
    return filters.join(QLatin1Char(','));
}

QString filterValue(const QString& value)
{
    // The graph parser removes one layer of escapes before the filter reads its options, so the
    // order matters: "a:b" becomes "a\:b" and then "a\\:b".
    return escaped(optionValue(value), QStringLiteral("\\'[],;"));
}

} // namespace VideoToolCommands

/*
 * Checks the conversion engine from preset to finished file without starting ffmpeg. A preset and
 * the codecs of the source decide whether the file can be cloned, its streams copied or its video
 * encoded; that choice yields the argument list, the text shown to the user and the target bit
 * rate. Later tests feed ffmpeg's progress lines and error messages to the parser, then hold the
 * produced streams and their length against the plan. The media() helper describes sources by
 * hand, so no real media is read, and files are created only for the output name test.
 */
#include "ConverterMedia.h"

#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionCommand.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ffmpeg/ConversionProgressParser.h"
#include "engine/ffmpeg/ResultLength.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <vector>

using namespace ConversionService;

namespace {

// Describes a file by its streams. A null codec leaves that field as it was constructed, which
// stands for a missing stream; height and bit rate stay empty unless a test depends on them.
ConversionMediaInfo media(const char* video, const char* pixel, const char* audio, std::optional<int> height = {},
                          std::optional<qint64> bitRate = {})
{
    ConversionMediaInfo info;
    if (video)
        info.videoCodec = QString::fromLatin1(video);
    if (pixel)
        info.pixelFormat = QString::fromLatin1(pixel);
    if (audio)
        info.audioCodec = QString::fromLatin1(audio);
    info.height = height;
    info.bitRate = bitRate;
    return info;
}

// Joins the arguments from the first occurrence of an option to the end, so a test can skip the
// common start. If the option is missing the result is empty and the comparison fails, instead of
// the whole list being accepted.
QString tail(const QStringList& args, const QString& from)
{
    const qsizetype at = args.indexOf(from);
    return at < 0 ? QString() : args.mid(at).join(QLatin1Char(' '));
}

} // namespace

TEST(ConversionPresetTable, FieldsAndRawValues)
{
    const QList<ConversionPreset>& all = ConversionPresets::allCases();
    // The loop below indexes seven entries with at(), so a different size must stop the test here.
    // The lists that follow are parallel: position i in each belongs to preset i, and a new preset
    // needs an entry in all of them.
    ASSERT_EQ(all.size(), 7);
    const QStringList raw = {"mp4H264", "mp4HEVC", "movH264", "mkvOriginal", "webmVP9", "mp3Audio", "m4aAudio"};
    const QStringList titles = {"MP4 · H.264", "MP4 · HEVC",  "MOV · H.264", "MKV · Original",
                                "WebM · VP9",  "MP3 · Audio", "M4A · Audio"};
    const QStringList details = {
        "Best compatibility · recommended", "Smaller files · modern devices", "For video editing",
        "Fastest · keeps original codecs",  "For the web · may take longer",  "Audio only · widely supported",
        "Audio only · AAC quality"};
    const QStringList extensions = {"mp4", "mp4", "mov", "mkv", "webm", "mp3", "m4a"};
    const QStringList suffixes = {"H264", "HEVC", "MOV", "MKV", "WebM", "MP3", "M4A"};
    for (int i = 0; i < 7; ++i) {
        const ConversionPreset preset = all.at(i);
        EXPECT_EQ(ConversionPresets::rawValue(preset), raw.at(i));
        // The raw value must lead back to the same preset, so a stored or passed name can be read
        // again.
        EXPECT_EQ(ConversionPresets::fromRawValue(raw.at(i)), preset);
        EXPECT_EQ(ConversionPresets::title(preset), titles.at(i));
        EXPECT_EQ(ConversionPresets::detail(preset), details.at(i));
        EXPECT_EQ(ConversionPresets::fileExtension(preset), extensions.at(i));
        EXPECT_EQ(ConversionPresets::fileSuffix(preset), suffixes.at(i));
        // The two audio presets stand at the end, at positions 5 and 6.
        EXPECT_EQ(ConversionPresets::isAudioOnly(preset), i >= 5);
    }
    // Checks the code point itself, since a similar-looking dot in both title lists would go
    // unnoticed.
    EXPECT_TRUE(ConversionPresets::title(ConversionPreset::mp4H264).contains(QChar(0x00B7)));
    // The match is exact: another case, a leading space or an empty string gives no preset instead
    // of a near one.
    EXPECT_EQ(ConversionPresets::fromRawValue("MP4H264"), std::nullopt);
    EXPECT_EQ(ConversionPresets::fromRawValue(" mp4H264"), std::nullopt);
    EXPECT_EQ(ConversionPresets::fromRawValue(""), std::nullopt);
}

TEST(ConversionTargetBitRate, Table)
{
    struct Case {
        std::optional<int> height;
        std::optional<qint64> bitRate;
        bool hevc;
        qint64 expected;
    };
    // The result is the source rate times 1.5 for H.264 or 1.1 for HEVC, raised to a minimum for
    // the height and capped at 80,000,000. With 8,000,000 at 1080 lines this is 12,000,000 or
    // 8,800,000. The minimum steps up at 1080, 1440 and 2160 lines, so 1439 still uses the 1080
    // step. An unknown height uses the lowest step, and an unknown, zero or negative rate leaves
    // just the minimum. The largest 64-bit rate must reach the cap without overflowing.
    const Case cases[] = {
        {1080, 4'000'000, false, 9'000'000}, // floor wins over 6,000,000
        {1080, 8'000'000, false, 12'000'000},
        {1080, 70'000'000, false, 80'000'000}, // capped
        {1080, 8'000'000, true, 8'800'000},
        {std::nullopt, std::nullopt, false, 5'000'000},
        {std::nullopt, std::nullopt, true, 3'000'000},
        {1079, 0, false, 5'000'000},
        {1439, 0, true, 6'000'000},
        {1440, 0, false, 16'000'000},
        {1440, 0, true, 10'000'000},
        {2159, 0, true, 10'000'000},
        {2160, 0, false, 28'000'000},
        {4320, 0, true, 16'000'000},
        {720, 3'333'333, false, 5'000'000},
        {720, 3'333'335, false, 5'000'002}, // truncated toward zero
        {720, std::numeric_limits<qint64>::max(), true, 80'000'000},
        {720, -9'000'000, false, 5'000'000},
    };
    for (const Case& c : cases) {
        // The trace prints -1 for an empty height or rate.
        SCOPED_TRACE(testing::Message() << c.height.value_or(-1) << " " << c.bitRate.value_or(-1) << " " << c.hevc);
        EXPECT_EQ(targetBitRate(media("h264", "yuv420p", nullptr, c.height, c.bitRate), c.hevc), c.expected);
    }
}

TEST(ConversionMethodText, Table)
{
    struct Case {
        VideoStrategy strategy;
        ConversionPreset preset;
        const char* audio;
        const char* expected;
    };
    // An encoding strategy decides the text alone, whatever the audio. With copy, the audio codec
    // decides: the mp4 preset keeps aac, the webm preset opus and vorbis, and the mkv preset even
    // pcm_s16le. A missing audio stream counts as compatible, since nothing has to be encoded. For
    // the audio presets, copy says nothing about the sound, which may still be encoded.
    const Case cases[] = {
        {VideoStrategy::hardwareH264, ConversionPreset::mp4H264, "opus", "Hardware encoding"},
        {VideoStrategy::hardwareHEVC, ConversionPreset::mp4HEVC, "aac", "Hardware encoding"},
        {VideoStrategy::softwareH264, ConversionPreset::movH264, "aac", "Fast software encoding"},
        {VideoStrategy::softwareHEVC, ConversionPreset::mp4HEVC, nullptr, "Fast software encoding"},
        {VideoStrategy::softwareVP9, ConversionPreset::webmVP9, "aac", "Fast software encoding"},
        {VideoStrategy::copy, ConversionPreset::mp4H264, "aac", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::mp4H264, nullptr, "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::mp4H264, "mp3", "Copying video · encoding audio"},
        {VideoStrategy::copy, ConversionPreset::mkvOriginal, "pcm_s16le", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::webmVP9, "opus", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::webmVP9, "vorbis", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::webmVP9, "aac", "Copying video · encoding audio"},
        {VideoStrategy::copy, ConversionPreset::mp3Audio, "mp3", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::mp3Audio, "aac", "Fast audio encoding"},
        {VideoStrategy::copy, ConversionPreset::m4aAudio, "aac", "Copying compatible streams"},
        {VideoStrategy::copy, ConversionPreset::m4aAudio, "mp3", "Fast audio encoding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(methodText(c.strategy, c.preset, media("h264", "yuv420p", c.audio)), QString::fromUtf8(c.expected));
    }
}

TEST(ConversionArguments, PresetsAndStrategies)
{
    // The space must stay inside a single argument; the list goes to the process without a shell,
    // so no quoting is added.
    const QString in = "/media/in put.mkv";
    const QString out = "/out/.Vantle-X.mp4";
    // The start shared by all software runs. ffmpeg must not wait for keyboard input, may
    // overwrite the output path, and reports progress on standard output every 0.1 seconds.
    // Options ahead of -i apply globally or to the input, so their place matters.
    const QStringList head = {"-y",  "-nostdin",  "-hide_banner", "-loglevel", "error", "-stats_period",
                              "0.1", "-progress", "pipe:1",       "-i",        in};

    // The strategy is copy, yet the sound is encoded: it describes the video, and an audio preset
    // drops that with -vn.
    const auto mp3FromAac = ffmpegArguments(in, media(nullptr, nullptr, "aac"), ConversionPreset::mp3Audio,
                                            VideoStrategy::copy, "/out/a.mp3");
    EXPECT_EQ(mp3FromAac,
              head + QStringList({"-vn", "-map", "0:a:0", "-c:a", "libmp3lame", "-q:a", "2", "/out/a.mp3"}));
    // An mp3 source is already in the right codec, so its sound is copied without another loss of
    // quality.
    EXPECT_EQ(tail(ffmpegArguments(in, media(nullptr, nullptr, "mp3"), ConversionPreset::mp3Audio, VideoStrategy::copy,
                                   "/o.mp3"),
                   "-vn"),
              "-vn -map 0:a:0 -c:a copy /o.mp3");
    // The source has video here, and still nothing but its sound is mapped.
    EXPECT_EQ(tail(ffmpegArguments(in, media("h264", "yuv420p", "mp3"), ConversionPreset::m4aAudio, VideoStrategy::copy,
                                   "/o.m4a"),
                   "-vn"),
              "-vn -map 0:a:0 -c:a aac -b:a 192k /o.m4a");

    const auto copyAll =
        ffmpegArguments(in, media("h264", "yuv420p", "aac"), ConversionPreset::mp4H264, VideoStrategy::copy, out);
    // The question mark in "0:a:0?" makes the audio optional, so a silent source does not end in
    // an error. The whole list is compared here, which also shows that copied video gets no pixel
    // format, tag or bit rate.
    EXPECT_EQ(copyAll, head + QStringList({"-map", "0:v:0", "-map", "0:a:0?", "-c:v", "copy", "-c:a", "copy", out}));

    // The mkv preset keeps both streams as they are, including codecs that the mp4 preset would
    // encode.
    EXPECT_EQ(tail(ffmpegArguments(in, media("hevc", "yuv420p", "mp3"), ConversionPreset::mkvOriginal,
                                   VideoStrategy::copy, "/o.mkv"),
                   "-map"),
              "-map 0:v:0 -map 0:a:0? -c:v copy -c:a copy /o.mkv");
    // Opus fits into WebM and is copied; the aac source in the next check does not and is encoded.
    EXPECT_EQ(tail(ffmpegArguments(in, media("vp9", "yuv420p", "opus"), ConversionPreset::webmVP9, VideoStrategy::copy,
                                   "/o.webm"),
                   "-c:v"),
              "-c:v copy -c:a copy /o.webm");
    EXPECT_EQ(tail(ffmpegArguments(in, media("vp9", "yuv420p", "aac"), ConversionPreset::webmVP9, VideoStrategy::copy,
                                   "/o.webm"),
                   "-c:v"),
              "-c:v copy -c:a libopus /o.webm");
    // An audio encoder is named even though the source has no sound; as the audio mapping is
    // optional, the option then has no stream to act on. For libvpx-vp9, "-b:v 0" together with
    // -crf selects constant quality, where another rate would act as a limit.
    EXPECT_EQ(tail(ffmpegArguments(in, media("h264", "yuv420p", nullptr), ConversionPreset::webmVP9,
                                   VideoStrategy::softwareVP9, "/o.webm"),
                   "-c:v"),
              "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 0 -crf 34 -c:a libopus /o.webm");
    // The software encoders work by quality (-crf) and take no bit rate. The pixel format is
    // forced because the encoder could otherwise keep a source format that the preset does not
    // accept.
    EXPECT_EQ(tail(ffmpegArguments(in, media("hevc", "yuv420p", "aac"), ConversionPreset::movH264,
                                   VideoStrategy::softwareH264, "/o.mov"),
                   "-c:v"),
              "-c:v libx264 -preset ultrafast -crf 22 -pix_fmt yuv420p -tag:v avc1 -c:a copy /o.mov");
    // Here both streams change: the video becomes HEVC and the opus sound becomes aac, which the
    // mp4 presets use.
    EXPECT_EQ(tail(ffmpegArguments(in, media("h264", "yuv420p", "opus"), ConversionPreset::mp4HEVC,
                                   VideoStrategy::softwareHEVC, "/o.mp4"),
                   "-c:v"),
              "-c:v libx265 -preset ultrafast -crf 26 -pix_fmt yuv420p -tag:v hvc1 -c:a aac -b:a 192k /o.mp4");

    // Hardware: the default (VideoToolbox-style) arguments, and a VAAPI profile with its device ahead of
    // the input and frames uploaded by a filter instead of a pixel format.
    const auto source1080 = media("hevc", "yuv420p10le", "aac", 1080, 8'000'000);
    // The bit rate comes from targetBitRate(): 8,000,000 times 1.5 gives the 12,000,000 seen here,
    // and times 1.1 the 8,800,000 of the HEVC run below.
    EXPECT_EQ(
        tail(ffmpegArguments(in, source1080, ConversionPreset::mp4H264, VideoStrategy::hardwareH264, "/o.mp4"), "-c:v"),
        "-c:v h264_videotoolbox -prio_speed 1 -b:v 12000000 -pix_fmt yuv420p -tag:v avc1 -c:a copy /o.mp4");
    const auto vaapi = HardwareEncoder::vaapiProfile("/dev/dri/renderD128");
    const auto hevcArgs =
        ffmpegArguments(in, source1080, ConversionPreset::mp4HEVC, VideoStrategy::hardwareHEVC, "/o.mp4", vaapi);
    // Nine common arguments, two for the device and two for the input make 13. Comparing them in
    // order proves that the device stands before -i.
    EXPECT_EQ(hevcArgs.mid(0, 13),
              QStringList({"-y", "-nostdin", "-hide_banner", "-loglevel", "error", "-stats_period", "0.1", "-progress",
                           "pipe:1", "-vaapi_device", "/dev/dri/renderD128", "-i", in}));
    // There is no -pix_fmt here: the filter converts the frames to nv12 in main memory and then
    // uploads them to the device. The 10-bit source therefore becomes 8-bit.
    EXPECT_EQ(tail(hevcArgs, "-c:v"),
              "-c:v hevc_vaapi -vf format=nv12,hwupload -b:v 8800000 -tag:v hvc1 -c:a copy /o.mp4");
    // The device is given only to hardware runs.
    EXPECT_FALSE(
        ffmpegArguments(in, source1080, ConversionPreset::mp4HEVC, VideoStrategy::softwareHEVC, "/o.mp4", vaapi)
            .contains("-vaapi_device"));
}

TEST(ConversionStreams, CloneValidateAndStrategyTable)
{
    struct Case {
        const char* source;
        const char* video;
        const char* pixel;
        const char* audio;
        ConversionPreset preset;
        // True when the source file can serve as the result unchanged, which needs both matching
        // streams and the extension of the preset.
        bool clone;
        VideoStrategy strategy;
    };
    using P = ConversionPreset;
    using S = VideoStrategy;
    // Rows come in near pairs that differ in one property. "MP4" in capitals is accepted while
    // "m4v" is not, although its streams match. The yuv444p pixel format forces H.264 to be
    // encoded again, whereas 10-bit HEVC can be copied. A picture stream in an mp3 file does not
    // prevent a clone, but a missing sound stream does. Audio presets give copy even when the
    // sound must be encoded, as with alac.
    const Case cases[] = {
        {"/a/x.mp4", "h264", "yuv420p", "aac", P::mp4H264, true, S::copy},
        {"/a/x.MP4", "h264", "yuvj420p", nullptr, P::mp4H264, true, S::copy},
        {"/a/x.mp4", "h264", "yuv420p", "mp3", P::mp4H264, false, S::copy},
        {"/a/x.m4v", "h264", "yuv420p", "aac", P::mp4H264, false, S::copy},
        {"/a/x.mp4", "h264", "yuv444p", "aac", P::mp4H264, false, S::hardwareH264},
        {"/a/x.mkv", "hevc", "yuv420p", "aac", P::mp4H264, false, S::hardwareH264},
        {"/a/x.mov", "h264", "yuv420p", "aac", P::movH264, true, S::copy},
        {"/a/x.mp4", "hevc", "yuv420p10le", "aac", P::mp4HEVC, true, S::copy},
        {"/a/x.mp4", "h264", "yuv420p", "aac", P::mp4HEVC, false, S::hardwareHEVC},
        {"/a/x.mkv", "mpeg4", "yuv420p", "pcm_s16le", P::mkvOriginal, true, S::copy},
        {"/a/x.webm", "vp9", "yuv420p", "opus", P::webmVP9, true, S::copy},
        {"/a/x.webm", "vp8", "yuv420p", "vorbis", P::webmVP9, true, S::copy},
        {"/a/x.webm", "av1", "yuv420p", "opus", P::webmVP9, false, S::softwareVP9},
        {"/a/x.webm", "vp9", "yuv420p", "aac", P::webmVP9, false, S::copy},
        {"/a/x.mp3", nullptr, nullptr, "mp3", P::mp3Audio, true, S::copy},
        {"/a/x.mp3", "png", "rgb24", "mp3", P::mp3Audio, true, S::copy},
        {"/a/x.mp3", nullptr, nullptr, nullptr, P::mp3Audio, false, S::copy},
        {"/a/x.m4a", nullptr, nullptr, "aac", P::m4aAudio, true, S::copy},
        {"/a/x.m4a", nullptr, nullptr, "alac", P::m4aAudio, false, S::copy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const auto info = media(c.video, c.pixel, c.audio);
        EXPECT_EQ(canClone(QString::fromLatin1(c.source), info, c.preset), c.clone);
        // The strategy looks at the streams and not at the file name, so a row can give copy and
        // still not be a clone.
        EXPECT_EQ(videoStrategy(info, c.preset), c.strategy);
        // The produced file is checked against the same stream table, without the extension.
        const bool matches = streamsMatch(info, c.preset);
        // This holds in one direction only: the m4v row has the same streams as the first row but
        // is not cloned because of its extension.
        if (c.clone) {
            EXPECT_TRUE(matches);
        }
        // validate() must agree with streamsMatch() in each row: silent on a match, and an
        // exception with a fixed text otherwise.
        if (matches) {
            EXPECT_NO_THROW(validate(info, c.preset));
        } else {
            try {
                validate(info, c.preset);
                ADD_FAILURE() << "validate accepted a mismatch";
            } catch (const DownloadError& error) {
                EXPECT_EQ(error.errorDescription(), "The converted file did not match the selected format.");
            }
        }
    }
    // Each hardware encoder falls back to the software encoder of the same codec, so the result
    // still fits the preset. A software strategy is returned unchanged.
    EXPECT_EQ(softwareFallback(S::hardwareH264), S::softwareH264);
    EXPECT_EQ(softwareFallback(S::hardwareHEVC), S::softwareHEVC);
    EXPECT_EQ(softwareFallback(S::softwareVP9), S::softwareVP9);
}

TEST(ConversionOutputName, CountsUpPastTakenNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    // Creates an empty file, which is enough to occupy a name.
    auto touch = [&](const QString& name) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // The name is built from the source name, the suffix of the preset and its extension, in the
    // output folder and not beside the source. The first free name has no number.
    EXPECT_EQ(uniqueOutput("/src/Holiday.mov", ConversionPreset::mp4H264, folder), folder + "/Holiday - H264.mp4");
    touch("Holiday - H264.mp4");
    // Counting starts at 2, because the file without a number counts as the first.
    EXPECT_EQ(uniqueOutput("/src/Holiday.mov", ConversionPreset::mp4H264, folder), folder + "/Holiday - H264 2.mp4");
    touch("Holiday - H264 2.mp4");
    // A dangling link still occupies its name.
    ASSERT_TRUE(QFile::link(folder + "/nowhere", folder + "/Holiday - H264 3.mp4"));
    // QFile::exists() follows links and reports a dangling one as missing, so that check alone
    // would offer the name with 3 here.
    EXPECT_EQ(uniqueOutput("/src/Holiday.mov", ConversionPreset::mp4H264, folder), folder + "/Holiday - H264 4.mp4");
    // Only the last extension is dropped; other presets have their own names.
    EXPECT_EQ(uniqueOutput("/src/my.clip.v2.webm", ConversionPreset::m4aAudio, folder),
              folder + "/my.clip.v2 - M4A.m4a");
    // A source without an extension keeps its full name.
    EXPECT_EQ(uniqueOutput("/src/noext", ConversionPreset::mkvOriginal, folder), folder + "/noext - MKV.mkv");
    // The mp4 files for Holiday are still there, but this name differs in suffix and extension, so
    // it needs no number.
    EXPECT_EQ(uniqueOutput("/src/Holiday.mov", ConversionPreset::webmVP9, folder), folder + "/Holiday - WebM.webm");
}

TEST(ConversionProgressParser, Table)
{
    // One input line and what consume() must return for it. When posts is false, the line yields
    // no update and the other two values are not compared.
    struct Step {
        const char* line;
        bool posts;
        double fraction;
        std::optional<qint64> bytes;
    };
    // The rows run through one parser, so their order matters. A total_size line posts nothing
    // itself; its value is remembered and sent with the next time, as 1048576 and later 42 show,
    // and N/A clears it. The fraction is the time divided by 60 seconds: 15 gives 0.25. It is held
    // between 0 and 0.99, so 60 seconds and a full hour both give 0.99. Carriage returns and outer
    // spaces are ignored, and a time that cannot be read posts nothing.
    const Step steps[] = {
        {"out_time=00:00:30.000000", true, 0.5, std::nullopt}, // bytes unknown until total_size arrives
        {"total_size=1048576", false, 0, std::nullopt},
        {"out_time=00:00:15.000000\r", true, 0.25, 1048576},
        {"out_time=-577014:32:22.771719", true, 0.0, 1048576}, // ffmpeg's negative start
        {"out_time=-00:00:07.119000", true, 0.0, 1048576},     // the sign covers the whole time
        {"out_time=-00:00:30.000000", true, 0.0, 1048576},
        {"out_time=00:-01:00.000000", true, 0.0, 1048576},
        {"out_time=00:01:00.000000", true, 0.99, 1048576}, // never 1 while running
        {"out_time=01:00:00.000000", true, 0.99, 1048576},
        {"total_size=N/A", false, 0, std::nullopt},
        {"out_time=00:00:06.000000", true, 0.1, std::nullopt},
        {"total_size=", false, 0, std::nullopt},
        {"total_size=42", false, 0, std::nullopt},
        {"  out_time=00:00:12.000000  ", true, 0.2, 42},
        {"out_time=N/A", false, 0, std::nullopt},
        {"out_time=00:30.0", false, 0, std::nullopt}, // two pieces
        {"out_time=00:00:xx", false, 0, std::nullopt},
        {"out_time=0::0:30", true, 0.5, 42}, // empty pieces dropped
        {"out_time_ms=30000000", false, 0, std::nullopt},
        {"progress=continue", false, 0, std::nullopt},
    };
    // Created outside the loop because the remembered byte count must carry over from row to row.
    ConversionProgressParser parser(60.0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        const auto update = parser.consume(QByteArray(step.line));
        // Later rows depend on the state left by earlier ones, so a mismatch ends the test.
        ASSERT_EQ(update.has_value(), step.posts);
        if (update) {
            ASSERT_TRUE(update->fraction.has_value());
            EXPECT_NEAR(*update->fraction, step.fraction, 1e-9);
            EXPECT_EQ(update->bytes, step.bytes);
        }
    }
    // Progress lines are not kept as messages, even when their value is unreadable or their key is
    // not used. With no message to show, failureMessage() returns a general text.
    EXPECT_TRUE(parser.messages().isEmpty());
    EXPECT_EQ(parser.failureMessage(), "Could not convert this file.");

    // Without a usable duration, times post nothing but the byte count is still kept.
    for (std::optional<double> duration :
         {std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-3.0)}) {
        // A missing, zero or negative duration cannot serve as a divisor, so no fraction can be
        // given.
        ConversionProgressParser noDuration(duration);
        EXPECT_FALSE(noDuration.consume("total_size=7").has_value());
        EXPECT_FALSE(noDuration.consume("out_time=00:00:01.000000").has_value());
        EXPECT_EQ(noDuration.bytes(), 7);
    }
}

TEST(ConversionProgressParser, KeepsTheLastEightMessages)
{
    ConversionProgressParser parser(10.0);
    // Blank lines and progress lines must not take up any of the eight places.
    parser.consume("");
    parser.consume("   ");
    parser.consume("bitrate=  12.0kbits/s");
    for (int i = 1; i <= 10; ++i)
        parser.consume(QByteArray("Error number ") + QByteArray::number(i) + " \xff\r");
    // Ten messages go in and the two oldest drop out, leaving numbers 3 to 10. The invalid byte
    // 0xFF becomes the replacement character U+FFFD instead of cutting the text, and the trailing
    // carriage return is removed.
    ASSERT_EQ(parser.messages().size(), 8);
    EXPECT_EQ(parser.messages().first(), QStringLiteral("Error number 3 \uFFFD"));
    // The newest message is the one reported to the user.
    EXPECT_EQ(parser.failureMessage(), QStringLiteral("Error number 10 \uFFFD"));
}

TEST(ConversionProgressParser, NamesTheWriteFailureFfmpegReported)
{
    // The expected value is the errno of the cause, or 0 when no write failure was named. A
    // closing "progress=end" does not clear a cause found earlier. An input/output error gives way
    // to a more specific one that follows: the row with both expects EDQUOT and not EIO.
    const struct {
        std::vector<const char*> lines;
        int expected;
    } cases[] = {
        // ffmpeg 5.1 exits 0 after these two.
        {{"out_time=00:00:09.900000", "Error writing trailer of /out/.Vantle-1.mp3: No space left on device",
          "Error closing file /out/.Vantle-1.mp3: No space left on device", "progress=end"},
         ENOSPC},
        {{"Could not write header for output file #0 (incorrect codec parameters ?): No space left on device",
          "Error initializing output stream 0:0 -- "},
         ENOSPC},
        {{"/out/.Vantle-2.mp3: Read-only file system"}, EROFS},
        // A path with "=" in it is no progress line; a cause named later wins over an unnamed one.
        {{"Error closing file /a=b/result.mp4: Input/output error"}, EIO},
        {{"Error writing trailer of /tmp/result.mkv: Input/output error",
          "av_interleaved_write_frame(): Disk quota exceeded"},
         EDQUOT},
        {{"total_size=4096", "/in/clip.mp4: Invalid data found when processing input", "progress=end"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.front());
        // A new parser for each row, since a cause found in one would otherwise be carried into
        // the next.
        ConversionProgressParser parser(10.0);
        for (const char* line : c.lines)
            parser.consume(QByteArray(line));
        EXPECT_EQ(parser.writeFailure(), c.expected);
    }
}

// A result is held against the length planned for it: half a second and 1 % of the plan are allowed
// (frame and packet boundaries, a length the header only estimates); a result without a known length, or a
// plan of none, is never called short.
TEST(ConversionResultLength, ToleranceAndPlans)
{
    // The underscore in short_ is there because "short" is a keyword.
    struct Case {
        std::optional<double> measured;
        double planned;
        bool short_;
    };
    // For a plan of 60 seconds the allowance is 0.5 + 0.6 = 1.1, so 59.0 passes and 58.8 is short.
    // For 2 seconds it is 0.52, so the limit is 1.48; for 3600 seconds it is 36.5, so 3570 passes.
    // With a plan of 0.4 the allowance is larger than the plan, and even an empty result passes.
    // NaN is treated as an unknown length.
    const std::vector<Case> cases{
        {60.0, 60.0, false},    {59.0, 60.0, false},         {58.8, 60.0, true}, {13.7, 60.0, true},
        {61.0, 60.0, false},    {1.55, 2.0, false},          {1.4, 2.0, true},   {3570.0, 3600.0, false},
        {3500.0, 3600.0, true}, {std::nullopt, 60.0, false}, {0.0, 0.0, false},  {5.0, -1.0, false},
        {0.0, 0.4, false},      {std::nan(""), 60.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.measured.value_or(-1) << " of " << c.planned);
        EXPECT_EQ(ResultLength::fallsShort(c.measured, c.planned), c.short_);
    }
    // Seconds are rounded to the nearest, so 13.7 reads 0:14. Hours appear when they are needed,
    // and minutes then get two digits: 3723.2 is 1 hour, 2 minutes and 3 seconds. A negative
    // length reads as zero.
    EXPECT_EQ(ResultLength::clockText(13.7), QStringLiteral("0:14"));
    EXPECT_EQ(ResultLength::clockText(60), QStringLiteral("1:00"));
    EXPECT_EQ(ResultLength::clockText(3723.2), QStringLiteral("1:02:03"));
    EXPECT_EQ(ResultLength::clockText(-3), QStringLiteral("0:00"));

    // The converter plans the source's length, or its sound's for the audio presets.
    ConversionMediaInfo source = media("h264", "yuv420p", "aac");
    // The two lengths differ so that the checks below can tell which one was used.
    source.duration = 60;
    source.audioDuration = 50;
    EXPECT_EQ(plannedLength(source, ConversionPreset::webmVP9), 60.0);
    EXPECT_EQ(plannedLength(source, ConversionPreset::mp3Audio), 50.0);
    // When the length of the sound is unknown, the audio preset falls back to that of the whole
    // file.
    source.audioDuration.reset();
    EXPECT_EQ(plannedLength(source, ConversionPreset::m4aAudio), 60.0);
    ConversionMediaInfo produced = media("vp9", "yuv420p", "opus");
    // Far below the limit of 58.9 seconds for this source, so checkLength() must throw. The
    // message shows both lengths through the clock format: 13.7 as 0:14 and 60 as 1:00.
    produced.duration = 13.7;
    try {
        checkLength(produced, source, ConversionPreset::webmVP9);
        ADD_FAILURE() << "a short result passed";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("The converted file is shorter than the selected file (0:14 of "
                                 "1:00), so it was not saved. The selected file may have changed "
                                 "during the conversion. Try again."));
    }
    // Only 0.4 seconds are missing, which is within the allowance of 1.1.
    produced.duration = 59.6;
    EXPECT_NO_THROW(checkLength(produced, source, ConversionPreset::webmVP9));
}

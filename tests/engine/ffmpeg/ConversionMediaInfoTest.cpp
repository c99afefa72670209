/*
 * Checks how a media report is turned into a ConversionMediaInfo and what that object then says
 * about compatibility and playback. The report tests pass literal JSON through parse(), the
 * playable table fills the fields by hand, and the inspect tests run ConversionService::inspect on
 * real files. Expected failures go through commandFailedText, which turns the outcome into a
 * string to compare with the exact user-facing text. Fixture files are made on demand, so a first
 * run also needs a working ffmpeg.
 */
#include "ConverterMedia.h"
#include "MediaFixtures.h"

#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using vantle::test::MediaFixtures;

namespace {

// Exceptions from fromProbeReport pass straight through, which the failure tests rely on.
ConversionMediaInfo parse(const char* json)
{
    return ConversionMediaInfo::fromProbeReport(QByteArray(json));
}

// Runs fn and maps the outcome to a string: the description of a DownloadError, "other: " plus
// what() for a different standard exception, or "no error" if fn returns. The last two never equal
// an expected message, so a failed comparison shows what really happened.
template <typename Fn> QString commandFailedText(Fn&& fn)
{
    try {
        fn();
    } catch (const DownloadError& error) {
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in
        // a function that returns QString.
        EXPECT_EQ(error.kind(), DownloadError::Kind::commandFailed);
        return error.errorDescription();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
    return QStringLiteral("no error");
}

// Shared by the report and inspect tests, since a report without streams and a file that cannot be
// probed must end in the same wording.
const QString kUnreadable = QStringLiteral("This file does not contain readable media.");

} // namespace

TEST(ConversionMediaInfoReport, ReadsFirstStreamsAndFormat)
{
    // The decoys matter: a data stream and one without codec_type come first, and a second video
    // and audio stream follow with other values. Taking the last video stream would give hevc at
    // 640x360, and mixing up the bit rates would surface as 999 or 1.
    const auto info = parse(R"({"streams":[
        {"codec_type":"data","codec_name":"bin_data"},
        {"codec_name":"ghost"},
        {"codec_type":"audio","codec_name":"aac","bit_rate":"128000"},
        {"codec_type":"video","codec_name":"h264","pix_fmt":"yuv420p","width":1920,"height":1080,"bit_rate":"999"},
        {"codec_type":"video","codec_name":"hevc","pix_fmt":"yuv420p10le","width":640,"height":360},
        {"codec_type":"audio","codec_name":"opus","bit_rate":"1"}],
      "format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"12.5","bit_rate":"4000000"}})");
    // The single format_name string is split at its commas, in order.
    EXPECT_EQ(info.containerFormats, (QStringList{"mov", "mp4", "m4a", "3gp", "3g2", "mj2"}));
    EXPECT_EQ(info.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(info.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(info.audioBitRate, 128000);
    EXPECT_EQ(info.duration, 12.5);
    EXPECT_EQ(info.bitRate, 4000000);
    // The report text carries no size here, so the field stays 0. After inspect it holds the size
    // on disk, as the matrix test checks.
    EXPECT_EQ(info.fileSize, 0);
    EXPECT_TRUE(info.compatibleH264());
    EXPECT_FALSE(info.compatibleHEVC());
}

// One report, two readers: the converter describes the first video stream, cover art included, while
// playback takes the first moving picture and tolerates what ffprobe leaves out.
TEST(ConversionMediaInfoReport, ConverterAndPlaybackReadTheirOwnStreams)
{
    const auto info = parse(R"({"streams":[
        {"codec_type":"video","codec_name":"mjpeg","width":600,"height":600,"disposition":{"attached_pic":1}},
        {"codec_type":"video","codec_name":"h264","pix_fmt":"yuv420p","width":1920,"height":1080,
         "avg_frame_rate":"0/0","r_frame_rate":"25/1","side_data_list":[{"rotation":-90}]},
        {"codec_type":"audio","codec_name":"aac"}],
      "format":{"format_name":"mov,mp4","duration":"8.0"}})");
    EXPECT_EQ(info.videoCodec, QStringLiteral("mjpeg"));
    EXPECT_EQ(info.width, 600);
    EXPECT_TRUE(info.hasPicture);
    // The -90 rotation is a quarter turn, so 1920x1080 is shown as 1080x1920. The cover's 600x600
    // plays no part.
    EXPECT_EQ(info.displaySize(), QSize(1080, 1920));
    // An average rate of 0/0 has no value, so the reader falls back to r_frame_rate, 25/1.
    EXPECT_EQ(info.frameRate, 25.0);
    EXPECT_EQ(info.videoLength(), 8.0); // no stream length: the container's
    EXPECT_TRUE(info.hasAudio);

    // A video stream with no codec name and a width that is not a number still counts as a
    // picture. Its size, rate and length are simply unknown.
    const auto partial = parse(R"({"streams":[{"codec_type":"video","width":"wide"}],"format":{"duration":"N/A"}})");
    EXPECT_TRUE(partial.hasPicture);
    EXPECT_TRUE(partial.displaySize().isEmpty());
    EXPECT_EQ(partial.frameRate, std::nullopt);
    EXPECT_EQ(partial.videoLength(), std::nullopt);
    EXPECT_FALSE(partial.hasAudio);
}

TEST(ConversionMediaInfoReport, MalformedFieldsBecomeAbsent)
{
    // Each bad field has the wrong type or form: a number for a name, null, a quoted width, a
    // fractional height. One bad field must not spoil its neighbours, so mp3 is still read beside
    // the "N/A" bit rate.
    const auto info = parse(R"({"streams":[
        {"codec_type":"video","codec_name":7,"pix_fmt":null,"width":"1920","height":1080.5},
        {"codec_type":"audio","codec_name":"mp3","bit_rate":"N/A"}],
      "format":{"format_name":",matroska,,webm,","duration":"N/A","bit_rate":"12x"}})");
    // Leading, doubled and trailing commas leave empty pieces, which are dropped.
    EXPECT_EQ(info.containerFormats, (QStringList{"matroska", "webm"}));
    EXPECT_EQ(info.videoCodec, std::nullopt);
    EXPECT_EQ(info.pixelFormat, std::nullopt);
    EXPECT_EQ(info.width, std::nullopt);
    EXPECT_EQ(info.height, std::nullopt);
    EXPECT_EQ(info.audioCodec, QStringLiteral("mp3"));
    EXPECT_EQ(info.audioBitRate, std::nullopt);
    EXPECT_EQ(info.duration, std::nullopt);
    // The whole string has to be a number, so "12x" is not read as 12.
    EXPECT_EQ(info.bitRate, std::nullopt);

    // Numbers out of range or not finite count as missing, never as garbage.
    const auto big = parse(R"({"streams":[{"codec_type":"video","width":1e300,"height":-5}],
        "format":{"bit_rate":"99999999999999999999","duration":"inf"}})");
    // 1e300 does not fit in an int.
    EXPECT_EQ(big.width, std::nullopt);
    // A negative height that fits in an int is kept, so having a value does not mean it is
    // positive.
    EXPECT_EQ(big.height, -5);
    // Twenty nines are about 1e20, above the signed 64-bit limit of about 9.2e18.
    EXPECT_EQ(big.bitRate, std::nullopt);
    EXPECT_EQ(big.duration, std::nullopt);

    // "format" that is not an object is treated as missing.
    const auto noFormat = parse(R"({"streams":[{"codec_type":"audio","codec_name":"aac"}],"format":[1]})");
    // The audio stream alone makes the report readable, so a bad format costs just the container
    // fields.
    EXPECT_TRUE(noFormat.containerFormats.isEmpty());
    EXPECT_EQ(noFormat.duration, std::nullopt);
}

TEST(ConversionMediaInfoReport, ReportsWithoutStreamsAreUnreadable)
{
    // All of these are valid JSON without a usable stream: an empty list, no list, an array at the
    // top, an object in place of the list, and entries that are not objects.
    for (const char* json : {R"({"streams":[]})", R"({"format":{}})", R"([{"streams":[{}]}])",
                             R"({"streams":{"codec_type":"video"}})", R"({"streams":[1,2]})", R"([])"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(commandFailedText([&] { parse(json); }), kUnreadable);
    }
    // Not JSON at all: the parser's own error, not the media text.
    EXPECT_THROW(parse("{\"streams\":"), std::runtime_error);
    // EXPECT_THROW also accepts types derived from the one it names, so the handlers below put
    // DownloadError first to tell the two failures apart.
    try {
        parse("not json");
        FAIL();
    } catch (const DownloadError&) {
        FAIL() << "a parse failure must not read as unreadable media";
    } catch (const std::runtime_error& error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty());
    }
}

TEST(ConversionMediaInfoPlayable, Table)
{
    // A null codec or pixel pointer means the field is left unset. The two compatible flags depend
    // on video codec and pixel format, while playable also weighs the container names, the path's
    // suffix and the audio codec.
    struct Case {
        const char* path;
        QStringList formats;
        const char* video;
        const char* pixel;
        const char* audio;
        bool compatibleH264;
        bool compatibleHEVC;
        bool playable;
    };
    const QStringList qt = {"mov", "mp4", "m4a", "3gp", "3g2", "mj2"};
    // Most rows change one thing from a playable row. For example, pcm_s16le passes under .mov and
    // fails under .mp4, pcm_f32le fails even under .mov, and .M4V shows that the suffix is matched
    // without regard to case.
    const Case cases[] = {
        {"/m/a.mp4", qt, "h264", "yuv420p", "aac", true, false, true},
        {"/m/a.M4V", qt, "h264", "yuvj420p", "mp3", true, false, true},
        {"/m/a.mov", qt, "h264", "yuv420p", "alac", true, false, true},
        {"/m/a.mp4", {"matroska", "webm"}, "h264", "yuv420p", "aac", true, false, false}, // Matroska named .mp4
        {"/m/a.mkv", qt, "h264", "yuv420p", "aac", true, false, false},
        {"/m/a.mp4", qt, "h264", "yuv444p", "aac", false, false, false},
        {"/m/a.m4v", qt, "hevc", "yuv420p10le", "aac", false, true, true},
        {"/m/a.mp4", qt, "hevc", "yuv420p", nullptr, false, true, true}, // no audio passes
        {"/m/a.mp4", qt, "HEVC", "yuv420p", "aac", false, false, false}, // exact, case-sensitive
        {"/m/a.mov", qt, "h264", "yuv420p", "pcm_s16le", true, false, true},
        {"/m/a.mov", qt, "h264", "yuv420p", "pcm_s24le", true, false, true},
        {"/m/a.mp4", qt, "h264", "yuv420p", "pcm_s16le", true, false, false},
        {"/m/a.mov", qt, "h264", "yuv420p", "pcm_f32le", true, false, false},
        {"/m/a.mp4", qt, "h264", "yuv420p", "opus", true, false, false},
        {"/m/a.mp4", qt, "h264", nullptr, "aac", false, false, false},
        {"/m/a.mp4", qt, nullptr, nullptr, "aac", false, false, false}, // audio only
        {"/m/a.mp4", {"mp4"}, "vp9", "yuv420p", "aac", false, false, false},
        {"/m/noext", qt, "h264", "yuv420p", "aac", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                         .arg(c.path, c.video ? c.video : "-", c.pixel ? c.pixel : "-", c.audio ? c.audio : "-")
                         .toStdString());
        // A fresh object for each row, so optional fields from the previous row cannot linger.
        ConversionMediaInfo info;
        info.containerFormats = c.formats;
        // Assigning from a null pointer would store an empty string in the optional, which is not
        // the same as an absent codec.
        if (c.video)
            info.videoCodec = QString::fromLatin1(c.video);
        if (c.pixel)
            info.pixelFormat = QString::fromLatin1(c.pixel);
        if (c.audio)
            info.audioCodec = QString::fromLatin1(c.audio);
        EXPECT_EQ(info.compatibleH264(), c.compatibleH264);
        EXPECT_EQ(info.compatibleHEVC(), c.compatibleHEVC);
        EXPECT_EQ(info.isPlayableVideo(QString::fromLatin1(c.path)), c.playable);
    }
}

// The real ffprobe over generated files.
TEST(ConversionInspect, MatrixOfRealFiles)
{
    struct Case {
        QString path;
        const char* video;
        const char* pixel;
        const char* audio;
        int width; // 0: absent
        int height;
        bool quickTime; // containerFormats holds mov and mp4
        bool playable;
    };
    // Building this table calls the fixture functions, so files that are not cached yet are made
    // here, and a failed recipe throws before the first row is checked.
    const Case cases[] = {
        {MediaFixtures::mp4(), "h264", "yuv420p", "aac", 640, 360, true, true},
        {convertertest::h264Mp3Mp4(), "h264", "yuv420p", "mp3", 160, 90, true, true},
        {convertertest::h264M4v(), "h264", "yuv420p", "aac", 160, 90, true, true},
        {convertertest::hevc10M4v(), "hevc", "yuv420p10le", "aac", 160, 90, true, true},
        {MediaFixtures::webm(), "vp9", "yuv420p", "opus", 320, 180, false, false},
        {MediaFixtures::hevcMkv(), "hevc", "yuv420p", "aac", 320, 180, false, false},
        {convertertest::pcmMov(), "h264", "yuv420p", "pcm_s16le", 160, 90, true, true},
        {convertertest::matroskaAsMp4(), "h264", "yuv420p", "aac", 160, 90, false, false},
        {convertertest::yuv444Mp4(), "h264", "yuv444p", "aac", 160, 90, true, false},
        {MediaFixtures::videoOnlyMp4(), "h264", "yuv420p", nullptr, 640, 360, true, true},
        {MediaFixtures::wav(), nullptr, nullptr, "pcm_s16le", 0, 0, false, false},
        {MediaFixtures::m4a(), nullptr, nullptr, "aac", 0, 0, true, false},
        // Cover art is reported as a video stream and taken as the first one.
        {convertertest::coverArtMp3(), "png", "rgb24", "mp3", 64, 64, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ConversionMediaInfo info = ConversionService::inspect(c.path);
        // Whole optionals are compared, so an empty codec name would not pass for an absent one.
        EXPECT_EQ(info.videoCodec, c.video ? std::optional<QString>(QString::fromLatin1(c.video)) : std::nullopt);
        EXPECT_EQ(info.pixelFormat, c.pixel ? std::optional<QString>(QString::fromLatin1(c.pixel)) : std::nullopt);
        EXPECT_EQ(info.audioCodec, c.audio ? std::optional<QString>(QString::fromLatin1(c.audio)) : std::nullopt);
        EXPECT_EQ(info.width, c.width ? std::optional<int>(c.width) : std::nullopt);
        EXPECT_EQ(info.height, c.height ? std::optional<int>(c.height) : std::nullopt);
        // Both names are required because ffprobe reports the QuickTime family as one list. The
        // Matroska file named .mp4 gives false here, since the content decides.
        EXPECT_EQ(info.containerFormats.contains("mov") && info.containerFormats.contains("mp4"), c.quickTime);
        EXPECT_EQ(info.isPlayableVideo(c.path), c.playable);
        EXPECT_EQ(info.fileSize, QFileInfo(c.path).size());
        // Guards the dereferences below. A fatal failure ends the test, so later rows are not
        // checked.
        ASSERT_TRUE(info.duration.has_value());
        // The convertertest clips in this table are one second long, and the wide limits leave
        // room for codec padding.
        EXPECT_GT(*info.duration, 0.5);
        EXPECT_LT(*info.duration, 2.5);
        ASSERT_TRUE(info.bitRate.has_value());
        EXPECT_GT(*info.bitRate, 0);
        // Matroska keeps no per-stream bit rate; the QuickTime family and MP3 do.
        if (c.audio && c.quickTime) {
            // value_or(0) turns a missing bit rate into a plain test failure instead of an
            // exception.
            EXPECT_GT(info.audioBitRate.value_or(0), 0);
        }
    }
}

TEST(ConversionInspect, FailuresCarryTheTwoTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file and an empty path share the not-found text, distinct from the unreadable one
    // used for things that exist but hold no media.
    EXPECT_EQ(commandFailedText([&] { ConversionService::inspect(dir.filePath("missing.mp4")); }),
              QStringLiteral("The selected file could not be found."));
    EXPECT_EQ(commandFailedText([&] { ConversionService::inspect(QString()); }),
              QStringLiteral("The selected file could not be found."));
    EXPECT_EQ(commandFailedText([&] { ConversionService::inspect(convertertest::textAsMp4()); }), kUnreadable);
    // An empty file and a folder are not media either.
    QFile empty(dir.filePath("empty.mov"));
    // Opening for writing creates the file, and nothing is written, so it stays at zero bytes.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(commandFailedText([&] { ConversionService::inspect(empty.fileName()); }), kUnreadable);
    EXPECT_EQ(commandFailedText([&] { ConversionService::inspect(dir.path()); }), kUnreadable);
}

TEST(ConversionInspect, RelativeAndProtocolLikeNamesAreReadAsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file whose name looks like an ffmpeg protocol must be read as that file.
    const QString odd = dir.filePath("concat:clip|other.mp4");
    ASSERT_TRUE(QFile::copy(MediaFixtures::smallMp4(), odd));
    const QString previous = QDir::currentPath();
    // The name must be passed as a relative path so that it starts with "concat:", since an
    // absolute path starts with the folder instead. The current directory belongs to the whole
    // process, so it has to be put back.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ConversionMediaInfo info;
    // This check does not stop the test when it fails, so the directory is still restored on the
    // next line.
    EXPECT_NO_THROW(info = ConversionService::inspect(QStringLiteral("concat:clip|other.mp4")));
    QDir::setCurrent(previous);
    EXPECT_EQ(info.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(info.width, 320);
}

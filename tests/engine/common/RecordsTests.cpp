/*
 * Checks the plain value types of the download engine: byte counts as text, video formats, display
 * sizes, subtitle tracks and download errors. Most tests run a table of inputs through one method
 * and compare the whole result, so a changed separator, rounding step or rule shows up as a
 * failing row. The format() helper builds the VideoFormat values, and tests that need byte counts
 * set them afterwards. Two tests replace the process-wide default locale and must put it back
 * before they end, because the other tests share it.
 */
#include "EngineTestPrinters.h"
#include "engine/common/ByteText.h"
#include "engine/common/DisplaySize.h"
#include "engine/common/DownloadError.h"
#include "engine/ytdlp/SubtitleTrack.h"
#include "engine/ytdlp/VideoFormat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>

#include <limits>

namespace {

// Builds a VideoFormat from the fields that decide its extension and label; id and codec are fixed
// because those rules are not tested through them. An empty audioID means that no separate audio
// stream is paired with the video. The byte counts are left alone, so size tests assign them on
// the result.
VideoFormat format(const QString& ext, bool direct, bool hasAudio, std::optional<QString> audioID,
                   std::optional<double> fps = std::nullopt, int height = 1080)
{
    VideoFormat f;
    f.id = QStringLiteral("137");
    f.height = height;
    f.sourceExtension = ext;
    f.fps = fps;
    f.hasAudio = hasAudio;
    f.audioFormatID = std::move(audioID);
    f.videoCodec = QStringLiteral("avc1.640028");
    f.directMP4 = direct;
    return f;
}

TEST(ByteTextTest, SizeUsesDecimalFileStyle)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // Units step by 1000. KB has no decimals, MB up to one and GB up to two, with trailing zeros
    // dropped: 1'234'567 gives 1.2 MB, while 1'200'000'000 gives 1.2 GB and not 1.20 GB. Rounding
    // comes before the final choice of unit: 999'950'000 is 999.95 MB, which rounds to 1000.0 MB
    // and so becomes 1 GB. Zero uses "B", one uses the singular "byte", and a negative count keeps
    // its sign in front of the same text.
    const Case cases[] = {
        {0, "0 B"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // rounding carries into the next unit
        {1'000'000, "1 MB"},
        {1'234'567, "1.2 MB"},
        {1'500'000, "1.5 MB"},
        {10'000'000, "10 MB"},
        {999'950'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'200'000'000, "1.2 GB"},
        {1'000'000'000'000, "1 TB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-1, "-1 byte"},
        {-1'500'000, "-1.5 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteText::size(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(ByteTextTest, SizeIgnoresProcessLocale)
{
    // A default-constructed QLocale is a copy of the current default, which makes it the value to
    // restore.
    const QLocale saved;
    // German writes a decimal comma, so text that followed the default locale would read "1,5 MB"
    // here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ByteText::size(1'500'000), QStringLiteral("1.5 MB"));
    EXPECT_EQ(ByteText::size(1'234'567'890), QStringLiteral("1.23 GB"));
    // EXPECT_EQ does not leave the test when it fails, so this line still runs and later tests
    // keep their locale.
    QLocale::setDefault(saved);
}

TEST(VideoFormatTest, OutputExtensionRules)
{
    struct Case {
        VideoFormat f;
        const char* expected;
    };
    // The rules apply in order. A direct format is mp4 whatever its source; next, a video without
    // sound but with paired audio is mkv; next, an mp4, m4v or mov source that is not direct is
    // mkv, in upper or lower case. Anything else keeps the source extension letter for letter, as
    // "WebM" shows.
    const Case cases[] = {
        {format(QStringLiteral("webm"), true, false, QStringLiteral("140")), "mp4"}, // direct wins
        {format(QStringLiteral("mov"), true, true, std::nullopt), "mp4"},
        {format(QStringLiteral("webm"), false, false, QStringLiteral("251")), "mkv"}, // video + paired audio
        {format(QStringLiteral("MP4"), false, true, std::nullopt), "mkv"},            // not playable as MP4
        {format(QStringLiteral("m4v"), false, true, std::nullopt), "mkv"},
        {format(QStringLiteral("mov"), false, false, std::nullopt), "mkv"},
        {format(QStringLiteral("webm"), false, true, std::nullopt), "webm"},
        {format(QStringLiteral("WebM"), false, true, QStringLiteral("251")), "WebM"}, // own audio: pairing ignored
        {format(QStringLiteral("video"), false, false, std::nullopt), "video"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f.outputExtension(), QString::fromUtf8(c.expected)) << c.f.sourceExtension.toStdString();
}

TEST(VideoFormatTest, LabelPieces)
{
    struct Case {
        VideoFormat f;
        const char* expected;
    };
    // The container comes from outputExtension() in upper case, which is why an indirect "MP4"
    // source is labelled MKV. The frame rate is compared with 40 before it is rounded: 39.9 would
    // round to 40 but stays hidden, while 40.5 is shown as 41 and 59.94 as 60.
    const Case cases[] = {
        {format(QStringLiteral("mp4"), true, false, QStringLiteral("140"), 59.94), "1080p \u00B7 MP4 \u00B7 60 fps"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, 30, 720), "720p \u00B7 WEBM"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, 39.9, 720), "720p \u00B7 WEBM"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, 40, 720), "720p \u00B7 WEBM \u00B7 40 fps"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, 59.5, 720), "720p \u00B7 WEBM \u00B7 60 fps"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, 40.5, 720), "720p \u00B7 WEBM \u00B7 41 fps"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, std::nullopt, 144), "144p \u00B7 WEBM"},
        {format(QStringLiteral("MP4"), false, true, std::nullopt, 1000, 2160), "2160p \u00B7 MKV \u00B7 1000 fps"},
        // Frame rates beyond any integer never reach a cast.
        {format(QStringLiteral("webm"), false, true, std::nullopt, 1e300, 720), "720p \u00B7 WEBM"},
        {format(QStringLiteral("webm"), false, true, std::nullopt, std::numeric_limits<double>::infinity(), 720),
         "720p \u00B7 WEBM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f.label(), QString::fromUtf8(c.expected));
}

TEST(VideoFormatTest, LabelIgnoresProcessLocale)
{
    const QLocale saved;
    // Arabic as used in Egypt has its own digits and a group separator, so both the height and
    // 1200 would look different if the label followed the default locale.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(format(QStringLiteral("mp4"), true, true, std::nullopt, 1200, 1080).label(),
              QStringLiteral("1080p \u00B7 MP4 \u00B7 1200 fps"));
    QLocale::setDefault(saved);
}

TEST(VideoFormatTest, DisplayedSourceSize)
{
    struct Case {
        // For the video and the audio separately, an exact size is preferred to an estimate. The
        // sum counts as estimated as soon as one part of it is: 100 exact plus 50 estimated gives
        // 150 with the flag set.
        std::optional<qint64> exact, estimated, exactAudio, estimatedAudio;
        bool hasAudio;
        bool paired;
        // Empty when a needed part is unknown or the sum does not fit, so that a partial size is
        // not shown as the whole.
        std::optional<DisplaySize> expected;
    };
    // The sum is tried right at the edge: max - 10 plus 10 is exactly max and still valid, while
    // one byte more has no result instead of wrapping to a negative size.
    const qint64 max = std::numeric_limits<qint64>::max();
    const Case cases[] = {
        {100, std::nullopt, std::nullopt, 50, false, true, DisplaySize{150, true}},
        {100, 90, 50, 40, false, true, DisplaySize{150, false}},
        {std::nullopt, 90, 50, std::nullopt, false, true, DisplaySize{140, true}},
        {100, std::nullopt, std::nullopt, std::nullopt, false, true, std::nullopt}, // audio size unknown
        {std::nullopt, std::nullopt, 50, 50, false, true, std::nullopt},            // video size unknown
        {100, std::nullopt, 50, 50, true, true, DisplaySize{100, false}},           // own audio: fields ignored
        {std::nullopt, 70, std::nullopt, std::nullopt, false, false, DisplaySize{70, true}}, // nothing paired
        {max - 10, std::nullopt, 10, std::nullopt, false, true, DisplaySize{max, false}},
        {max - 10, std::nullopt, 11, std::nullopt, false, true, std::nullopt}, // would exceed 64 bits
        {max, std::nullopt, max, std::nullopt, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        VideoFormat f = format(QStringLiteral("mp4"), false, c.hasAudio,
                               c.paired ? std::optional<QString>(QStringLiteral("140")) : std::nullopt);
        f.exactBytes = c.exact;
        f.estimatedBytes = c.estimated;
        f.exactAudioBytes = c.exactAudio;
        f.estimatedAudioBytes = c.estimatedAudio;
        EXPECT_EQ(f.displayedSourceSize(), c.expected);
    }
}

TEST(VideoFormatTest, EqualityAndHashCoverEveryField)
{
    // The optional frame rate and audio ID are filled in here so that resetting them below is a
    // real change.
    const VideoFormat base = format(QStringLiteral("mp4"), true, false, QStringLiteral("140"), 30);
    QList<VideoFormat> variants;
    // Each change is applied to a fresh copy of base, so a variant differs from it in a single
    // field. A new field in VideoFormat needs its own line below to be covered.
    auto vary = [&](auto change) {
        VideoFormat v = base;
        change(v);
        variants << v;
    };
    vary([](VideoFormat& v) { v.id = QStringLiteral("136"); });
    vary([](VideoFormat& v) { v.height = 720; });
    vary([](VideoFormat& v) { v.sourceExtension = QStringLiteral("webm"); });
    vary([](VideoFormat& v) { v.fps.reset(); });
    vary([](VideoFormat& v) { v.exactBytes = 1; });
    vary([](VideoFormat& v) { v.estimatedBytes = 1; });
    vary([](VideoFormat& v) { v.exactAudioBytes = 1; });
    vary([](VideoFormat& v) { v.estimatedAudioBytes = 1; });
    vary([](VideoFormat& v) { v.audioFormatID.reset(); });
    vary([](VideoFormat& v) { v.hasAudio = true; });
    vary([](VideoFormat& v) { v.videoCodec = QStringLiteral("vp9"); });
    vary([](VideoFormat& v) { v.directMP4 = false; });
    QSet<VideoFormat> set{base};
    for (const VideoFormat& v : variants) {
        EXPECT_NE(v, base);
        set.insert(v);
    }
    // Twelve variants and base make 13 entries. That count is reached only if the variants also
    // differ from one another.
    EXPECT_EQ(set.size(), variants.size() + 1);
    EXPECT_EQ(base, VideoFormat(base));
    // QSet and QHash rely on equal values having equal hashes.
    EXPECT_EQ(qHash(base), qHash(VideoFormat(base)));
}

TEST(DisplaySizeTest, Labels)
{
    // The second member marks an estimate: label() then puts an approximation sign in front and
    // previewLabel() the word "Estimated". The extra parentheses are needed because the
    // preprocessor would otherwise split the macro argument at the comma inside the braces.
    EXPECT_EQ((DisplaySize{0, false}).label(), QStringLiteral("0 B"));
    EXPECT_EQ((DisplaySize{0, false}).previewLabel(), QStringLiteral("0 B"));
    EXPECT_EQ((DisplaySize{0, true}).label(), QStringLiteral("\u2248 0 B"));
    EXPECT_EQ((DisplaySize{0, true}).previewLabel(), QStringLiteral("Estimated 0 B"));
    EXPECT_EQ((DisplaySize{1'500'000, true}).label(), QStringLiteral("\u2248 1.5 MB"));
    EXPECT_EQ((DisplaySize{1'500'000, false}).previewLabel(), QStringLiteral("1.5 MB"));
}

TEST(SubtitleTrackTest, ManualAndAutomaticTracksDiffer)
{
    // Both tracks share language and name, so the flag alone must separate them in the ID, the
    // label and the comparison.
    const SubtitleTrack manual{QStringLiteral("en"), QStringLiteral("English"), false};
    const SubtitleTrack automatic{QStringLiteral("en"), QStringLiteral("English"), true};
    EXPECT_EQ(manual.id(), QStringLiteral("manual:en"));
    EXPECT_EQ(automatic.id(), QStringLiteral("auto:en"));
    EXPECT_EQ(manual.label(), QStringLiteral("English"));
    EXPECT_EQ(automatic.label(), QStringLiteral("English \u00B7 Auto"));
    EXPECT_NE(manual, automatic);
    // The second copy of manual collapses into the first, leaving two entries.
    EXPECT_EQ(QSet<SubtitleTrack>({manual, automatic, manual}).size(), 2);
    // The name takes part in equality too, even when the language code and therefore the ID are
    // the same.
    EXPECT_NE(manual, (SubtitleTrack{QStringLiteral("en"), QStringLiteral("Englisch"), false}));
}

TEST(DownloadErrorTest, DescriptionsAndSessionFlag)
{
    const DownloadError missing = DownloadError::missingTool(QStringLiteral("FFmpeg"));
    EXPECT_EQ(missing.errorDescription(),
              QStringLiteral("FFmpeg is missing from Vantle. Rebuild or download a complete copy of the app."));
    // Code that catches a std::exception reads what(), so it must carry the same text as
    // errorDescription().
    EXPECT_STREQ(missing.what(), "FFmpeg is missing from Vantle. Rebuild or download a complete copy of the app.");
    EXPECT_EQ(DownloadError::commandFailed(QStringLiteral("ERROR: boom")).errorDescription(),
              QStringLiteral("ERROR: boom"));
    EXPECT_EQ(DownloadError::sessionRequired(QStringLiteral("Sign in \u2192 now")).errorDescription(),
              QStringLiteral("Sign in \u2192 now"));
    EXPECT_EQ(DownloadError::invalidResponse().errorDescription(),
              QStringLiteral("The website did not return usable video information."));

    // The flag follows the kind of error and not its text: the same "x" gives true here and false
    // for commandFailed.
    EXPECT_TRUE(DownloadError::sessionRequired(QStringLiteral("x")).needsSessionSettings());
    EXPECT_FALSE(DownloadError::commandFailed(QStringLiteral("x")).needsSessionSettings());
    EXPECT_FALSE(missing.needsSessionSettings());
    EXPECT_FALSE(DownloadError::invalidResponse().needsSessionSettings());
    // With equal text, the kind alone makes two errors unequal.
    EXPECT_NE(DownloadError::commandFailed(QStringLiteral("x")), DownloadError::sessionRequired(QStringLiteral("x")));
}

} // namespace

#include "quickdownload/CopiedYouTubeLink.h"

#include <gtest/gtest.h>

namespace {

const QString kID = QStringLiteral("dQw4w9WgXcQ");
const QString kCanonical = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

struct Case {
    const char* name;
    QString text;
    bool accepted;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class CopiedYouTubeLinkTest : public ::testing::TestWithParam<Case> {};

TEST_P(CopiedYouTubeLinkTest, GivesTheCanonicalWatchLinkOrNothing)
{
    const Case& c = GetParam();
    const std::optional<QUrl> url = CopiedYouTubeLink::videoURL(c.text);
    if (c.accepted) {
        ASSERT_TRUE(url.has_value()) << c.text.toStdString();
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), kCanonical);
    } else {
        EXPECT_FALSE(url.has_value()) << c.text.toStdString() << " -> " << url->toString().toStdString();
    }
}

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CopiedYouTubeLinkTest,
    ::testing::Values(
        // Short links.
        Case{"short", s("https://youtu.be/dQw4w9WgXcQ"), true},
        Case{"short, blanks and line break around", s("  https://youtu.be/dQw4w9WgXcQ\n\t"), true},
        Case{"short, time stamp", s("https://youtu.be/dQw4w9WgXcQ?t=42"), true},
        Case{"short, trailing slash", s("https://youtu.be/dQw4w9WgXcQ/"), true},
        Case{"short, http and capital scheme", s("HTTP://youtu.be/dQw4w9WgXcQ"), true},
        Case{"short, mixed-case scheme", s("hTTpS://youtu.be/dQw4w9WgXcQ"), true},
        Case{"short, capital host", s("https://YOUTU.BE/dQw4w9WgXcQ"), true},
        Case{"short, two parts falls to shorts form", s("https://youtu.be/shorts/dQw4w9WgXcQ"), true},
        Case{"short, two other parts", s("https://youtu.be/dQw4w9WgXcQ/extra"), false},
        Case{"short, no path", s("https://youtu.be/"), false},
        // The watch page.
        Case{"watch", s("https://www.youtube.com/watch?v=dQw4w9WgXcQ"), true},
        Case{"watch, items before v", s("https://www.youtube.com/watch?feature=share&v=dQw4w9WgXcQ&t=10s#x"), true},
        Case{"watch, playlist item", s("https://youtube.com/watch?v=dQw4w9WgXcQ&list=PL123"), true},
        Case{"watch, mobile host", s("https://m.youtube.com/watch?v=dQw4w9WgXcQ"), true},
        Case{"watch, music host", s("https://music.youtube.com/watch?v=dQw4w9WgXcQ"), true},
        Case{"watch, first v decides", s("https://www.youtube.com/watch?v=bad&v=dQw4w9WgXcQ"), false},
        Case{"watch, first v without value", s("https://www.youtube.com/watch?v&v=dQw4w9WgXcQ"), false},
        Case{"watch, empty v", s("https://www.youtube.com/watch?v="), false},
        Case{"watch, no v", s("https://www.youtube.com/watch?feature=share"), false},
        Case{"watch, no query", s("https://www.youtube.com/watch"), false},
        Case{"watch, item named V", s("https://www.youtube.com/watch?V=dQw4w9WgXcQ"), false},
        Case{"watch with capital W", s("https://www.youtube.com/Watch?v=dQw4w9WgXcQ"), false},
        Case{"watch with trailing slash", s("https://www.youtube.com/watch/?v=dQw4w9WgXcQ"), false},
        Case{"watch/id path", s("https://www.youtube.com/watch/dQw4w9WgXcQ"), false},
        // shorts, live, embed.
        Case{"shorts", s("https://www.youtube.com/shorts/dQw4w9WgXcQ"), true},
        Case{"live with query", s("https://www.youtube.com/live/dQw4w9WgXcQ?si=abc&t=5"), true},
        Case{"embed, privacy host", s("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ"), true},
        Case{"shorts, trailing slash", s("https://youtube.com/shorts/dQw4w9WgXcQ/"), true},
        Case{"live, three parts", s("https://www.youtube.com/live/dQw4w9WgXcQ/extra"), false},
        Case{"shorts alone", s("https://www.youtube.com/shorts"), false},
        Case{"Shorts with capital S", s("https://www.youtube.com/Shorts/dQw4w9WgXcQ"), false},
        // Ids.
        Case{"id of 10", s("https://youtu.be/dQw4w9WgXc"), false},
        Case{"id of 12", s("https://youtu.be/dQw4w9WgXcQQ"), false},
        Case{"id with a dot", s("https://youtu.be/dQw4w9WgX.Q"), false},
        // Escapes: an escaped letter, digit, "-", "_", "." or "~" is that character (the same URL); any other
        // escape stays an escape, which no id or path part matches.
        Case{"id with an escaped letter", s("https://youtu.be/dQw4w9WgX%63Q"), true},
        Case{"watch id with an escaped letter", s("https://www.youtube.com/watch?v=dQw4w9WgX%63Q"), true},
        Case{"escaped letter in the watch path", s("https://www.youtube.com/w%61tch?v=dQw4w9WgXcQ"), true},
        Case{"id with an escaped slash", s("https://youtu.be/dQw4w9Wg%2FcQ"), false},
        Case{"watch id with an escaped blank", s("https://www.youtube.com/watch?v=dQw4w9W%20XcQ"), false},
        Case{"escaped path separator", s("https://www.youtube.com/shorts%2FdQw4w9WgXcQ"), false},
        Case{"watch path with an escaped slash", s("https://www.youtube.com/watch%2F?v=dQw4w9WgXcQ"), false},
        // Pages that are no single video.
        Case{"channel", s("https://www.youtube.com/@somechannel"), false},
        Case{"playlist", s("https://www.youtube.com/playlist?list=PL1234567890"), false},
        Case{"search", s("https://www.youtube.com/results?search_query=cats"), false},
        // Hosts, schemes, user, password, port.
        Case{"other host", s("https://example.com/watch?v=dQw4w9WgXcQ"), false},
        Case{"look-alike host", s("https://notyoutube.com/watch?v=dQw4w9WgXcQ"), false},
        Case{"short host below", s("https://www.youtu.be/dQw4w9WgXcQ"), false},
        Case{"no scheme", s("youtu.be/dQw4w9WgXcQ"), false},
        Case{"no scheme, slashes", s("//youtu.be/dQw4w9WgXcQ"), false},
        Case{"ftp", s("ftp://youtu.be/dQw4w9WgXcQ"), false},
        Case{"user", s("https://user@youtu.be/dQw4w9WgXcQ"), false},
        Case{"user and password", s("https://user:secret@www.youtube.com/watch?v=dQw4w9WgXcQ"), false},
        Case{"default port", s("https://www.youtube.com:443/watch?v=dQw4w9WgXcQ"), false},
        Case{"other port", s("http://youtu.be:8080/dQw4w9WgXcQ"), false},
        // White space and shape.
        Case{"blank inside", s("https://youtu.be/dQw4w 9WgXcQ"), false},
        Case{"two lines", s("https://youtu.be/dQw4w9WgXcQ\nhttps://youtu.be/dQw4w9WgXcQ"), false},
        Case{"tab inside", s("https://www.youtube.com/watch?v=dQw4w9WgXcQ\t&t=1"), false},
        Case{"no-break space inside", s("https://youtu.be/\u00a0dQw4w9WgXcQ"), false}, Case{"empty", QString(), false},
        Case{"blank", s("   \n"), false}, Case{"plain words", s("just some copied words"), false}));

// "videoseries" fits the id pattern but is the playlist player's path word, never a video: every link
// form that carries it is refused. Ids are case-sensitive, so other spellings stay ordinary ids.
TEST(CopiedYouTubeLinkPlaylistPlayer, VideoseriesIsNoVideoInAnyForm)
{
    const struct {
        const char* text;
        const char* canonical; // nullptr: refused
    } cases[] = {
        {"https://www.youtube.com/embed/videoseries?list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG", nullptr},
        {"https://www.youtube-nocookie.com/embed/videoseries?list=PL123&index=2", nullptr},
        {"https://youtu.be/videoseries", nullptr},
        {"https://www.youtube.com/watch?v=videoseries", nullptr},
        {"https://www.youtube.com/watch?v=videoseries&list=PL123", nullptr},
        {"https://www.youtube.com/shorts/videoseries", nullptr},
        {"https://www.youtube.com/live/videoseries/", nullptr},
        {"https://www.youtube.com/embed/videoserie%73?list=PL123", nullptr},
        {"https://www.youtube.com/embed/VideoSeries?list=PL123", "https://www.youtube.com/watch?v=VideoSeries"},
        {"https://youtu.be/videoSeries", "https://www.youtube.com/watch?v=videoSeries"},
        {"https://www.youtube.com/watch?v=VIDEOSERIES", "https://www.youtube.com/watch?v=VIDEOSERIES"},
    };
    for (const auto& c : cases) {
        const std::optional<QUrl> url = CopiedYouTubeLink::videoURL(QString::fromUtf8(c.text));
        if (c.canonical) {
            ASSERT_TRUE(url.has_value()) << c.text;
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromUtf8(c.canonical)) << c.text;
        } else {
            EXPECT_FALSE(url.has_value()) << c.text << " -> " << url->toString().toStdString();
        }
    }
}

TEST(CopiedYouTubeLinkLimit, TextOverFourKilobytesIsRefusedBeforeParsing)
{
    // A watch link padded with query items to exactly 4096 bytes, then to 4097.
    const QString base = QStringLiteral("https://www.youtube.com/watch?v=") + kID + QStringLiteral("&pad=");
    const QString exact = base + QString(4096 - base.size(), QLatin1Char('a'));
    ASSERT_EQ(exact.toUtf8().size(), 4096);
    EXPECT_EQ(CopiedYouTubeLink::videoURL(exact), QUrl(kCanonical));
    EXPECT_EQ(CopiedYouTubeLink::videoURL(QStringLiteral("  ") + exact + QStringLiteral("\n")), QUrl(kCanonical));
    EXPECT_FALSE(CopiedYouTubeLink::videoURL(exact + QLatin1Char('a')).has_value());
    // Bytes, not characters: 2-byte characters count twice.
    const QString wide = base + QString((4096 - base.size()) / 2 + 1, QChar(0x00e9));
    EXPECT_GT(wide.toUtf8().size(), 4096);
    EXPECT_LT(wide.size(), 4096);
    EXPECT_FALSE(CopiedYouTubeLink::videoURL(wide).has_value());
}

TEST(CopiedYouTubeLinkCanonical, EveryFormOfOneVideoGivesTheSameLinkAndItsId)
{
    const QStringList forms{QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=3"),
                            QStringLiteral("https://www.youtube.com/watch?list=x&v=dQw4w9WgXcQ#t=1"),
                            QStringLiteral("http://m.youtube.com/shorts/dQw4w9WgXcQ"),
                            QStringLiteral("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?start=4")};
    for (const QString& form : forms) {
        const std::optional<QUrl> url = CopiedYouTubeLink::videoURL(form);
        ASSERT_TRUE(url) << form.toStdString();
        EXPECT_EQ(*url, QUrl(kCanonical)) << form.toStdString();
        EXPECT_EQ(CopiedYouTubeLink::videoID(*url), kID);
    }
}

} // namespace

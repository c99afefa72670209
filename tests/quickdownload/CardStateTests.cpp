// The card's main button and status line as a table of states.
#include "quickdownload/CardState.h"

#include <gtest/gtest.h>

namespace {

using Action = CardState::Action;
using Icon = CardState::StatusIcon;

VideoFormat format(int height, bool directMP4)
{
    VideoFormat f;
    f.id = QString::number(height);
    f.height = height;
    f.sourceExtension = QStringLiteral("webm");
    f.directMP4 = directMP4;
    f.videoCodec = directMP4 ? QStringLiteral("avc1.64001F") : QStringLiteral("vp09.00.40.08");
    return f;
}

DownloadJob job(DownloadStatus status)
{
    DownloadJob j;
    j.status = status;
    return j;
}

CardState::Inputs loaded(bool audio = false, std::optional<VideoFormat> selected = format(1080, true))
{
    CardState::Inputs in;
    in.hasVideo = true;
    in.videoTitle = QStringLiteral("A video");
    in.audioOnly = audio;
    in.selectedFormat = selected;
    in.canDownload = audio || selected.has_value();
    if (!audio && !selected)
        in.selectionProblem = QStringLiteral("No quality matches your recipe. Adjust it in Vantle.");
    return in;
}

CardState::Inputs queued(DownloadStatus status)
{
    CardState::Inputs in = loaded();
    in.isQueued = true;
    in.canDownload = false;
    in.job = job(status);
    return in;
}

CardState::Inputs failed(bool needsSession)
{
    CardState::Inputs in;
    in.error = QStringLiteral("The message");
    in.needsSession = needsSession;
    return in;
}

struct Row {
    const char* name;
    CardState::Inputs in;
    QString symbol;
    QString title;
    bool disabled;
    Action action;
    Icon icon;
    QString status;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

class CardStateTable : public ::testing::TestWithParam<Row> {};

TEST_P(CardStateTable, MainButtonAndStatusLine)
{
    const Row& row = GetParam();
    const CardState s = CardState::make(row.in);
    EXPECT_EQ(s.primarySymbol, row.symbol);
    EXPECT_EQ(s.primaryTitle, row.title);
    EXPECT_EQ(s.primaryDisabled, row.disabled);
    EXPECT_EQ(s.primaryAction, row.action);
    EXPECT_EQ(s.statusIcon, row.icon);
    EXPECT_EQ(s.statusText, row.status);
}

CardState::Inputs with(CardState::Inputs in, std::function<void(CardState::Inputs&)> change)
{
    change(in);
    return in;
}

const QString kDownloading = QStringLiteral("Downloading \u00b7 ");

INSTANTIATE_TEST_SUITE_P(
    States, CardStateTable,
    ::testing::Values(
        Row{"copied link, no analysis",
            {},
            "arrow.down",
            "Load video",
            false,
            Action::loadVideo,
            Icon::none,
            "Click Download to save this video"},
        Row{"analysing", with({}, [](auto& in) { in.isLoading = true; }), "arrow.down", "Download", true, Action::none,
            Icon::none, "Click Download to save this video"},
        Row{"analysing, audio", with({}, [](auto& in) { in.isLoading = in.audioOnly = true; }), "arrow.down", "MP3",
            true, Action::none, Icon::none, "Click Download to save the soundtrack"},
        Row{"1080 ready in MP4", loaded(), "arrow.down", "1080p", false, Action::download, Icon::none,
            "Click Download to save this video"},
        Row{"original quality", loaded(false, format(720, false)), "arrow.down", "720p", false, Action::download,
            Icon::none, "Original quality \u00b7 optional conversion after download"},
        Row{"audio only", loaded(true), "arrow.down", "MP3", false, Action::download, Icon::none,
            "Click Download to save the soundtrack"},
        Row{"no quality for the recipe", loaded(false, std::nullopt), "arrow.down", "Download", true, Action::none,
            Icon::warning, "No quality matches your recipe. Adjust it in Vantle."},
        Row{"failed, sign-in", failed(true), "arrow.clockwise", "Open Vantle", false, Action::openApp, Icon::warning,
            "The message"},
        Row{"failed", failed(false), "arrow.clockwise", "Retry", false, Action::loadVideo, Icon::warning,
            "The message"},
        Row{"refused queue with a video", with(loaded(), [](auto& in) { in.error = QStringLiteral("Refused"); }),
            "arrow.clockwise", "Retry", false, Action::loadVideo, Icon::warning, "Refused"},
        Row{"queued", queued(DownloadStatus::queued), "checkmark", "Queued", true, Action::none, Icon::spinner,
            "Added to your download queue"},
        Row{"preparing", queued(DownloadStatus::preparing), "checkmark", "Downloading", true, Action::none,
            Icon::spinner, "Preparing download\u2026"},
        Row{"retrying", queued(DownloadStatus::retrying), "checkmark", "Downloading", true, Action::none, Icon::spinner,
            "Preparing download\u2026"},
        Row{"downloading", queued(DownloadStatus::downloading), "checkmark", "Downloading", true, Action::none,
            Icon::spinner, kDownloading + QStringLiteral("0 B")},
        Row{"finishing", queued(DownloadStatus::finishing), "checkmark", "Downloading", true, Action::none,
            Icon::spinner, "Finishing the saved file\u2026"},
        Row{"completed", queued(DownloadStatus::completed), "folder", "Show file", false, Action::reveal,
            Icon::completed, "Download complete"},
        Row{"completed, needs conversion",
            with(queued(DownloadStatus::completed), [](auto& in) { in.job->requiresConversion = true; }), "folder",
            "Show file", false, Action::reveal, Icon::completed, "Saved \u00b7 convert in Vantle for any player"},
        Row{"cancelled", queued(DownloadStatus::cancelled), "arrow.down", "Open Vantle", false, Action::openApp,
            Icon::none, "Download cancelled"},
        Row{"failed job",
            with(queued(DownloadStatus::failed), [](auto& in) { in.job->errorMessage = QStringLiteral("Disk full"); }),
            "arrow.down", "Open Vantle", false, Action::openApp, Icon::none, "Disk full"},
        Row{"failed job, card error",
            with(queued(DownloadStatus::failed), [](auto& in) { in.error = QStringLiteral("Card error"); }),
            "arrow.clockwise", "Open Vantle", false, Action::openApp, Icon::none, "Download cancelled"},
        Row{"folder sheet open", with(loaded(), [](auto& in) { in.isChoosingFolder = true; }), "arrow.down", "1080p",
            true, Action::none, Icon::none, "Click Download to save this video"},
        Row{"folder sheet open, completed",
            with(queued(DownloadStatus::completed), [](auto& in) { in.isChoosingFolder = true; }), "folder",
            "Show file", true, Action::none, Icon::completed, "Download complete"}));

TEST(CardStateText, TitleSubtitleAndAccessibleNameFollowTheCard)
{
    CardState s = CardState::make(with({}, [](auto& in) { in.isLoading = true; }));
    EXPECT_EQ(s.title, QStringLiteral("Getting video details\u2026"));
    EXPECT_EQ(s.subtitle, QStringLiteral("Ready to download in a moment"));
    EXPECT_EQ(s.primaryAccessibleName, QStringLiteral("Download Download"));

    s = CardState::make(failed(false));
    EXPECT_EQ(s.title, QStringLiteral("YouTube quick download"));
    EXPECT_EQ(s.subtitle, QStringLiteral("Copied YouTube video link"));
    EXPECT_EQ(s.statusHelp, QStringLiteral("The message"));

    s = CardState::make(loaded(false, format(1080, true)));
    EXPECT_EQ(s.title, QStringLiteral("A video"));
    EXPECT_EQ(s.subtitle, QStringLiteral("1080p \u00b7 MP4 \u00b7 H.264"));
    EXPECT_EQ(s.primaryAccessibleName, QStringLiteral("Download 1080p"));
    s = CardState::make(loaded(false, format(720, false)));
    EXPECT_EQ(s.subtitle, QStringLiteral("720p \u00b7 WEBM \u00b7 VP9"));
    s = CardState::make(loaded(true));
    EXPECT_EQ(s.subtitle, QStringLiteral("Audio only \u00b7 MP3 soundtrack"));

    CardState::Inputs downloading = queued(DownloadStatus::downloading);
    s = CardState::make(downloading);
    EXPECT_EQ(s.primaryAccessibleName, QStringLiteral("Downloading"));
}

} // namespace

// Link analysis in the model: link check, cache, status texts and stale results, against a fake engine
// whose calls end when the test says so.
#include "ModelTestSupport.h"
#include "engine/common/DownloadError.h"
#include "model/AppModel.h"

#include <stdexcept>

using namespace modeltest;

namespace {

// The one error text for every refused link, whatever the reason for refusing it.
const QString kRefused = QStringLiteral("Paste one valid http or https video link.");
const QString kLink = QStringLiteral("https://media.example/watch?v=1");

// Drives an AppModel through a fake engine and a hand-moved clock. A test starts a request,
// decides when and how the engine call ends, and then waits for the result to reach the main
// thread.
class AppModelAnalysisTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, before the model is created.
        SettingsFixture::SetUp();
        m_model = std::make_unique<AppModel>(AppModel::Dependencies{m_engine, m_clock});
        // Latches any running state, so a run that starts and ends between two checks is still
        // noticed. With the model as context object, the connection ends with the model.
        QObject::connect(m_model->analysis(), &LinkAnalysisModel::isAnalyzingChanged, m_model.get(),
                         [this] { m_everAnalyzing = m_everAnalyzing || m_model->analysis()->isAnalyzing(); });
    }
    // Uses only the engine, since a test may already have released m_model.
    void TearDown() override
    {
        // Let calls still waiting in the fake engine end.
        for (int i = 0; i < m_engine->callCount(); ++i) {
            // Calls that already have an outcome are left alone. One without would keep its worker
            // waiting after the test.
            if (!m_engine->call(i)->outcome)
                m_engine->fail(i, CancellationError());
        }
        SettingsFixture::TearDown();
    }

    // Starts an analysis of text and waits until the engine has it; returns the call's index.
    int start(const QString& text, bool refresh = false)
    {
        // The text goes in first because analyze() works on the current link text.
        m_model->analysis()->setLinkText(text);
        // Calls are numbered from 0, so the count before analyze() is the index of the new call:
        // with 2 calls made, the next is call 2 and the wait is for 3.
        const int index = m_engine->callCount();
        m_model->analysis()->analyze(refresh);
        // Fails if the cache answers, so a link with a live entry needs refresh. EXPECT is used
        // because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(m_model->analysis()->isAnalyzing());
        EXPECT_TRUE(m_engine->waitForCalls(index + 1));
        return index;
    }
    // Analyses text to the end with info.
    void complete(const QString& text, const VideoInfo& info, bool refresh = false)
    {
        // Needs a link that is not cached, or refresh. A failing ASSERT below leaves only this
        // helper, not the calling test.
        const int index = start(text, refresh);
        m_engine->succeed(index, info);
        ASSERT_TRUE(waitUntil([&] { return !m_model->analysis()->isAnalyzing(); }));
        ASSERT_TRUE(m_model->analysis()->video());
    }
    // Runs analyze() for text and reports whether it was answered without an engine call.
    bool answeredFromCache(const QString& text, bool refresh = false)
    {
        // Not a pure query: it changes the link text, and on a miss it starts a real request and
        // cancels it again.
        m_model->analysis()->setLinkText(text);
        // Reset after the text change, so only what analyze() does is recorded.
        m_everAnalyzing = false;
        const int before = m_engine->callCount();
        // Start time and message are read after the text is set, so a change made by setLinkText()
        // does not count against the cache answer.
        const QDateTime startedAt = m_model->analysis()->analysisStartedAt();
        const QString message = m_model->analysis()->analysisMessage();
        m_model->analysis()->analyze(refresh);
        drainMainThread();
        // A hit needs all three: no new engine call, no running state in between, and a video on
        // show. A refused link would meet the first two but show no video.
        const bool hit = m_engine->callCount() == before && !m_everAnalyzing && m_model->analysis()->video();
        if (hit) {
            // A cache answer is not a new analysis, so the start time and the status text stay as
            // they were.
            EXPECT_EQ(m_model->analysis()->analysisStartedAt(), startedAt);
            EXPECT_EQ(m_model->analysis()->analysisMessage(), message);
        } else {
            // Leave no request running behind.
            m_engine->waitForCalls(before + 1);
            m_model->analysis()->cancelAnalysis();
        }
        return hit;
    }

    // Declared before m_model, so the model is destroyed first. The engine is shared, so it also
    // outlives a model that a test releases early.
    std::shared_ptr<FakeEngine> m_engine = std::make_shared<FakeEngine>();
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::unique_ptr<AppModel> m_model;
    // Stays true once set; answeredFromCache() resets it before each check.
    bool m_everAnalyzing = false;
};

} // namespace

TEST_F(AppModelAnalysisTest, LinkCheck)
{
    const struct {
        QString text;
        std::optional<QString> accepted; // the URL handed to the engine
    } cases[] = {
        {QStringLiteral("  https://media.example/v?id=1 \n"), QStringLiteral("https://media.example/v?id=1")},
        {QStringLiteral("\thttp://media.example/v\r\n"), QStringLiteral("http://media.example/v")},
        {QStringLiteral("HTTPS://media.example/v"), QStringLiteral("https://media.example/v")},
        {QStringLiteral("https://media.example/a b"), std::nullopt},
        {QStringLiteral("https://media.example/a\tb"), std::nullopt},
        {QStringLiteral("https://media.example/a\nb"), std::nullopt},
        {QStringLiteral("ftp://media.example/v"), std::nullopt},
        {QStringLiteral("file:///home/me/v.mp4"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("media.example/watch?v=1"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https:///path/only"), std::nullopt},
        {QStringLiteral("http:relative"), std::nullopt},
        {QStringLiteral("https://exa%mple.com/"), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Also the index of the call that an accepted row will make.
        const int before = m_engine->callCount();
        m_model->analysis()->setLinkText(c.text);
        m_model->analysis()->analyze();
        if (c.accepted) {
            EXPECT_TRUE(m_model->analysis()->isAnalyzing());
            EXPECT_FALSE(m_model->analysis()->analysisError());
            ASSERT_TRUE(m_engine->waitForCalls(before + 1));
            EXPECT_EQ(m_engine->call(before)->url.toString(), *c.accepted);
            // Ends the request here, so the next row starts from an idle model.
            m_model->analysis()->cancelAnalysis();
        } else {
            EXPECT_FALSE(m_model->analysis()->isAnalyzing());
            EXPECT_EQ(m_model->analysis()->analysisError(), kRefused);
            EXPECT_FALSE(m_model->analysis()->video());
            // Lets posted work run before counting, so a call made late would still show.
            drainMainThread();
            EXPECT_EQ(m_engine->callCount(), before);
        }
    }
}

TEST_F(AppModelAnalysisTest, RefusedLinkClearsThePreviousResultButKeepsTheCache)
{
    // Puts the one entry into the cache that must survive the refused link.
    complete(kLink, video(QStringLiteral("A")));
    m_model->analysis()->setLinkText(QStringLiteral("not a link"));
    m_model->analysis()->analyze();
    EXPECT_EQ(m_model->analysis()->analysisError(), kRefused);
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 1);
    // Changing the text clears the error.
    m_model->analysis()->setLinkText(kLink);
    EXPECT_FALSE(m_model->analysis()->analysisError());
    // The clock has not moved, so the entry is still fresh and can only be missing if the refusal
    // removed it.
    EXPECT_TRUE(answeredFromCache(kLink));
}

TEST_F(AppModelAnalysisTest, RunningStateAndSuccess)
{
    QSignalSpy messages(m_model->analysis(), &LinkAnalysisModel::analysisMessageChanged);
    // Moves the clock away from the time the model was made, so the start time checked below must
    // have been read when the analysis began.
    m_clock->advance(5000);
    const int index = start(kLink);
    EXPECT_EQ(m_model->analysis()->analysisMessage(),
              QStringLiteral("Getting video details and quality options\u2026"));
    EXPECT_EQ(m_model->analysis()->analysisStartedAt(), m_clock->now());
    EXPECT_FALSE(m_model->analysis()->video());
    EXPECT_FALSE(m_model->canDownload());

    // The engine's own status replaces the initial text while the request is still running.
    m_engine->sendStatus(index, QStringLiteral("Checking the selected YouTube session\u2026"));
    ASSERT_TRUE(waitUntil([&] {
        return m_model->analysis()->analysisMessage() == QStringLiteral("Checking the selected YouTube session\u2026");
    }));

    m_engine->succeed(index, video(QStringLiteral("Clip"), {format(QStringLiteral("22"), 720)}));
    ASSERT_TRUE(waitUntil([&] { return !m_model->analysis()->isAnalyzing(); }));
    ASSERT_TRUE(m_model->analysis()->video());
    EXPECT_EQ(m_model->analysis()->video()->title, QStringLiteral("Clip"));
    // Nobody chose a quality: the only format of the new video is selected without being asked
    // for, which makes the download possible.
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("22"));
    EXPECT_TRUE(m_model->canDownload());
    EXPECT_FALSE(m_model->analysis()->analysisError());
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 1);
}

TEST_F(AppModelAnalysisTest, TwoAnalysesCompletingInReverseOrder)
{
    m_engine->setEndOnCancel(false); // the replaced call ends late, with a result
    const QString first = QStringLiteral("https://media.example/first");
    const QString second = QStringLiteral("https://media.example/second");
    const int a = start(first);
    const int b = start(second);
    // Starting the second analysis cancels the first, though its call goes on until the test ends
    // it.
    EXPECT_TRUE(m_engine->call(a)->control->isCancelled());
    EXPECT_FALSE(m_engine->call(b)->control->isCancelled());

    m_engine->succeed(b, video(QStringLiteral("Second")));
    ASSERT_TRUE(waitUntil([&] { return m_model->analysis()->video().has_value(); }));
    m_engine->succeed(a, video(QStringLiteral("First")));
    // The order matters: first the worker has to finish and post its late result, then the main
    // thread has to handle it. Draining first could pass simply because the result had not
    // arrived.
    platform::WorkerPool::waitForDone(20000);
    drainMainThread();
    EXPECT_EQ(m_model->analysis()->video()->title, QStringLiteral("Second"));
    EXPECT_FALSE(m_model->analysis()->isAnalyzing());
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 1);

    // Only the later result was cached.
    EXPECT_TRUE(answeredFromCache(second));
    // Checked last, because a miss sets the link text to the first link and starts a request.
    EXPECT_FALSE(answeredFromCache(first));
}

TEST_F(AppModelAnalysisTest, StatusTextsOfAnOlderRequestAreDropped)
{
    m_engine->setEndOnCancel(false);
    const int a = start(kLink);
    const int b = start(kLink, /*refresh=*/true); // same text: a new request of its own
    m_engine->sendStatus(b, QStringLiteral("new"));
    // Sent after the newer text, so it would replace "new" if the model accepted it.
    m_engine->sendStatus(a, QStringLiteral("stale"));
    drainMainThread();
    EXPECT_EQ(m_model->analysis()->analysisMessage(), QStringLiteral("new"));
    m_engine->succeed(a, video(QStringLiteral("Stale")));
    // The stale request's task has ended (and posted its result) once only b's task is left.
    ASSERT_TRUE(waitUntil([] { return platform::WorkerPool::pool().activeThreadCount() <= 1; }));
    drainMainThread();
    // The old result must neither end the newer request nor show its video.
    EXPECT_TRUE(m_model->analysis()->isAnalyzing());
    EXPECT_FALSE(m_model->analysis()->video());
}

TEST_F(AppModelAnalysisTest, CancelClearsAndALateResultChangesNothing)
{
    m_engine->setEndOnCancel(false);
    QSignalSpy errors(m_model->analysis(), &LinkAnalysisModel::analysisErrorChanged);
    const int index = start(kLink);
    // Drops signals from starting the request, so the count covers only the cancellation and the
    // late result.
    errors.clear();
    m_model->analysis()->cancelAnalysis();
    EXPECT_FALSE(m_model->analysis()->isAnalyzing());
    EXPECT_TRUE(m_engine->call(index)->control->isCancelled());
    m_engine->succeed(index, video(QStringLiteral("Late")));
    platform::WorkerPool::waitForDone(20000);
    drainMainThread();
    EXPECT_FALSE(m_model->analysis()->video());
    EXPECT_FALSE(m_model->analysis()->analysisError());
    EXPECT_EQ(errors.count(), 0);
    // A cancelled request does not fill the cache either, even though its call succeeded.
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 0);
}

TEST_F(AppModelAnalysisTest, LinkFieldChanges)
{
    const int index = start(kLink);
    // The same text again changes nothing.
    m_model->analysis()->setLinkText(kLink);
    EXPECT_TRUE(m_model->analysis()->isAnalyzing());
    EXPECT_FALSE(m_engine->call(index)->control->isCancelled());
    // Another text cancels and clears.
    m_model->analysis()->setLinkText(kLink + QStringLiteral("&t=1"));
    EXPECT_FALSE(m_model->analysis()->isAnalyzing());
    EXPECT_TRUE(m_engine->call(index)->control->isCancelled());
    // The cancelled call must end and its outcome be handled before the missing error proves
    // anything.
    platform::WorkerPool::waitForDone(20000);
    drainMainThread();
    EXPECT_FALSE(m_model->analysis()->analysisError()); // the engine's cancellation is silent
    EXPECT_FALSE(m_model->analysis()->video());

    complete(kLink, video(QStringLiteral("Shown")));
    // A single trailing space counts as a different text and hides the video, although surrounding
    // spaces make no difference to the cache key.
    m_model->analysis()->setLinkText(kLink + QStringLiteral(" "));
    EXPECT_FALSE(m_model->analysis()->video());
    EXPECT_FALSE(m_model->canDownload());
}

TEST_F(AppModelAnalysisTest, Failures)
{
    // Each row ends the call through a function because the exception types differ. An error of
    // nullopt means that the failure must stay silent.
    const struct {
        const char* name;
        std::function<void(int)> fail;
        std::optional<QString> error;
        bool needsSession;
    } cases[] = {
        {"sign-in asked",
         [this](int i) { m_engine->fail(i, DownloadError::sessionRequired(QStringLiteral("Sign in please."))); },
         QStringLiteral("Sign in please."), true},
        {"tool missing", [this](int i) { m_engine->fail(i, DownloadError::missingTool(QStringLiteral("yt-dlp"))); },
         DownloadError::missingTool(QStringLiteral("yt-dlp")).errorDescription(), false},
        {"other error", [this](int i) { m_engine->fail(i, std::runtime_error("unexpected token")); },
         QStringLiteral("unexpected token"), false},
        {"engine cancellation", [this](int i) { m_engine->fail(i, CancellationError()); }, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share one link and ask for a refresh, so each of them reaches the engine.
        const int index = start(kLink, true);
        c.fail(index);
        ASSERT_TRUE(waitUntil([&] { return !m_model->analysis()->isAnalyzing(); }));
        drainMainThread();
        EXPECT_EQ(m_model->analysis()->analysisError(), c.error);
        EXPECT_EQ(m_model->analysis()->analysisNeedsSession(), c.needsSession);
        EXPECT_FALSE(m_model->analysis()->video());
        EXPECT_FALSE(m_model->canDownload());
        // The next request clears the sign-in flag at its start.
        m_model->analysis()->analyze(true);
        EXPECT_FALSE(m_model->analysis()->analysisNeedsSession());
        EXPECT_FALSE(m_model->analysis()->analysisError());
        // The failed call has number index and this one index + 1, so the count to wait for is
        // index + 2.
        m_engine->waitForCalls(index + 2);
        m_model->analysis()->cancelAnalysis();
    }
}

TEST_F(AppModelAnalysisTest, CacheLifetime)
{
    // An entry lives for less than 180,000 ms: at 179,999 it still answers, at exactly 180,000 it
    // no longer does.
    const struct {
        qint64 ageMs;
        bool hit;
    } cases[] = {{0, true}, {179'900, true}, {179'999, true}, {180'000, false}, {400'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageMs);
        // The clock keeps running from row to row, so each row uses its own link and its entry's
        // age starts at zero.
        const QString link = QStringLiteral("https://media.example/age/%1").arg(c.ageMs);
        complete(link, video(QStringLiteral("Aged")));
        m_clock->advance(c.ageMs);
        EXPECT_EQ(answeredFromCache(link), c.hit);
    }
}

TEST_F(AppModelAnalysisTest, CacheKeys)
{
    complete(kLink, video(QStringLiteral("Keyed")));
    EXPECT_TRUE(answeredFromCache(QStringLiteral("  ") + kLink + QStringLiteral("\n")));
    // Letter case counts in the key even in the host, where QUrl itself would ignore it.
    EXPECT_FALSE(answeredFromCache(QStringLiteral("https://Media.example/watch?v=1")));
    EXPECT_FALSE(answeredFromCache(QStringLiteral("https://media.example/watch?V=1")));
    // The misses before this one left the stored entry in place.
    EXPECT_TRUE(answeredFromCache(kLink));
    // A changed sign-in configuration misses.
    m_engine->setConfiguration(QStringLiteral("firefox\n\n"));
    EXPECT_FALSE(answeredFromCache(kLink));
    // Going back to the earlier configuration finds the old entry again: a change makes it
    // unreachable but does not remove it.
    m_engine->setConfiguration(QStringLiteral("\n\n"));
    EXPECT_TRUE(answeredFromCache(kLink));
    // The cache answer chooses quality and captions like a fresh result.
    EXPECT_TRUE(m_model->canDownload());
}

TEST_F(AppModelAnalysisTest, CacheKeepsTwelveEntriesDroppingTheOldest)
{
    for (int i = 1; i <= 13; ++i) {
        complete(QStringLiteral("https://media.example/%1").arg(i), video(QString::number(i)));
        // Gives each entry its own age. All 13 steps add up to 13 seconds, far below the lifetime,
        // so a missing entry was dropped for space and not for age.
        m_clock->advance(1000);
        EXPECT_LE(m_model->analysis()->analysisCacheCount(), 12);
    }
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 12);
    // After the 13th entry only the first is gone: 2 is now the oldest and 13 the newest.
    EXPECT_TRUE(answeredFromCache(QStringLiteral("https://media.example/2")));
    EXPECT_TRUE(answeredFromCache(QStringLiteral("https://media.example/13")));
    EXPECT_FALSE(answeredFromCache(QStringLiteral("https://media.example/1")));
}

TEST_F(AppModelAnalysisTest, RefreshRunsAgainAndReplacesTheEntry)
{
    complete(kLink, video(QStringLiteral("Old")));
    // The entry is still fresh, so only the refresh flag sends this request to the engine.
    const int index = start(kLink, /*refresh=*/true);
    EXPECT_FALSE(m_model->analysis()->video()); // hidden while the request runs
    m_engine->succeed(index, video(QStringLiteral("New")));
    ASSERT_TRUE(waitUntil([&] { return m_model->analysis()->video().has_value(); }));
    // The new result takes the place of the old one under the same key instead of being added.
    EXPECT_EQ(m_model->analysis()->analysisCacheCount(), 1);
    ASSERT_TRUE(answeredFromCache(kLink));
    EXPECT_EQ(m_model->analysis()->video()->title, QStringLiteral("New"));
}

TEST_F(AppModelAnalysisTest, AResultForAReleasedModelIsDropped)
{
    m_engine->setEndOnCancel(false);
    const int index = start(kLink);
    // Not drained before the release, so the status may still be waiting for a model that no
    // longer exists.
    m_engine->sendStatus(index, QStringLiteral("posted before release"));
    m_model.reset();
    m_engine->succeed(index, video(QStringLiteral("Nobody")));
    EXPECT_TRUE(platform::WorkerPool::waitForDone(20000)) << "the analysis' work ends";
    // Whatever the worker posted is handled now, with the old model gone.
    drainMainThread();
    // The late result (and its status) went nowhere: a model made afterwards on the same engine starts
    // without a video, a cached entry or a status text of the old request.
    AppModel next(AppModel::Dependencies{m_engine, m_clock});
    EXPECT_FALSE(next.analysis()->video());
    EXPECT_EQ(next.analysis()->analysisCacheCount(), 0);
    EXPECT_NE(next.analysis()->analysisMessage(), QStringLiteral("posted before release"));
}

// The link field's model on its own: every video it puts on show is announced once (a new analysis, a
// cached one, one handed in), a handed-in video clears the error, and forgetting drops the cache and
// what is shown.
TEST_F(AppModelAnalysisTest, TheAnalysisModelAnnouncesEachShownVideo)
{
    // Separate from m_model, so the fixture's helpers, which drive m_model, are not used here.
    LinkAnalysisModel analysis(m_engine, m_clock);
    QSignalSpy shown(&analysis, &LinkAnalysisModel::videoShown);
    QSignalSpy videos(&analysis, &LinkAnalysisModel::videoChanged);
    const VideoInfo clip = video(QStringLiteral("Clip"), {format(QStringLiteral("22"), 720)});

    analysis.setLinkText(kLink);
    const int index = m_engine->callCount();
    analysis.analyze();
    ASSERT_TRUE(m_engine->waitForCalls(index + 1));
    EXPECT_EQ(shown.count(), 0);
    m_engine->succeed(index, clip);
    ASSERT_TRUE(waitUntil([&] { return !analysis.isAnalyzing(); }));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(analysis.analyzedURL(), QUrl(kLink));

    // From the cache: no engine call, announced all the same, the video itself unchanged.
    videos.clear();
    analysis.analyze();
    // Checked without waiting: a cache answer is complete when analyze() returns.
    EXPECT_EQ(m_engine->callCount(), index + 1);
    EXPECT_EQ(shown.count(), 2);
    // The same video is shown again, so videoShown fires but videoChanged does not.
    EXPECT_EQ(videos.count(), 0);

    // A refused link leaves an error; a handed-in video clears it.
    analysis.setLinkText(QStringLiteral("not a link"));
    analysis.analyze();
    // Makes sure there is an error to clear; otherwise the check after showVideo() would prove
    // nothing.
    ASSERT_EQ(analysis.analysisError(), kRefused);
    const QUrl other(QStringLiteral("https://media.example/watch?v=2"));
    analysis.showVideo(clip, other);
    EXPECT_EQ(shown.count(), 3);
    EXPECT_FALSE(analysis.analysisError());
    EXPECT_EQ(analysis.video(), clip);
    EXPECT_EQ(analysis.analyzedURL(), other);

    analysis.forgetAnalyses();
    EXPECT_EQ(analysis.analysisCacheCount(), 0);
    EXPECT_FALSE(analysis.video());
    EXPECT_FALSE(analysis.analyzedURL());
    // Taking the video away is not announced as a shown video, so the count stays at 3.
    EXPECT_EQ(shown.count(), 3);
}

// The application model follows its analysis: what can be downloaded changes with the shown video.
TEST_F(AppModelAnalysisTest, TheDownloadChoiceFollowsTheAnalysis)
{
    QSignalSpy choice(m_model.get(), &AppModel::downloadChoiceChanged);
    complete(kLink, video(QStringLiteral("Clip"), {format(QStringLiteral("22"), 720)}));
    EXPECT_TRUE(m_model->canDownload());
    // The exact number of signals is left open; it only serves as the mark that the next change
    // has to exceed.
    const int afterShown = static_cast<int>(choice.count());
    EXPECT_GE(afterShown, 1);

    // A new text alone, without an analysis, must withdraw the download and announce it.
    m_model->analysis()->setLinkText(QStringLiteral("https://media.example/other"));
    EXPECT_FALSE(m_model->canDownload());
    EXPECT_GT(choice.count(), afterShown);
}

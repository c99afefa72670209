/*
 * Runs the clipboard controller without a real clipboard, window or clock. A test writes to the
 * fake pasteboard and moves the manual clock, whose ticks make the controller poll; the controller
 * then shows its panel through the fake host and asks the card's engine for an analysis. The model
 * has a separate engine, which lets tests tell the card's work from the main window's. Fakes act
 * on the calling thread, while analyses answer later and have to be waited for. A test must call
 * start() before copying anything.
 */
#pragma once

#include "platform/Pasteboard.h"
#include "platform/SessionMonitor.h"
#include "quickdownload/ClipboardNotchController.h"
#include "quickdownload/QuickDownloadPanelHost.h"
#include "quickdownload/WatcherClock.h"

#include "../model/ModelTestSupport.h"
#include "../model/QueueTestSupport.h"
#include "platform/SettingsKeys.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QStringList>

#include <algorithm>
#include <map>

namespace quicktest {

// A clock the test moves by hand: repeating ticks and delayed calls run in time order during advance().
class ManualWatcherClock final : public WatcherClock {
public:
    void startRepeating(int intervalMs, std::function<void()> tick) override
    {
        // The first tick falls due one full interval from now, not at once. The interval must be
        // above 0, or advance() would never get past this tick.
        m_repeating.push_back({intervalMs, m_now + intervalMs, std::move(tick)});
    }
    Token schedule(int delayMs, std::function<void()> fn) override
    {
        // Tokens count up from 1, so 0 is never handed out and a used token does not come back.
        const Token token = ++m_lastToken;
        m_scheduled[token] = {m_now + delayMs, std::move(fn)};
        return token;
    }
    // Cancelling a call that has already run, or an unknown token, erases nothing and is harmless.
    void cancel(Token token) override { m_scheduled.erase(token); }

    // Moves time on by ms, running every tick and delayed call that falls due, in order.
    void advance(qint64 ms)
    {
        // The end is inclusive. With a tick every 100 and a call at 150, advance(200) from 0 runs
        // the tick at 100, the call at 150 and the tick at 200. Work scheduled meanwhile also runs
        // if it falls due by the end.
        const qint64 end = m_now + ms;
        for (;;) {
            // One past the end stands for nothing due; it stays in place when no entry is earlier
            // and then ends the loop.
            qint64 next = end + 1;
            for (const Repeating& r : m_repeating)
                next = std::min(next, r.due);
            for (const auto& [token, call] : m_scheduled)
                next = std::min(next, call.first);
            if (next > end)
                break;
            // Set before anything runs, so that a callback which schedules more work counts from
            // its own due time and not from the end of the advance.
            m_now = next;
            for (auto it = m_scheduled.begin(); it != m_scheduled.end(); ++it) {
                if (it->second.first == next) {
                    // The call is moved out and erased before it runs, because it may itself
                    // schedule or cancel entries. The loop then stops, as its iterator is gone;
                    // another call due at the same moment is picked up by the next pass.
                    auto fn = std::move(it->second.second);
                    m_scheduled.erase(it);
                    fn();
                    break;
                }
            }
            for (Repeating& r : m_repeating) {
                if (r.due == next) {
                    // Moved on before the tick runs, so each due time fires once. A tick must not
                    // call startRepeating(), which could reallocate the list being walked.
                    r.due += r.interval;
                    r.tick();
                }
            }
        }
        m_now = end;
    }
    int pendingCalls() const { return static_cast<int>(m_scheduled.size()); }

private:
    struct Repeating {
        qint64 interval;
        qint64 due;
        std::function<void()> tick;
    };
    qint64 m_now = 0;
    std::vector<Repeating> m_repeating;
    std::map<Token, std::pair<qint64, std::function<void()>>> m_scheduled;
    Token m_lastToken = 0;
};

// A clipboard the test writes; counts how often its content was read.
class FakePasteboard final : public platform::Pasteboard {
public:
    qint64 changeCount() const override { return m_count; }
    // Does not touch the read counter, so a test can show that concealed content was recognised
    // without its text being read.
    bool hasConcealedContent() const override { return platform::Pasteboard::isConcealed(m_formats, m_hint); }
    std::optional<QString> text() const override
    {
        ++reads;
        return m_text;
    }

    void copy(const std::optional<QString>& text, QStringList extraFormats = {}, QByteArray hint = {})
    {
        m_text = text;
        m_formats = QStringList{QStringLiteral("text/plain")} + extraFormats;
        m_hint = hint;
        // Grows with each copy, even of the same text, so copying a link twice looks like two
        // changes to a poller.
        ++m_count;
    }

    mutable int reads = 0;

private:
    qint64 m_count = 0;
    std::optional<QString> m_text;
    QStringList m_formats;
    QByteArray m_hint;
};

// The window side, recorded.
class FakePanelHost final : public QuickDownloadPanelHost {
public:
    void showPanel() override
    {
        m_exists = true;
        m_visible = true;
        ++shows;
    }
    // Hides the panel but keeps it: hasPanel() stays true after the first showPanel(), while
    // isPanelVisible() turns false.
    void orderOut() override { m_visible = false; }
    bool isPanelVisible() const override { return m_exists && m_visible; }
    bool hasPanel() const override { return m_exists; }
    std::optional<QString> screenUnderPointer() const override { return screen; }
    bool hasModalWindow() const override { return modal; }
    void beginFolderSheet(const QString& startFolder, std::function<void(std::optional<QString>)> done) override
    {
        sheetStart = startFolder;
        m_sheet = std::move(done);
    }
    void endFolderSheet() override { answerSheet(std::nullopt); }

    bool sheetOpen() const { return static_cast<bool>(m_sheet); }
    void answerSheet(const std::optional<QString>& folder)
    {
        // The callback is taken out before it runs, so the sheet already counts as closed inside
        // it and a second answer does nothing.
        if (auto done = std::exchange(m_sheet, {}))
            done(folder);
    }

    int shows = 0;
    bool modal = false;
    std::optional<QString> screen = QStringLiteral("Screen 1");
    QString sheetStart;

private:
    bool m_exists = false;
    bool m_visible = false;
    std::function<void(std::optional<QString>)> m_sheet;
};

// A controller with the fakes and the fake engine whose analyses wait for the test, and a real model whose
// downloads are recorded by the queue's fake engine. The switch is on and onboarding complete.
class ControllerFixture : public modeltest::SettingsFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the settings written next belong to it; they are in place
        // before the model and the controller are built.
        modeltest::SettingsFixture::SetUp();
        settings().setValue(platform::settingskeys::hasCompletedOnboarding, true);
        engine = std::make_shared<modeltest::FakeEngine>();
        modelEngine = queuetest::FakeMediaEngine::answeringAnalyses();
        model = std::make_unique<AppModel>(AppModel::Dependencies{modelEngine, nullptr});
        pasteboard = std::make_shared<FakePasteboard>();
        clock = std::make_shared<ManualWatcherClock>();
        controller = std::make_unique<ClipboardNotchController>(
            ClipboardNotchController::Dependencies{engine, pasteboard, clock, &session});
        controller->setPanelHost(&host);
    }
    void TearDown() override
    {
        // The controller goes first, since it was given the host, the session and the model by
        // plain pointer. The engine's waiting calls are released before the model is destroyed.
        controller.reset();
        modelEngine->releaseAll();
        modeltest::SettingsFixture::TearDown();
        model.reset();
    }

    void start()
    {
        controller->start(model.get(), [this] { ++openDownloaderCalls; });
    }
    // Copies text and lets one poll and the settle time pass.
    void copyAndSettle(const QString& text)
    {
        pasteboard->copy(text);
        // Long enough from any point between two polls: the next tick comes within one interval,
        // and a settle call scheduled by it falls due within the time left, as advance() includes
        // its end.
        clock->advance(ClipboardNotchController::pollIntervalMs + ClipboardNotchController::settleDelayMs);
    }

    std::shared_ptr<modeltest::FakeEngine> engine;
    std::shared_ptr<queuetest::FakeMediaEngine> modelEngine;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<FakePasteboard> pasteboard;
    std::shared_ptr<ManualWatcherClock> clock;
    platform::SessionMonitor session;
    FakePanelHost host;
    std::unique_ptr<ClipboardNotchController> controller;
    int openDownloaderCalls = 0;
};

// Keeps the thumbnails of views tests on this machine: every request goes through a proxy that refuses
// connections, except those to the loopback server.
class LoopbackOnlyProxyFactory final : public QNetworkProxyFactory {
public:
    // Takes effect only once installed as the application's proxy factory. Hosts are compared by
    // name, so just these two spellings go direct.
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (query.peerHostName() == QLatin1String("127.0.0.1") || query.peerHostName() == QLatin1String("localhost"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
    }
};

// Each link is paired with its canonical watch address, which carries the same video ID. Change
// both of a pair together; the picture test also spells out this first ID.
inline const QString kLink = QStringLiteral("https://youtu.be/dQw4w9WgXcQ");
inline const QUrl kCanonical = QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
inline const QString kOtherLink = QStringLiteral("https://www.youtube.com/shorts/abcdefghijk");
inline const QUrl kOtherCanonical = QUrl(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"));

} // namespace quicktest

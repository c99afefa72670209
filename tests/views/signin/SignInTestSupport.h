#pragma once

#include "QueueTestSupport.h"
#include "StandInTool.h"
#include "TestEnvironment.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QWidget>

#include <memory>
#include <vector>

namespace signintest {

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The model on the fake engine and desktop, a connection status of the test's own (installed as the
// shared one, which the engine reports to), and nothing of the machine's browsers: XDG folders and PATH
// point at empty temporary folders until a test puts stand-ins there.
class SignInFixture : public queuetest::QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        status = std::make_unique<YouTubeConnectionStatus>();
        YouTubeConnectionStatus::setSharedForTesting(status.get());
        env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", QFile::encodeName(tools.folder() + "/data")));
        env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", QFile::encodeName(tools.folder() + "/none")));
        env.push_back(std::make_unique<ScopedEnv>("PATH", QFile::encodeName(tools.folder()) + ":/usr/bin:/bin"));
    }
    void TearDown() override
    {
        platform::WorkerPool::waitForDone(30000);
        modeltest::drainMainThread();
        QueueFixture::TearDown();
        YouTubeConnectionStatus::setSharedForTesting(nullptr);
        env.clear();
    }

    // Lets the views' queued refreshes run.
    static void settle() { modeltest::drainMainThread(); }

    // A successful session check for the current configuration.
    void markConnected()
    {
        const QUuid id = QUuid::createUuid();
        const QString configuration = YouTubeConnectionStatus::configurationID();
        status->begin(id, configuration);
        status->finish(id, configuration, std::nullopt);
        ASSERT_EQ(status->state(), YouTubeConnectionStatus::State::connected);
    }

    template <typename T> static T* child(QWidget* root, const char* name)
    {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::unique_ptr<YouTubeConnectionStatus> status;
    vantle::test::StandInTool tools;
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

} // namespace signintest

// The update layer against a real HTTPS feed: a TLS server on the loopback address with a certificate
// made by openssl for this test.
#include "app/AppUpdateController.h"
#include "app/ApplicationInfo.h"
#include "platform/SettingsStore.h"
#include "platform/SoftwareUpdater.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vantle::test::TestEnvironment;
using vantle::test::waitUntil;

namespace {

// Serves one JSON document over HTTPS to every request.
class HttpsFeedServer {
public:
    // Makes a fresh key and certificate in the folder, loads both into the TLS configuration and
    // listens. Returns false when openssl is absent, the certificate cannot be made or read, or
    // the port cannot be opened.
    bool start(const QString& folder, const QByteArray& body)
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty())
            return false;
        QProcess make;
        // The certificate is self-signed, so a client accepts it only when it is given as a CA.
        // -nodes leaves the key without a passphrase, which lets QSslKey read it below, and the
        // subjectAltName entry must match the address in feedURL() or the client's host check
        // fails.
        make.start(openssl,
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), folder + QStringLiteral("/key.pem"),
                    QStringLiteral("-out"), folder + QStringLiteral("/cert.pem"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
            return false;
        QFile certFile(folder + QStringLiteral("/cert.pem"));
        QFile keyFile(folder + QStringLiteral("/key.pem"));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(certFile.readAll());
        const QSslKey key(keyFile.readAll(), QSsl::Ec);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificate);
        tls.setPrivateKey(key);
        server.setSslConfiguration(tls);
        m_body = body;
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this] {
            while (server.hasPendingConnections()) {
                auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection());
                // A request may arrive in pieces, so bytes are gathered until the blank line that
                // ends the headers. The buffer is shared by the server's connections, so requests
                // have to come one after another.
                QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    m_buffer += socket->readAll();
                    if (!m_buffer.contains("\r\n\r\n"))
                        return;
                    m_buffer.clear();
                    ++requests;
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return !certificate.isNull() && !key.isNull() && server.listen(QHostAddress::LocalHost);
    }
    // Valid only after start() has succeeded, since the system picks the port when the server
    // begins to listen.
    QString feedURL() const { return QStringLiteral("https://127.0.0.1:%1/feed.json").arg(server.serverPort()); }

    QSslServer server;
    QSslCertificate certificate;
    int requests = 0;

private:
    QByteArray m_body;
    QByteArray m_buffer;
};

// Poses as an installed version 1.0.0, which is older than the feed's 1.4.2 and 2.0.0 and newer
// than its 0.9.
QVariantMap infoFor(const QString& feed)
{
    QVariantMap info;
    info.insert(QString::fromLatin1(appinfo::kVersionKey), QStringLiteral("1.0.0"));
    info.insert(QString::fromLatin1(appinfo::kBuildNumberKey), QStringLiteral("1"));
    info.insert(QString::fromLatin1(appinfo::kFeedURLKey), feed);
    info.insert(QString::fromLatin1(appinfo::kPublicKeyKey), QString::fromLatin1(QByteArray(32, '\x01').toBase64()));
    return info;
}

class SoftwareUpdaterHttpsTest : public ::testing::Test {
protected:
    // Settings are reset before a test builds its updater, so a check date stored by one test
    // cannot affect another. A machine without TLS or openssl skips the tests instead of failing
    // them.
    void SetUp() override
    {
        TestEnvironment::useFreshSettings();
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "no TLS backend";
        ASSERT_TRUE(folder.isValid());
        if (!server.start(folder.path(), feed))
            GTEST_SKIP() << "openssl could not make a test certificate";
    }

    QTemporaryDir folder;
    HttpsFeedServer server;
    // The newest release stands in the middle, so simply taking the first or last entry gives the
    // wrong answer. The 0.9 entry has no url, and it must not spoil the rest of the feed.
    QByteArray feed = R"({"releases":[{"version":"1.4.2","url":"https://example.com/vantle/1.4.2"},)"
                      R"({"version":"2.0.0","url":"https://example.com/vantle/2.0.0"},{"version":"0.9"}]})";
};

} // namespace

TEST_F(SoftwareUpdaterHttpsTest, CheckFindsTheNewestVersionAndRecordsTheDate)
{
    // The controller gets its updater from this factory, which adds the test certificate before
    // handing it over; without that the feed's certificate would be refused.
    AppUpdateController controller(infoFor(server.feedURL()), [&](const QVariantMap& info) {
        auto updater = std::make_unique<platform::SoftwareUpdater>(info);
        updater->setAdditionalCaCertificates({server.certificate});
        return updater;
    });
    ASSERT_FALSE(controller.unavailableReason().has_value());
    ASSERT_TRUE(waitUntil([&] { return controller.canCheckForUpdates(); }, 10000));

    std::optional<platform::UpdateCheckResult> result;
    QObject::connect(&controller, &AppUpdateController::checkFinished, &controller,
                     [&](const platform::UpdateCheckResult& r) { result = r; });
    controller.checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result->outcome, platform::UpdateCheckResult::Outcome::updateAvailable);
    EXPECT_EQ(result->latestVersion, QStringLiteral("2.0.0"));
    EXPECT_EQ(result->downloadURL, QUrl(QStringLiteral("https://example.com/vantle/2.0.0")));
    EXPECT_TRUE(result->userInitiated);
    // The date and the return to readiness are waited for separately, so the test does not depend
    // on their order relative to checkFinished.
    ASSERT_TRUE(
        waitUntil([&] { return controller.lastCheckDate().has_value() && controller.canCheckForUpdates(); }, 10000));
    EXPECT_LE(controller.lastCheckDate()->secsTo(QDateTime::currentDateTimeUtc()), 120);
    EXPECT_EQ(server.requests, 1);
}

TEST_F(SoftwareUpdaterHttpsTest, UntrustedServerFailsWithoutRecordingACheck)
{
    // No extra CA is set here, so the self-signed certificate fails verification and the check
    // must end in an error.
    platform::SoftwareUpdater updater(infoFor(server.feedURL()));
    QString error;
    ASSERT_TRUE(updater.start(&error)) << qPrintable(error);
    std::optional<platform::UpdateCheckResult> result;
    QObject::connect(&updater, &platform::SoftwareUpdater::checkFinished, &updater,
                     [&](const platform::UpdateCheckResult& r) { result = r; });
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates()); // one check at a time
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result->outcome, platform::UpdateCheckResult::Outcome::failed);
    EXPECT_FALSE(result->errorMessage.isEmpty());
    // The settings were fresh at the start, so a date here could come only from the failed check.
    EXPECT_FALSE(updater.lastUpdateCheckDate().has_value());
    EXPECT_TRUE(updater.canCheckForUpdates());
}

TEST_F(SoftwareUpdaterHttpsTest, AutomaticChecksRunAtMostOnceADay)
{
    platform::SettingsStore::shared().setValue(QStringLiteral("lastUpdateCheckDate"),
                                               QDateTime::currentDateTimeUtc().addSecs(-3600));
    platform::SoftwareUpdater updater(infoFor(server.feedURL()));
    updater.setAdditionalCaCertificates({server.certificate});
    QString error;
    ASSERT_TRUE(updater.start(&error));
    int finished = 0;
    QObject::connect(&updater, &platform::SoftwareUpdater::checkFinished, &updater, [&] { ++finished; });
    updater.setAutomaticallyChecksForUpdates(true); // checked an hour ago: nothing happens
    // That nothing happens can only be seen by giving the event loop time in which a request could
    // start.
    vantle::test::processEventsFor(300);
    EXPECT_EQ(server.requests, 0);

    // The date is changed while the updater exists, and the setter is called again with the value
    // it already has. The updater must therefore use the newly stored date and not return early
    // for an unchanged value.
    platform::SettingsStore::shared().setValue(QStringLiteral("lastUpdateCheckDate"),
                                               QDateTime::currentDateTimeUtc().addDays(-2));
    updater.setAutomaticallyChecksForUpdates(true);
    // The counter runs from the start of the test, so exactly 1 also shows that the first call
    // finished no check.
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }, 60000));
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
}

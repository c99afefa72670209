/*
 * Fetches a JSON list of releases over HTTPS, picks the highest version and reports how it ranks
 * against this build. Nothing works until start() has succeeded, since that creates the network
 * manager and the timer. A user's request and the timer both lead to beginCheck(), whose reply
 * ends in finishCheck() and the checkFinished signal. m_canCheck is the gate between them: it is
 * closed while a request is under way, so checks never overlap. The automatic switch and the last
 * check date are read from the settings store each time rather than cached here.
 */
#include "platform/SoftwareUpdater.h"

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace platform {

namespace {

// Tested while the feed downloads and again before the body is read; a body of exactly this size
// still passes.
constexpr qint64 kMaximumFeedBytes = 1024 * 1024;
constexpr int kTransferTimeoutMs = 30000;
constexpr qint64 kAutomaticIntervalSeconds = 24 * 60 * 60;

// "v1.2.0-beta" becomes the numbers 1, 2, 0 with preRelease set. The numbers keep the length of
// the text; compareVersions() evens out differing lengths.
struct ParsedVersion {
    QList<qint64> numbers;
    bool preRelease = false;
};

// Never fails: a part without leading digits counts as 0, so even an empty text gives the single
// number 0.
ParsedVersion parseVersion(const QString& text)
{
    ParsedVersion v;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('v')) || t.startsWith(QLatin1Char('V')))
        t.remove(0, 1);
    // The first of the three signs decides and the rest is dropped: "1.2.0+build-5" is cut at the
    // plus and is no pre-release, despite the later dash.
    const qsizetype dash = t.indexOf(QRegularExpression(QStringLiteral("[-+~]")));
    if (dash >= 0) {
        v.preRelease = t.at(dash) != QLatin1Char('+');
        t.truncate(dash);
    }
    for (const QString& part : t.split(QLatin1Char('.'))) {
        // Leading digits only: "3rc1" counts as 3.
        qsizetype n = 0;
        // Stopping at 12 digits keeps the value within a qint64, so the conversion cannot
        // overflow.
        while (n < part.size() && part.at(n).isDigit() && n < 12)
            ++n;
        v.numbers.append(n > 0 ? part.left(n).toLongLong() : 0);
    }
    return v;
}

} // namespace

SoftwareUpdater::SoftwareUpdater(const QVariantMap& info, QObject* parent) : QObject(parent), m_info(info)
{
    qRegisterMetaType<platform::UpdateCheckResult>();
}

SoftwareUpdater::~SoftwareUpdater() = default;

// m_started is set only after every test has passed, so a failed start can be tried again; a
// second call after a successful one returns false.
bool SoftwareUpdater::start(QString* errorMessage)
{
    if (m_started) {
        if (errorMessage)
            *errorMessage = QStringLiteral("The updater is already running.");
        return false;
    }
    const QUrl feed(m_info.value(QString::fromLatin1(kFeedURLKey)).toString());
    if (!feed.isValid() || feed.scheme() != QLatin1String("https") || feed.host().isEmpty()) {
        if (errorMessage)
            *errorMessage = QStringLiteral("The update feed address is not an https address.");
        return false;
    }
    if (!QSslSocket::supportsSsl()) {
        if (errorMessage)
            *errorMessage =
                QStringLiteral("This system offers no TLS support, so the update feed cannot be read securely.");
        return false;
    }
    m_started = true;
    m_network = new QNetworkAccessManager(this);
    // Redirects are followed, but not from https down to http, so the scheme demanded above holds
    // for the whole chain.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_automaticTimer = new QTimer(this);
    // Wakes hourly although checks are a day apart: the timer only asks, and
    // considerAutomaticCheck() decides whether one is due.
    m_automaticTimer->setInterval(60 * 60 * 1000);
    connect(m_automaticTimer, &QTimer::timeout, this, &SoftwareUpdater::considerAutomaticCheck);
    m_automaticTimer->start();
    setCanCheck(true);
    // The first automatic check waits a little, so that start-up is not slowed by it.
    QTimer::singleShot(10000, this, &SoftwareUpdater::considerAutomaticCheck);
    return true;
}

bool SoftwareUpdater::automaticallyChecksForUpdates() const
{
    return SettingsStore::shared().value(settingskeys::automaticallyChecksForUpdates, false).toBool();
}

// The signal goes out even when the value is unchanged. Switching on may start a check at once;
// before start() it only stores the choice.
void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    SettingsStore::shared().setValue(settingskeys::automaticallyChecksForUpdates, enabled);
    Q_EMIT automaticallyChecksForUpdatesChanged(enabled);
    if (enabled)
        considerAutomaticCheck();
}

// Gives nothing when no date is stored or the stored value is no date; considerAutomaticCheck()
// then takes a check to be due.
std::optional<QDateTime> SoftwareUpdater::lastUpdateCheckDate() const
{
    const QVariant v = SettingsStore::shared().value(settingskeys::lastUpdateCheckDate);
    const QDateTime date = v.toDateTime();
    if (!v.isValid() || !date.isValid())
        return std::nullopt;
    return date;
}

void SoftwareUpdater::setCanCheck(bool value)
{
    if (m_canCheck == value)
        return;
    m_canCheck = value;
    Q_EMIT canCheckForUpdatesChanged(value);
}

// Read when a request is built, so a check already under way keeps the certificates it began with.
void SoftwareUpdater::setAdditionalCaCertificates(const QList<QSslCertificate>& certificates)
{
    m_extraCertificates = certificates;
}

void SoftwareUpdater::checkForUpdates()
{
    if (!m_started || !m_canCheck)
        return;
    beginCheck(true);
}

void SoftwareUpdater::considerAutomaticCheck()
{
    if (!m_started || !m_canCheck || !automaticallyChecksForUpdates())
        return;
    // A check 23 hours ago gives 82800 seconds, below 86400, so nothing happens; after 25 hours a
    // new one begins.
    const std::optional<QDateTime> last = lastUpdateCheckDate();
    if (last && last->secsTo(QDateTime::currentDateTimeUtc()) < kAutomaticIntervalSeconds)
        return;
    beginCheck(false);
}

void SoftwareUpdater::beginCheck(bool userInitiated)
{
    // Closed before the request goes out; finishCheck() opens it again whatever the outcome.
    setCanCheck(false);
    QNetworkRequest request(QUrl(m_info.value(QString::fromLatin1(kFeedURLKey)).toString()));
    // Ends a transfer that stalls, so that finished still arrives and the gate cannot stay closed.
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Vantle/%1").arg(m_info.value(QString::fromLatin1(kVersionKey)).toString()));
    if (!m_extraCertificates.isEmpty()) {
        // Starts from the default configuration so that the system's certificates stay trusted
        // beside the extra ones.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCertificates);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = m_network->get(request);
    // abort() makes the reply finish with an error, so an oversized feed reaches finishCheck() as
    // a failed check.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaximumFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finishCheck(reply, userInitiated); });
}

void SoftwareUpdater::finishCheck(QNetworkReply* reply, bool userInitiated)
{
    // Deleted later, not here, because this runs inside a signal of the reply itself.
    reply->deleteLater();
    UpdateCheckResult result;
    result.userInitiated = userInitiated;
    result.currentVersion = m_info.value(QString::fromLatin1(kVersionKey)).toString();
    // A body over the limit is replaced by an empty one, which parseFeed() rejects, so it too ends
    // as a failure.
    const QByteArray body = reply->bytesAvailable() <= kMaximumFeedBytes ? reply->readAll() : QByteArray();
    if (reply->error() != QNetworkReply::NoError) {
        result.outcome = UpdateCheckResult::Outcome::failed;
        result.errorMessage = reply->errorString();
    } else if (const auto releases = parseFeed(body); !releases || releases->isEmpty()) {
        result.outcome = UpdateCheckResult::Outcome::failed;
        result.errorMessage = QStringLiteral("The update feed could not be read.");
    } else {
        // The list has at least one entry here, as an empty one was turned away above. The feed
        // may be in any order; among equal versions, such as "1.2" and "1.2.0", the first listed
        // stays.
        UpdateFeedRelease newest = releases->first();
        for (const UpdateFeedRelease& r : *releases) {
            if (compareVersions(r.version, newest.version) > 0)
                newest = r;
        }
        result.latestVersion = newest.version;
        result.downloadURL = newest.url;
        result.outcome = compareVersions(newest.version, result.currentVersion) > 0
                             ? UpdateCheckResult::Outcome::updateAvailable
                             : UpdateCheckResult::Outcome::upToDate;
        // Only a check that reached the feed counts as a check.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // A failed check leaves the old date alone, so the next hourly tick may try again.
        SettingsStore::shared().setValue(settingskeys::lastUpdateCheckDate, now);
        Q_EMIT lastUpdateCheckDateChanged(now);
    }
    // Opened before the result is sent, so a slot on checkFinished can start another check
    // directly.
    setCanCheck(true);
    Q_EMIT checkFinished(result);
}

// No value means the document is not a feed; an empty list means a feed without a usable entry.
// Unusable entries are skipped without failing the rest.
std::optional<QList<UpdateFeedRelease>> SoftwareUpdater::parseFeed(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue list = doc.object().value(QStringLiteral("releases"));
    if (!list.isArray())
        return std::nullopt;
    QList<UpdateFeedRelease> releases;
    for (const QJsonValue& entry : list.toArray()) {
        // An entry that is no object turns into an empty one here and is dropped for want of a
        // version.
        const QJsonObject o = entry.toObject();
        const QJsonValue version = o.value(QStringLiteral("version"));
        if (!version.isString() || version.toString().trimmed().isEmpty())
            continue;
        UpdateFeedRelease release;
        release.version = version.toString().trimmed();
        // A missing or unsuitable address leaves the url empty, but the release still counts when
        // the newest version is sought.
        const QUrl url(o.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        // Only web addresses are offered to the user; anything else is left out.
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) &&
            !url.host().isEmpty())
            release.url = url;
        releases.append(release);
    }
    return releases;
}

int SoftwareUpdater::compareVersions(const QString& a, const QString& b)
{
    const ParsedVersion va = parseVersion(a);
    const ParsedVersion vb = parseVersion(b);
    const qsizetype n = std::max(va.numbers.size(), vb.numbers.size());
    for (qsizetype i = 0; i < n; ++i) {
        // The shorter version is filled up with zeros: "1.2" against "1.2.1" compares 0 with 1 in
        // the last place and ranks lower.
        const qint64 x = i < va.numbers.size() ? va.numbers.at(i) : 0;
        const qint64 y = i < vb.numbers.size() ? vb.numbers.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached only when all numbers are equal. The suffix text is not compared, so "1.2.0-beta"
    // and "1.2.0-rc" rank the same.
    if (va.preRelease != vb.preRelease)
        return va.preRelease ? -1 : 1;
    return 0;
}

} // namespace platform

/*
 * Decides at construction whether updating can work, then mirrors the updater's state into fields
 * that the getters return. Only a usable configuration gets the updater observed and started, in
 * that order. Changes come back through queued connections, so they show only once the event loop
 * has run. An unavailable reason, once set, blocks checks and the automatic switch for the life of
 * the object.
 */
#include "app/AppUpdateController.h"

#include "app/ApplicationInfo.h"
#include "platform/SoftwareUpdater.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

AppUpdateController::AppUpdateController(QObject* parent) : AppUpdateController(appinfo::applicationInfo(), {}, parent)
{
}

AppUpdateController::AppUpdateController(std::optional<QVariantMap> info, UpdaterFactory makeUpdater, QObject* parent)
    : QObject(parent), m_info(std::move(info))
{
    const QVariantMap dictionary = m_info.value_or(QVariantMap());
    // Made before the configuration is tested, from an empty dictionary if there is none, so an
    // unusable configuration still leaves updater() with an object. An empty factory selects the
    // real updater.
    m_updater = makeUpdater ? makeUpdater(dictionary) : std::make_unique<platform::SoftwareUpdater>(dictionary);

    if (!isConfigurationUsable(m_info)) {
        m_unavailableReason = kNotConfiguredReason;
        return;
    }
    // Connected before start, so that changes signalled while starting are not missed.
    observeUpdater();
    QString error;
    if (!m_updater->start(&error)) {
        m_unavailableReason = kStartFailedReason;
        std::fprintf(stderr, "Vantle updater failed to start: %s\n", error.toLocal8Bit().constData());
    }
}

// Defined here because unique_ptr needs the complete SoftwareUpdater type to delete it, and the
// header only declares it.
AppUpdateController::~AppUpdateController() = default;

bool AppUpdateController::isConfigurationUsable(const std::optional<QVariantMap>& info)
{
    if (!info)
        return false;
    const QVariant feed = info->value(QString::fromLatin1(appinfo::kFeedURLKey));
    // A missing entry or one of another type is refused here, before toString could convert it.
    if (feed.typeId() != QMetaType::QString)
        return false;
    const QString feedText = feed.toString();
    const QUrl url(feedText, QUrl::StrictMode);
    // The scheme must be exactly "https" as written: QUrl itself would lower-case "HTTPS".
    if (!url.isValid() || !feedText.startsWith(QLatin1String("https:")) || url.scheme() != QLatin1String("https") ||
        url.host().isEmpty())
        return false;

    const QVariant key = info->value(QString::fromLatin1(appinfo::kPublicKeyKey));
    if (key.typeId() != QMetaType::QString)
        return false;
    // Standard base64, padded, nothing else: the decoder alone would also take unpadded text.
    static const QRegularExpression base64(
        QStringLiteral("^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"));
    const QString keyText = key.toString();
    // The pattern also matches empty text, hence the separate test.
    if (keyText.isEmpty() || !base64.match(keyText).hasMatch())
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(keyText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // 32 bytes take 44 characters: ten groups of four give 30 bytes, and a last group ending in
    // one "=" gives 2.
    return decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decoded.decoded.size() == 32;
}

void AppUpdateController::observeUpdater()
{
    platform::SoftwareUpdater* updater = m_updater.get();
    // Every value, the first one included, arrives through the main loop, after the constructor has
    // returned. `this` as context drops a value that arrives after the controller is gone.
    connect(
        updater, &platform::SoftwareUpdater::canCheckForUpdatesChanged, this,
        [this](bool value) {
            m_canCheckForUpdates = value;
            Q_EMIT canCheckForUpdatesChanged();
        },
        Qt::QueuedConnection);
    connect(
        updater, &platform::SoftwareUpdater::automaticallyChecksForUpdatesChanged, this,
        [this](bool value) {
            m_automaticallyChecksForUpdates = value;
            Q_EMIT automaticallyChecksForUpdatesChanged();
        },
        Qt::QueuedConnection);
    connect(
        updater, &platform::SoftwareUpdater::lastUpdateCheckDateChanged, this,
        [this](const std::optional<QDateTime>& value) {
            m_lastCheckDate = value;
            Q_EMIT lastCheckDateChanged();
        },
        Qt::QueuedConnection);
    connect(updater, &platform::SoftwareUpdater::checkFinished, this, &AppUpdateController::checkFinished,
            Qt::QueuedConnection);

    // Read now but delivered later. Queued calls to one object run in order, so a change signalled
    // after this point arrives behind these values and wins.
    const bool canCheck = updater->canCheckForUpdates();
    const bool automatic = updater->automaticallyChecksForUpdates();
    const std::optional<QDateTime> last = updater->lastUpdateCheckDate();
    QMetaObject::invokeMethod(
        this,
        [this, canCheck, automatic, last] {
            m_canCheckForUpdates = canCheck;
            Q_EMIT canCheckForUpdatesChanged();
            m_automaticallyChecksForUpdates = automatic;
            Q_EMIT automaticallyChecksForUpdatesChanged();
            m_lastCheckDate = last;
            Q_EMIT lastCheckDateChanged();
        },
        Qt::QueuedConnection);
}

QString AppUpdateController::versionLabel() const
{
    auto entry = [this](const char* key) {
        if (!m_info)
            return QStringLiteral("—");
        const QVariant v = m_info->value(QString::fromLatin1(key));
        return v.typeId() == QMetaType::QString ? v.toString() : QStringLiteral("—");
    };
    // Both values go into one arg call, so a "%2" inside the version text is not replaced. A
    // missing build number gives "Version 1.0.0 (—)".
    return QStringLiteral("Version %1 (%2)").arg(entry(appinfo::kVersionKey), entry(appinfo::kBuildNumberKey));
}

void AppUpdateController::checkForUpdates()
{
    // The flag stays false until the first queued values arrive, so a call straight after
    // construction does nothing.
    if (!m_canCheckForUpdates || m_unavailableReason)
        return;
    m_updater->checkForUpdates();
}

void AppUpdateController::setAutomaticChecks(bool enabled)
{
    if (m_unavailableReason)
        return;
    m_updater->setAutomaticallyChecksForUpdates(enabled);
}

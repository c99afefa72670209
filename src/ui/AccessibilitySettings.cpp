/*
 * Resolves three display preferences from layered sources and emits changed() when a write alters
 * a resolved answer. The constructor fills the environment layer once; the desktop layer fills
 * later, after watchDesktop() has subscribed to the portal and sent its reads. Read replies and
 * change signals both end in applyDesktopValue(), which maps a portal key to a setting. The
 * setters of the forced and desktop layers compare value() before and after storing, so a write
 * hidden by a stronger layer stays silent.
 */
#include "ui/AccessibilitySettings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalInterface = "org.freedesktop.portal.Settings";

// An unset variable reads as an empty array, which matches neither list and gives nullopt, so the
// next layer decides; a word such as "yes" does the same.
std::optional<bool> environmentFlag(const char* name)
{
    const QByteArray value = qgetenv(name).trimmed();
    if (value == "1" || value.compare("true", Qt::CaseInsensitive) == 0)
        return true;
    if (value == "0" || value.compare("false", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// The portal wraps values in one or more variants.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

size_t index(AccessibilitySettings::Setting setting)
{
    return static_cast<size_t>(setting);
}

} // namespace

AccessibilitySettings& AccessibilitySettings::shared()
{
    // The instance is never deleted, so references handed out stay valid while other static
    // objects are destroyed at exit.
    static AccessibilitySettings* instance = new AccessibilitySettings();
    return *instance;
}

AccessibilitySettings::AccessibilitySettings()
{
    m_environment[index(Setting::reduceMotion)] = environmentFlag("VANTLE_REDUCE_MOTION");
    m_environment[index(Setting::increaseContrast)] = environmentFlag("VANTLE_INCREASE_CONTRAST");
    m_environment[index(Setting::reduceTransparency)] = environmentFlag("VANTLE_REDUCE_TRANSPARENCY");
}

bool AccessibilitySettings::value(Setting setting) const
{
    const size_t i = index(setting);
    // The test asks whether the optional holds a value, not what that value is, so a forced false
    // still beats a true from the environment.
    if (m_forced[i])
        return *m_forced[i];
    if (m_environment[i])
        return *m_environment[i];
    if (m_desktop[i])
        return *m_desktop[i];
    return false;
}

void AccessibilitySettings::setForced(Setting setting, std::optional<bool> value)
{
    // The resolved value is compared, not the stored one: forcing true where the desktop already
    // says true emits nothing.
    const bool before = this->value(setting);
    m_forced[index(setting)] = value;
    if (this->value(setting) != before)
        Q_EMIT changed();
}

void AccessibilitySettings::clearForced()
{
    // Each setting is cleared on its own, so changed() can fire up to three times, and a slot may
    // run while later settings are still forced.
    for (Setting s : {Setting::reduceMotion, Setting::increaseContrast, Setting::reduceTransparency})
        setForced(s, std::nullopt);
}

void AccessibilitySettings::setDesktop(Setting setting, std::optional<bool> value)
{
    const bool before = this->value(setting);
    m_desktop[index(setting)] = value;
    if (this->value(setting) != before)
        Q_EMIT changed();
}

void AccessibilitySettings::applyDesktopValue(const QString& group, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    // This key has the opposite sense: enable-animations false becomes Reduce Motion true. An
    // invalid value leaves the stored one as it was.
    if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
        if (value.isValid())
            setDesktop(Setting::reduceMotion, !value.toBool());
    } else if (group == QLatin1String("org.gnome.desktop.a11y.interface") && key == QLatin1String("high-contrast")) {
        if (value.isValid())
            setDesktop(Setting::increaseContrast, value.toBool());
    } else if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("contrast")) {
        // 1 asks for higher contrast; GNOME's own key wins when both are present.
        if (value.isValid() && !m_desktop[index(Setting::increaseContrast)])
            setDesktop(Setting::increaseContrast, value.toUInt() == 1);
    }
}

void AccessibilitySettings::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    applyDesktopValue(group, key, value.variant());
}

void AccessibilitySettings::watchDesktop()
{
    // A second pass would subscribe the slot again and repeat the reads.
    if (m_watching)
        return;
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before reading means a change made while the reads are under way is still
    // delivered. The slot is found by its signature text, so this string must follow any change to
    // the slot's parameter types.
    bus.connect(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                QString::fromLatin1(kPortalInterface), QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));

    const std::pair<const char*, const char*> keys[] = {
        {"org.gnome.desktop.interface", "enable-animations"},
        {"org.gnome.desktop.a11y.interface", "high-contrast"},
        {"org.freedesktop.appearance", "contrast"},
    };
    for (const auto& [group, key] : keys) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(QString::fromLatin1(kPortalService), QString::fromLatin1(kPortalPath),
                                           QString::fromLatin1(kPortalInterface), QStringLiteral("Read"));
        call << QString::fromLatin1(group) << QString::fromLatin1(key);
        // The call is asynchronous so that start-up does not wait for the portal; after 2000 ms
        // without an answer it finishes as an error.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
        const QString g = QString::fromLatin1(group);
        const QString k = QString::fromLatin1(key);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, g, k](QDBusPendingCallWatcher* w) {
            // A reply of another type than a variant also counts as an error, and an error leaves
            // the desktop layer untouched.
            QDBusPendingReply<QVariant> reply = *w;
            if (!reply.isError())
                applyDesktopValue(g, k, reply.value());
            // The watcher is still emitting its signal here, so its deletion has to wait for the
            // event loop.
            w->deleteLater();
        });
    }
}

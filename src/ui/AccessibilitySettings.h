#pragma once

#include <QDBusVariant>
#include <QObject>

#include <optional>

// Reduce Motion, Increase Contrast and Reduce Transparency for the whole look.
//
// Each setting is decided, first match wins, by: a value forced in code (tests), the environment
// (VANTLE_REDUCE_MOTION, VANTLE_INCREASE_CONTRAST, VANTLE_REDUCE_TRANSPARENCY set to "1" or "0"), the
// desktop (GNOME's enable-animations and high-contrast, read through the settings portal when one
// answers), and finally off.
class AccessibilitySettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY changed)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency NOTIFY changed)
public:
    enum class Setting { reduceMotion, increaseContrast, reduceTransparency };

    static AccessibilitySettings& shared();

    bool reduceMotion() const { return value(Setting::reduceMotion); }
    bool increaseContrast() const { return value(Setting::increaseContrast); }
    bool reduceTransparency() const { return value(Setting::reduceTransparency); }
    bool value(Setting setting) const;

    // Forces a setting (nullopt lets the environment and the desktop decide again).
    void setForced(Setting setting, std::optional<bool> value);
    // Drops every forced value.
    void clearForced();

    // The duration to give an animation: 0 while Reduce Motion is on.
    int animationDuration(int milliseconds) const { return reduceMotion() ? 0 : milliseconds; }

    // Starts listening to the desktop's settings portal (no-op without a session bus). Called once by
    // the application at start-up; values arrive later through changed().
    void watchDesktop();

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    AccessibilitySettings();
    void applyDesktopValue(const QString& group, const QString& key, const QVariant& value);
    void setDesktop(Setting setting, std::optional<bool> value);

    std::optional<bool> m_forced[3];
    std::optional<bool> m_environment[3];
    std::optional<bool> m_desktop[3];
    bool m_watching = false;
};

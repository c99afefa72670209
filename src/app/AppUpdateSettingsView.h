#pragma once

#include <QDate>
#include <QLocale>

#include <QWidget>

class AppUpdateController;
class QCheckBox;
class QLabel;
class SecondaryButton;

// The Updates card's content: name and version, "Check for Updates…", the automatic-checks switch and
// either the reason updating is unavailable or a short note with the last check time. It draws no
// surface of its own; the settings page frames it.
class AppUpdateSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AppUpdateSettingsView(AppUpdateController* updates, QWidget* parent = nullptr);

    SecondaryButton* checkButton() const { return m_checkButton; }
    QCheckBox* automaticSwitch() const { return m_automatic; }
    QLabel* noteLabel() const { return m_note; }
    QLabel* lastCheckedLabel() const { return m_lastChecked; }
    // A date as the locale abbreviates it ("Dec 16, 2026" in English).
    static QString abbreviatedDate(const QLocale& locale, const QDate& date);

private:
    void refresh();

    AppUpdateController* m_updates;
    SecondaryButton* m_checkButton;
    QCheckBox* m_automatic;
    QLabel* m_note;
    QLabel* m_lastChecked;
    QLabel* m_version;
};

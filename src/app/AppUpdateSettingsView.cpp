/*
 * Lays out the update settings rows once and then redraws them from the update controller. User
 * input goes one way, from the button and the checkbox to the controller, and the display comes
 * back the other way, through change signals that all lead to refresh(). Because refresh() rereads
 * the controller's state instead of keeping a copy, the order in which the signals arrive does not
 * matter. The controller is used without a null check and must stay valid while the view is in
 * use.
 */
#include "app/AppUpdateSettingsView.h"

#include "app/AppUpdateController.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QLabel* captionLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The unavailable reason comes from the controller, so plain text shows it as written instead
    // of interpreting any markup in it.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(TextStyle::caption));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

AppUpdateSettingsView::AppUpdateSettingsView(AppUpdateController* updates, QWidget* parent)
    : QWidget(parent), m_updates(updates)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    auto* names = new QVBoxLayout();
    names->setSpacing(4);
    auto* name = new QLabel(QStringLiteral("Vantle"), this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    m_version = captionLabel(this);
    m_version->setText(updates->versionLabel());
    names->addWidget(name);
    names->addWidget(m_version);
    row->addLayout(names);
    row->addStretch(1);
    m_checkButton = new SecondaryButton(QStringLiteral("Check for Updates…"), this);
    row->addWidget(m_checkButton, 0, Qt::AlignVCenter);
    column->addLayout(row);

    m_automatic = new QCheckBox(QStringLiteral("Automatically check for updates"), this);
    column->addWidget(m_automatic);

    m_note = captionLabel(this);
    m_lastChecked = captionLabel(this);
    column->addWidget(m_note);
    column->addWidget(m_lastChecked);

    connect(m_checkButton, &QPushButton::clicked, updates, &AppUpdateController::checkForUpdates);
    // clicked is emitted for user input but not for setChecked(), so the updates made in refresh()
    // are not sent back to the controller as new requests.
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool checked) {
        // The switch shows the updater's report, not the click: put it back until the report arrives.
        m_automatic->setChecked(m_updates->automaticallyChecksForUpdates());
        m_updates->setAutomaticChecks(checked);
    });
    connect(updates, &AppUpdateController::canCheckForUpdatesChanged, this, &AppUpdateSettingsView::refresh);
    connect(updates, &AppUpdateController::automaticallyChecksForUpdatesChanged, this, &AppUpdateSettingsView::refresh);
    connect(updates, &AppUpdateController::lastCheckDateChanged, this, &AppUpdateSettingsView::refresh);
    refresh();
}

void AppUpdateSettingsView::refresh()
{
    // A reason being present is what marks updating as unavailable; it disables the button even if
    // canCheckForUpdates() returns true.
    const bool available = !m_updates->unavailableReason().has_value();
    m_checkButton->setEnabled(available && m_updates->canCheckForUpdates());
    m_automatic->setEnabled(available);
    m_automatic->setChecked(m_updates->automaticallyChecksForUpdates());
    if (!available) {
        m_note->setText(*m_updates->unavailableReason());
        m_lastChecked->hide();
        return;
    }
    m_note->setText(QStringLiteral("You choose when to download and install an update."));
    if (const auto& date = m_updates->lastCheckDate()) {
        const QLocale locale;
        // Date and time are both taken from the converted value, so they agree near midnight:
        // 23:30 UTC reads as 00:30 on the next day at UTC+1.
        const QDateTime local = date->toLocalTime();
        m_lastChecked->setText(QStringLiteral("Last checked ") + abbreviatedDate(locale, local.date()) +
                               QStringLiteral(" at ") + locale.toString(local.time(), QLocale::ShortFormat));
        m_lastChecked->show();
    } else {
        m_lastChecked->hide();
    }
}

QString AppUpdateSettingsView::abbreviatedDate(const QLocale& locale, const QDate& date)
{
    // The locale's long date without the weekday and with the month abbreviated: "Dec 16, 2026" in English,
    // "16. Dez. 2026" in German.
    static const QRegularExpression weekday(QStringLiteral("\\s*d{4}[,.]?\\s*"));
    // For US English, "dddd, MMMM d, yyyy" loses "dddd, " and becomes "MMMM d, yyyy", then "MMM d,
    // yyyy". The pattern needs four d's in a row, so the day number stays.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.replace(weekday, QString());
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // Trimming removes blanks left at the ends of the format.
    return locale.toString(date, format.trimmed());
}

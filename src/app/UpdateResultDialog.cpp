/*
 * Turns the result of an update check into a message box. The controller's checkFinished signal
 * leads to show, which asks texts for the wording and stops when the title is empty. The box is
 * opened without blocking and deletes itself when closed, so nothing here keeps a pointer to it.
 */
#include "app/UpdateResultDialog.h"

#include "app/AppUpdateController.h"
#include "platform/SoftwareUpdater.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

UpdateResultDialog::UpdateResultDialog(AppUpdateController* updates, std::function<QWidget*()> window, QObject* parent)
    : QObject(parent), m_window(std::move(window))
{
    connect(updates, &AppUpdateController::checkFinished, this, &UpdateResultDialog::show);
}

// The empty pair is the sign for silence: show tests the title alone, so a result that must be
// seen needs a title.
std::pair<QString, QString> UpdateResultDialog::texts(const platform::UpdateCheckResult& result)
{
    using Outcome = platform::UpdateCheckResult::Outcome;
    switch (result.outcome) {
    case Outcome::updateAvailable: {
        // Both versions go in through one arg() call, so a "%2" inside the first is not replaced
        // by the second.
        QString message =
            QStringLiteral("Vantle %1 is available — you have %2.").arg(result.latestVersion, result.currentVersion);
        if (!result.downloadURL.isEmpty())
            message += QStringLiteral("\n\nGet it from %1, or update it with your system’s package manager.")
                           .arg(result.downloadURL.toString(QUrl::FullyEncoded));
        else
            message += QStringLiteral("\n\nUpdate it with your system’s package manager.");
        return {QStringLiteral("A new version of Vantle is available"), message};
    }
    case Outcome::upToDate:
        if (!result.userInitiated)
            return {};
        return {QStringLiteral("You’re up to date"),
                QStringLiteral("Vantle %1 is the newest version.").arg(result.currentVersion)};
    case Outcome::failed:
        if (!result.userInitiated)
            return {};
        return {QStringLiteral("Couldn’t check for updates"), result.errorMessage};
    }
    return {};
}

void UpdateResultDialog::show(const platform::UpdateCheckResult& result)
{
    const auto [title, message] = texts(result);
    if (title.isEmpty())
        return;
    // Asked for at the moment of showing, since the window may not exist yet when this object is
    // made. Without one the box has no parent to be modal to and blocks the whole application.
    QWidget* window = m_window ? m_window() : nullptr;
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setIcon(result.outcome == platform::UpdateCheckResult::Outcome::failed ? QMessageBox::Warning
                                                                                : QMessageBox::Information);
    box->setWindowTitle(title);
    // One plain-text label: the version and address come from the feed and are never read as markup.
    box->setText(title + QStringLiteral("\n\n") + message);
    if (result.outcome == platform::UpdateCheckResult::Outcome::updateAvailable && !result.downloadURL.isEmpty()) {
        QPushButton* open = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
        // Copied for the click handler: open() returns at once, and the result reference may be
        // gone by the time the button is pressed.
        const QUrl url = result.downloadURL;
        connect(open, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->open();
}

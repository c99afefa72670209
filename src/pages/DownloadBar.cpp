/*
 * Builds a divider and one full-width button that asks the model to queue a download, and keeps
 * the button's title and enabled state in step with the model. Signals from the app model and from
 * its link analysis feed one coalesced refresh, which rereads the title and the enabled state
 * together.
 */
#include "pages/DownloadBar.h"

#include "model/AppModel.h"
#include "model/LinkAnalysisModel.h"
#include "pages/PageKit.h"
#include "ui/PrimaryButton.h"

#include <QVBoxLayout>

DownloadBar::DownloadBar(AppModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("downloadBar"));
    auto* column = pagekit::column(this, 0);
    column->addWidget(pagekit::divider(this));
    auto* holder = new QWidget(this);
    auto* padded = pagekit::column(holder, 0, QMargins(24, 18, 24, 18));
    m_button = new PrimaryButton(QStringLiteral("Download video"), holder);
    m_button->setObjectName(QStringLiteral("downloadButton"));
    m_button->setSymbol(QStringLiteral("arrow.down"));
    m_button->setFullWidth(true);
    padded->addWidget(m_button);
    column->addWidget(holder);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_model->enqueueDownload(); });
    m_refresh->follow(m_model, &AppModel::audioOnlyChanged, &AppModel::downloadChoiceChanged);
    m_refresh->follow(m_model->analysis(), &LinkAnalysisModel::videoChanged, &LinkAnalysisModel::isAnalyzingChanged);
    // The followed signals report later changes only, so the first title and enabled state are set
    // by this direct call.
    refresh();
}

void DownloadBar::refresh()
{
    const QString title = m_model->audioOnly() ? QStringLiteral("Download audio") : QStringLiteral("Download video");
    m_button->setText(title);
    m_button->setAccessibleName(title);
    m_button->setEnabled(m_model->canDownload());
}

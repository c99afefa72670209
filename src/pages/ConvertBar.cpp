/*
 * Shows one full-width button that starts the conversion and follows the model. A click goes
 * straight to startConversion(); changes of the preset or the converter state come back through
 * the coalesced refresh, which sets the label and the enabled state.
 */
#include "pages/ConvertBar.h"

#include "model/ConverterModel.h"
#include "pages/PageKit.h"
#include "ui/PrimaryButton.h"

#include <QVBoxLayout>

ConvertBar::ConvertBar(ConverterModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("convertBar"));
    auto* column = pagekit::column(this, 0);
    column->addWidget(pagekit::divider(this));
    auto* holder = new QWidget(this);
    auto* padded = pagekit::column(holder, 0, QMargins(24, 18, 24, 18));
    m_button = new PrimaryButton(QStringLiteral("Convert video"), holder);
    m_button->setObjectName(QStringLiteral("convertButton"));
    m_button->setSymbol(QStringLiteral("arrow.triangle.2.circlepath"));
    m_button->setFullWidth(true);
    padded->addWidget(m_button);
    column->addWidget(holder);
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_model->startConversion(); });
    m_refresh->follow(m_model, &ConverterModel::converterPresetChanged, &ConverterModel::converterStateChanged);
    // Called directly so the bar is right before any signal arrives; it needs m_button, so it
    // comes after the button is built.
    refresh();
}

void ConvertBar::refresh()
{
    const QString title = ConversionPresets::isAudioOnly(m_model->converterPreset()) ? QStringLiteral("Convert audio")
                                                                                     : QStringLiteral("Convert video");
    // The accessible name is set along with the text, so that both name the same action.
    m_button->setText(title);
    m_button->setAccessibleName(title);
    m_button->setEnabled(m_model->canConvert());
}

/*
 * Lists the conversion presets as cards in a video group and an audio group, and marks the one the
 * model holds. A click only passes the preset to the model; the selection changes when
 * converterPresetChanged leads to refresh(), so a preset set elsewhere is shown in the same way.
 */
#include "pages/ConverterOptions.h"

#include "app/ChoiceCard.h"
#include "app/PageFrame.h"
#include "model/ConverterModel.h"
#include "pages/PageKit.h"

#include <QVBoxLayout>

using pagekit::Tone;

ConverterOptions::ConverterOptions(ConverterModel* model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("converterOptions"));
    auto* column = pagekit::column(this, 20);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(pagekit::text(QStringLiteral("Output format"),
                                    pagekit::tracked(Theme::systemFont(24, QFont::DemiBold), -0.4), Tone::primary,
                                    this));
    column->addWidget(pagekit::wrappingText(QStringLiteral("Choose the format for the converted file."),
                                            Theme::font(TextStyle::callout), Tone::secondary, this));

    // Runs over all presets once per group and skips those of the other kind, so each preset gets
    // one card. Within a group the cards keep the order of allCases().
    auto addGroup = [&](const QString& heading, bool audioOnly) {
        column->addWidget(makeSectionLabel(heading, this));
        auto* holder = new QWidget(this);
        auto* cards = pagekit::column(holder, 9);
        for (ConversionPreset preset : ConversionPresets::allCases()) {
            if (ConversionPresets::isAudioOnly(preset) != audioOnly)
                continue;
            // Created unselected; the refresh() at the end of the constructor marks the current
            // one.
            auto* card = new ChoiceCard(
                ConversionPresets::title(preset), ConversionPresets::detail(preset), std::nullopt, false,
                [this, preset] { m_model->setConverterPreset(preset); }, holder);
            card->setObjectName(QStringLiteral("preset:") + ConversionPresets::rawValue(preset));
            cards->addWidget(card);
            m_cards.insert(preset, card);
            // m_cards is a hash without a dependable order, so the order on screen is kept
            // separately for shownPresets().
            m_order.append(preset);
        }
        column->addWidget(holder);
    };
    addGroup(QStringLiteral("VIDEO"), false);
    auto* dividerHolder = new QWidget(this);
    pagekit::column(dividerHolder, 0, QMargins(0, 3, 0, 3))->addWidget(pagekit::divider(dividerHolder));
    column->addWidget(dividerHolder);
    addGroup(QStringLiteral("AUDIO ONLY"), true);
    column->addWidget(pagekit::wrappingText(
        QStringLiteral("MP4 H.264 is the most compatible choice. MKV keeps the original codecs without re-encoding."),
        Theme::font(TextStyle::caption), Tone::tertiary, this));

    connect(m_model, &ConverterModel::converterPresetChanged, this, &ConverterOptions::refresh);
    refresh();
}

void ConverterOptions::refresh()
{
    const ConversionPreset current = m_model->converterPreset();
    // Sets every card, not just the new one, which also clears the previous selection. The hash
    // order has no effect here.
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setSelected(it.key() == current);
}

#pragma once

#include "engine/ffmpeg/ConversionPreset.h"

#include <QHash>
#include <QList>
#include <QWidget>

class ChoiceCard;
class ConverterModel;

// The output-format panel's items: heading, note, the VIDEO and AUDIO ONLY preset cards.
class ConverterOptions : public QWidget {
    Q_OBJECT
public:
    explicit ConverterOptions(ConverterModel* model, QWidget* parent = nullptr);
    ChoiceCard* card(ConversionPreset preset) const { return m_cards.value(preset); }
    QList<ConversionPreset> shownPresets() const { return m_order; }

private:
    void refresh();
    ConverterModel* m_model;
    QHash<ConversionPreset, ChoiceCard*> m_cards;
    QList<ConversionPreset> m_order;
};

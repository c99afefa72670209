#pragma once

#include "ui/SmoothProgressRow.h"

// The converter's progress row: "Converting", active, with the conversion's fraction.
class ConverterProgressRow : public SmoothProgressRow {
    Q_OBJECT
public:
    explicit ConverterProgressRow(std::optional<double> fraction = std::nullopt, QWidget* parent = nullptr)
        : SmoothProgressRow(QStringLiteral("Converting"), fraction, true, QStringLiteral("Processing"), parent)
    {
    }
};

#pragma once

#include "ui/CoalescedRefresh.h"

#include <QWidget>

class ConverterModel;
class PrimaryButton;

// The Convert bar: "Convert video" or "Convert audio", enabled by canConvert.
class ConvertBar : public QWidget {
    Q_OBJECT
public:
    explicit ConvertBar(ConverterModel* model, QWidget* parent = nullptr);
    PrimaryButton* button() const
    {
        m_refresh->flush();
        return m_button;
    }

private:
    void refresh();
    ConverterModel* m_model;
    CoalescedRefresh* m_refresh;
    PrimaryButton* m_button;
};

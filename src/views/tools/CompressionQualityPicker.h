#pragma once

#include "tools/CompressionOptions.h"
#include "views/tools/CompressionQualityPopup.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class CoalescedRefresh;
class QLabel;
class QuietSurface;
class CompressionOptionsModel;

// The compress tool's quality control: a quiet card with the chosen level's name and an up-down
// chevron. A click opens the list of levels (a second click, a choice or a click elsewhere closes it);
// choosing a level writes the model's compressionQuality. Disabled, it does not open.
class CompressionQualityPicker : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompressionQualityPicker(CompressionOptionsModel* model, QWidget* parent = nullptr);

    bool isPresented() const { return m_popup && m_popup->isVisible(); }
    CompressionQualityPopup* popup() const { return m_popup; }
    // The level name shown now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void togglePopup();
    void dismiss();

    CompressionOptionsModel* m_model;
    CoalescedRefresh* m_refresh;
    QuietSurface* m_card;
    QLabel* m_name;
    QPointer<CompressionQualityPopup> m_popup;
};

#pragma once

#include "tools/CompressionOptions.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class CoalescedRefresh;
class QLabel;
class QuietSurface;
class CompressionOptionsModel;

// One level of the quality list: its name, its one-line description and, for the chosen level, a check
// mark on a faint background. The whole row is the hit area.
class CompressionQualityRow : public QAbstractButton {
    Q_OBJECT
public:
    CompressionQualityRow(CompressionQuality level, bool selected, QWidget* parent = nullptr);
    CompressionQuality level() const { return m_level; }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompressionQuality m_level;
    bool m_selected;
};

// The list of the six quality levels, highest first, shown as a pop-up below the picker. Choosing a row
// calls `chosen` with its level; the pop-up closes itself.
class CompressionQualityPopup : public QWidget {
    Q_OBJECT
public:
    CompressionQualityPopup(CompressionQuality selected, QWidget* parent = nullptr);
    QList<CompressionQualityRow*> rows() const { return m_rows; }

    std::function<void(CompressionQuality)> chosen;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<CompressionQualityRow*> m_rows;
};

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

#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;

namespace tooloptions {

// A check box whose text wraps in a narrow column: the box, then its text; a click on the text toggles
// the box too. The box carries the text as its accessible name.
class WrappingToggle : public QWidget {
    Q_OBJECT
public:
    WrappingToggle(const QString& text, const QFont& font, QWidget* parent = nullptr);
    QCheckBox* box() const { return m_box; }
    QLabel* label() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_box;
    QLabel* m_label;
};

} // namespace tooloptions

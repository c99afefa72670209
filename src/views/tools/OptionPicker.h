#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;

namespace tooloptions {

// A title above a full-width pop-up choice among fixed texts. The title names the pop-up for assistive
// technology (it is the pop-up's buddy). Only a choice the user makes calls `picked` (with the entry's
// index); setCurrent() moves the shown entry without calling back.
class OptionPicker : public QWidget {
    Q_OBJECT
public:
    // Stacked: the title above a full-width pop-up; beside: the title before the pop-up, on one line.
    enum class Placement { stacked, beside };
    OptionPicker(const QString& title, const QStringList& choices, QWidget* parent = nullptr,
                 Placement placement = Placement::stacked);

    // Shows entry `index`; an index outside the list shows no entry.
    void setCurrent(int index);
    QString title() const;
    QComboBox* box() const { return m_box; }
    QLabel* titleLabel() const { return m_title; }

    std::function<void(int index)> picked;

private:
    QLabel* m_title;
    QComboBox* m_box;
};

} // namespace tooloptions

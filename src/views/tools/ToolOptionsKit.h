#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The small building blocks of a video tool's options column: its text kinds and the two labelled
// controls most option groups are made of.
namespace tooloptions {

// A 13 px semibold title.
QLabel* heading(const QString& text, QWidget* parent);
// A wrapping caption in the quiet tone.
QLabel* caption(const QString& text, QWidget* parent);
// A wrapping callout-sized note in the quiet tone.
QLabel* note(const QString& text, QWidget* parent);
// Tells the layouts from `widget` up to its window that its height for a given width may have changed.
// Layouts cache the heights of wrapped texts per width and drop them only for a widget whose size hint
// changed, so new texts or shown rows inside a card would otherwise keep the card at its old height.
void heightChanged(QWidget* widget);

// The titles of an option's cases, in the cases' order (the entries of its pop-up).
template <typename Case, typename Title> QStringList titles(const QList<Case>& cases, Title title)
{
    QStringList list;
    for (const Case& c : cases)
        list << title(c);
    return list;
}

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
    // Shows the entry that reads exactly `text`, or none.
    void setCurrentText(const QString& text);
    QString title() const;
    QComboBox* box() const { return m_box; }
    QLabel* titleLabel() const { return m_title; }

    std::function<void(int index)> picked;

private:
    QLabel* m_title;
    QComboBox* m_box;
};

// A title above a quiet text field for a number of seconds (placeholder "Seconds"). Every change of the
// text, typed or set whole by assistive technology, calls `edited`; setText() shows the model's text
// without calling back.
class SecondsField : public QWidget {
    Q_OBJECT
public:
    SecondsField(const QString& title, QWidget* parent = nullptr);

    void setText(const QString& text);
    QLineEdit* field() const { return m_field; }

    std::function<void(const QString&)> edited;

private:
    QLineEdit* m_field;
};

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

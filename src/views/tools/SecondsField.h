#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace tooloptions {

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

} // namespace tooloptions

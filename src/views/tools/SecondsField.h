#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tooloptions {

// A title above a quiet text field for a number of seconds (placeholder "Seconds"), and under the field a
// message about its text while there is one. Every change of the text, typed or set whole by assistive
// technology, calls `edited`; setText() shows the model's text without calling back.
class SecondsField : public QWidget {
    Q_OBJECT
public:
    SecondsField(const QString& title, QWidget* parent = nullptr);

    void setText(const QString& text);
    QLineEdit* field() const { return m_field; }
    // Shown under the field, and given to assistive technology as the field's description; empty hides it.
    void setMessage(const QString& message);
    QString message() const;
    QLabel* messageLabel() const { return m_message; }

    std::function<void(const QString&)> edited;

private:
    QLineEdit* m_field;
    QLabel* m_message;
};

} // namespace tooloptions

/*
 * Puts a title, a line edit and a message label in one column and passes the field's text on as it
 * is; turning it into a number and choosing the message are left to the owner. Text flows out
 * through `edited` and in through setText(), and the label itself stores the current message.
 */
#include "views/tools/SecondsField.h"

#include "ui/FieldText.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolOptionsKit.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tooloptions {

using viewkit::Tone;

SecondsField::SecondsField(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = viewkit::column(this, 8);
    QLabel* label = heading(title, this);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Seconds"));
    m_field->setAccessibleName(title);
    label->setBuddy(m_field);
    m_message = viewkit::wrappingText(QString(), Theme::font(TextStyle::caption), Tone::primary, this);
    m_message->setObjectName(QStringLiteral("fieldMessage"));
    m_message->hide();
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addWidget(m_message);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Tested at each change, because calling an empty std::function throws.
        if (edited)
            edited(text);
    });
}

void SecondsField::setText(const QString& text)
{
    // A plain QLineEdit::setText() with a new text would emit textChanged and so reach `edited`.
    fieldtext::show(m_field, text);
}

void SecondsField::setMessage(const QString& message)
{
    // The label starts empty and hidden, so an empty first message can return here with the state
    // already right.
    if (m_message->text() == message)
        return;
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    m_field->setAccessibleDescription(message);
}

QString SecondsField::message() const
{
    return m_message->text();
}

} // namespace tooloptions

#include "views/tools/SecondsField.h"

#include "ui/FieldText.h"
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
    layout->addWidget(label);
    layout->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (edited)
            edited(text);
    });
}

void SecondsField::setText(const QString& text)
{
    fieldtext::show(m_field, text);
}

} // namespace tooloptions

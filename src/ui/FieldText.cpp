/*
 * Writes text into a line edit while its signals are blocked.
 */
#include "ui/FieldText.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace fieldtext {

void show(QLineEdit* field, const QString& text)
{
    if (field->text() == text)
        return;
    const QSignalBlocker quiet(field);
    field->setText(text);
}

} // namespace fieldtext

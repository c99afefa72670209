#pragma once

// What assistive technology sees of a widget tree, for widget tests (header only: the tests that use it
// link Qt Widgets).

#include <QAccessible>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace vantle::test {

// Sets a field's whole text as dictation and automation tools do: through the field's editable-text
// accessibility interface, with no key press. False when the widget offers no editable text.
inline bool setTextThroughAccessibility(QWidget* field, const QString& text)
{
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(field);
    if (!element || !element->editableTextInterface() || !element->textInterface())
        return false;
    element->editableTextInterface()->replaceText(0, element->textInterface()->characterCount(), text);
    return true;
}

// Calls `visit` for every element under `root` (root included) that assistive technology presents: the
// invisible ones and everything under them are passed over, as screen readers do.
inline void forEachPresentedElement(QWidget* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element, int depth) {
        if (!element || element->state().invisible || depth > 200)
            return;
        visit(element);
        for (int i = 0; i < element->childCount(); ++i)
            walk(element->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(root), 0);
}

// True when the text holds a character of Unicode's private-use area (the code points of icon fonts).
inline bool hasPrivateUseCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_PrivateUse)
            return true;
    }
    return false;
}

// The element's class, name, description and value for messages; private-use characters as \uXXXX.
inline QString describe(QAccessibleInterface* element)
{
    const auto shown = [](const QString& text) {
        QString out;
        for (QChar c : text)
            out += c.category() == QChar::Other_PrivateUse
                       ? QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')
                       : QString(c);
        return out;
    };
    QObject* object = element->object();
    return QStringLiteral("%1 \"%2\" role %3 name \"%4\" description \"%5\" value \"%6\"")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QString(),
             object ? object->objectName() : QString())
        .arg(int(element->role()))
        .arg(shown(element->text(QAccessible::Name)), shown(element->text(QAccessible::Description)),
             shown(element->text(QAccessible::Value)));
}

} // namespace vantle::test

/*
 * Wraps a plain text editor whose height follows its wrapped line count. Typing arrives through
 * textChanged, which refits the height and emits edited(), while showText() puts in text from
 * outside without that signal. Changes of text, width and document layout all end in fitHeight(),
 * the one place that sets the height and m_lines.
 */
#include "pages/LinkField.h"

#include "pages/PageKit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

LinkField::LinkField(QWidget* parent) : QWidget(parent), m_editor(new QPlainTextEdit(this))
{
    auto* layout = pagekit::column(this, 0);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(QStringLiteral("Paste a video URL"));
    m_editor->setFont(Theme::systemFont(14));
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_editor->setTabChangesFocus(true);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->document()->setDocumentMargin(2);
    m_editor->setAccessibleName(QStringLiteral("Video link"));
    m_editor->installEventFilter(this);
    setAccessibleName(QStringLiteral("Video link"));
    setFocusProxy(m_editor);
    layout->addWidget(m_editor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        Q_EMIT edited(m_editor->toPlainText());
    });
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
}

QString LinkField::text() const
{
    return m_editor->toPlainText();
}

void LinkField::showText(const QString& text)
{
    // Equal text returns early, which leaves the cursor where the user is typing.
    if (m_editor->toPlainText() == text)
        return;
    // Blocking the editor's signals keeps textChanged from emitting edited(), so a refresh does
    // not echo back as user input. It also silences the refit in that handler, hence the direct
    // fitHeight() below.
    const QSignalBlocker blocker(m_editor);
    m_editor->setPlainText(text);
    m_editor->moveCursor(QTextCursor::End);
    fitHeight();
}

bool LinkField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Modifiers are not looked at, so Shift+Return submits as well. Returning true swallows
        // the key before the editor can insert a line break.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT submitted();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LinkField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeight();
}

void LinkField::fitHeight()
{
    // Count the wrapped lines of the text as laid out at the field's width; show one to three of them.
    int lines = 0;
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    m_lines = qBound(1, lines, 3);
    const int lineHeight = QFontMetrics(m_editor->font()).lineSpacing();
    // With a line spacing of 17 and a margin of 2, one line gives 17 + 4 + 2 = 23 and is raised to
    // 24, while two lines give 40.
    const int height = qMax(24, m_lines * lineHeight + 2 * int(m_editor->document()->documentMargin()) + 2);
    // Setting the height leads to resizeEvent(), which calls back here; the comparison ends that
    // loop once both heights match.
    if (m_editor->height() != height || this->height() != height) {
        m_editor->setFixedHeight(height);
        setFixedHeight(height);
    }
}

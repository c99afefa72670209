/*
 * Builds two pieces of the main window as plain widgets: a hint panel and a small section heading.
 * Both get their text from textLabel(), which sets up a wrapping plain-text label, and then adjust
 * colour or wrapping for their own use. The functions keep no state, so each call yields a new
 * widget that the given parent owns.
 */
#include "app/PageFrame.h"

#include "app/Palette.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

} // namespace

QWidget* makeRecipesHintPanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("recipesHint"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* icon = new SymbolView(QStringLiteral("sparkles"), 26, panel);
    icon->setWeight(QFont::Light);
    icon->setTone(SymbolView::Tone::secondary);
    layout->addWidget(icon, 0, Qt::AlignLeft);
    QLabel* heading =
        textLabel(QStringLiteral("Made for your workflow"), Theme::font(TextStyle::title2, QFont::DemiBold), panel);
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    for (const char* sentence :
         {"Choose a recipe beside the downloader heading. Set a default from its menu to use it when the app opens.",
          "Adjust changes only the current download. Queued items keep their settings.",
          "Size limits choose smaller source formats. Use Compress Video when you need to reduce an existing file."}) {
        // The sentences are narrow string literals, so they are decoded as UTF-8 explicitly.
        QLabel* label = textLabel(QString::fromUtf8(sentence), Theme::font(TextStyle::callout), panel);
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label);
    }
    // Takes up the spare height, so the texts stay together at the top of a tall panel.
    layout->addStretch(1);
    return panel;
}

QLabel* makeSectionLabel(const QString& text, QWidget* parent)
{
    QFont font = Theme::font(TextStyle::caption2, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    QLabel* label = textLabel(text, font, parent);
    // Undoes the wrapping that textLabel() turned on, so a narrow column does not break the
    // heading over two lines.
    label->setWordWrap(false);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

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

DetailPanelFrame::DetailPanelFrame(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = textLabel(title, Theme::font(TextStyle::headline), this);
    m_title->setContentsMargins(24, 16, 24, 0);
    layout->addWidget(m_title);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(m_scroll);
    inner->setAutoFillBackground(false);
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(24, 24, 24, 24);
    m_content->setSpacing(20);
    m_content->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(inner);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("actionBar"));
    m_barLayout = new QVBoxLayout(m_bar);
    m_barLayout->setContentsMargins(0, 0, 0, 0);
    m_barLayout->setSpacing(0);
    m_bar->hide();
    layout->addWidget(m_bar);
}

QString DetailPanelFrame::title() const
{
    return m_title->text();
}

void DetailPanelFrame::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

void DetailPanelFrame::setContent(QWidget* content)
{
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_content->addWidget(content);
}

void DetailPanelFrame::setActionBar(QWidget* bar)
{
    while (QLayoutItem* item = m_barLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_barLayout->addWidget(bar);
}

void DetailPanelFrame::setBarVisible(bool visible)
{
    m_barVisible = visible;
    m_bar->setVisible(visible);
}

bool DetailPanelFrame::isBarVisible() const
{
    return m_barVisible;
}

void DetailPanelFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette::canvas());
}

PlaceholderPage::PlaceholderPage(const QString& title, const QString& symbol, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* icon = new SymbolView(symbol, 28, this);
    icon->setTone(SymbolView::Tone::tertiary);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* heading = textLabel(title, Theme::font(TextStyle::title3, QFont::DemiBold), this);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(heading);
    layout->addStretch(1);
}

void PlaceholderPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette::canvas());
}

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
        QLabel* label = textLabel(QString::fromUtf8(sentence), Theme::font(TextStyle::callout), panel);
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label);
    }
    layout->addStretch(1);
    return panel;
}

QLabel* makeSectionLabel(const QString& text, QWidget* parent)
{
    QFont font = Theme::font(TextStyle::caption2, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    QLabel* label = textLabel(text, font, parent);
    label->setWordWrap(false);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QVBoxLayout* makePageColumn(QWidget* page, int spacing, int maximumWidth, int padding)
{
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(padding, padding, padding, padding);
    outer->setSpacing(0);
    auto* holder = new QWidget(page);
    holder->setMaximumWidth(maximumWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    outer->addStretch(1);
    outer->addWidget(holder, 100);
    outer->addStretch(1);
    return column;
}

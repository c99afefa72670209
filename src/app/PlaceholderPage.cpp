/*
 * Shows a symbol above a title in the middle of an otherwise empty page. The constructor builds
 * the whole content, and paintEvent() only fills the background behind it.
 */
#include "app/PlaceholderPage.h"

#include "app/Palette.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& title, const QString& symbol, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    // Matched by an equal stretch after the heading; together they centre the pair vertically at
    // whatever height the page gets.
    layout->addStretch(1);
    auto* icon = new SymbolView(symbol, 28, this);
    icon->setTone(SymbolView::Tone::tertiary);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel* heading =
        viewkit::wrappingText(title, Theme::font(TextStyle::title3, QFont::DemiBold), viewkit::Tone::primary, this);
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

#include "views/tools/ToolOptionsKit.h"

#include "ui/FieldText.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tooloptions {

using viewkit::Tone;

QLabel* heading(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::systemFont(13, QFont::DemiBold), Tone::primary, parent);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::font(TextStyle::caption), Tone::secondary, parent);
}

QLabel* note(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::font(TextStyle::callout), Tone::secondary, parent);
}

void heightChanged(QWidget* widget)
{
    for (QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget())
        at->updateGeometry();
}

OptionPicker::OptionPicker(const QString& title, const QStringList& choices, QWidget* parent, Placement placement)
    : QWidget(parent)
{
    QBoxLayout* layout = nullptr;
    if (placement == Placement::stacked) {
        layout = viewkit::column(this, 8);
        m_title = heading(title, this);
    } else {
        layout = viewkit::row(this, 10);
        m_title = viewkit::text(title, Theme::font(TextStyle::body), Tone::primary, this);
    }
    m_box = new QComboBox(this);
    m_box->addItems(choices);
    m_box->setAccessibleName(title);
    // Qt names a pop-up on Linux by its current text; the buddy relation says what the choice is about.
    m_title->setBuddy(m_box);
    m_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_box->setMinimumContentsLength(placement == Placement::stacked ? 6 : 3);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_title);
    layout->addWidget(m_box);
    // Only the user's choice writes: `activated` is not emitted for setCurrentIndex().
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        if (picked)
            picked(index);
    });
}

void OptionPicker::setCurrent(int index)
{
    const QSignalBlocker blocker(m_box);
    m_box->setCurrentIndex(index >= 0 && index < m_box->count() ? index : -1);
}

void OptionPicker::setCurrentText(const QString& text)
{
    setCurrent(m_box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString OptionPicker::title() const
{
    return m_title->text();
}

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

WrappingToggle::WrappingToggle(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent)
{
    auto* layout = viewkit::row(this, 6);
    m_box = new QCheckBox(this);
    m_box->setAccessibleName(text);
    m_label = viewkit::wrappingText(text, font, Tone::primary, this);
    m_label->setBuddy(m_box);
    m_label->installEventFilter(this);
    // Fusion outlines the box in a darker shade of the window colour, which vanishes on a dark card; a
    // mid grey keeps the empty box visible there.
    auto outline = [this] {
        QPalette palette = m_box->palette();
        palette.setColor(QPalette::Window, Theme::shared().isDark() ? QColor(150, 150, 150)
                                                                    : Theme::palette(false).color(QPalette::Window));
        m_box->setPalette(palette);
    };
    outline();
    connect(&Theme::shared(), &Theme::changed, this, outline);
    layout->addWidget(m_box, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
}

bool WrappingToggle::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease && m_box->isEnabled()) {
        auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton && m_label->rect().contains(release->position().toPoint())) {
            m_box->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tooloptions

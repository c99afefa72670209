#include "views/tools/OptionPicker.h"

#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolOptionsKit.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

namespace tooloptions {

using viewkit::Tone;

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

QString OptionPicker::title() const
{
    return m_title->text();
}

} // namespace tooloptions

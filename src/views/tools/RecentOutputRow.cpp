/*
 * Builds the widgets of one row once, in the constructor, and fills them through setOutput(),
 * which can run again for a changed record without building anything anew. The two static text
 * functions derive their strings from the record and the `exists` flag alone. That flag comes from
 * the caller; nothing here looks at the disk. The two buttons work on m_output, the record stored
 * by the latest setOutput().
 */
#include "views/tools/RecentOutputRow.h"

#include "engine/common/ByteText.h"
#include "platform/DesktopServices.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kSeparator = QStringLiteral(" · ");

// The day in the locale's long date form without the weekday ("December 16, 2026").
QString dayText(const QDateTime& createdAt)
{
    const QLocale locale;
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Cuts a run of four "d" with the comma or full stop and spaces after it: "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy". The single "d" of the day number stays, since the pattern needs four
    // in a row. Where a locale puts the weekday last, a space is left at the end, which trimmed()
    // takes off below.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    // The time is made local before the date is taken: an output made at 23:30 UTC shows the next
    // day in a zone two hours ahead.
    return locale.toString(createdAt.toLocalTime().date(), format.trimmed());
}

} // namespace

RecentOutputRow::RecentOutputRow(VideoToolsModel& model, const RecentCompressionOutput& output, bool exists,
                                 QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("recentOutputRow"));
    auto* outer = viewkit::column(this, 0);
    auto* card = new QuietSurface(12, false, this);
    outer->addWidget(card);
    auto* layout = viewkit::row(card, 12, QMargins(12, 12, 12, 12));

    auto* iconTile = new QuietSurface(8, false, card);
    iconTile->setFixedSize(34, 36);
    auto* iconLayout = viewkit::column(iconTile, 0);
    auto* icon = new SymbolView(QStringLiteral("film"), 13, iconTile);
    icon->setTone(SymbolView::Tone::secondary);
    iconLayout->addWidget(icon, 0, Qt::AlignCenter);
    layout->addWidget(iconTile, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(card);
    auto* textColumn = viewkit::column(texts, 4);
    auto* name = new viewkit::ElidedLabel(Qt::ElideMiddle, texts);
    // Ignored lets the layout make the label narrower than its text, so a long file name is
    // shortened in the middle instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    m_name = name;
    m_name->setObjectName(QStringLiteral("recentName"));
    textColumn->addWidget(m_name);
    auto* detailRow = viewkit::row(nullptr, 5);
    m_details = viewkit::text(QString(), Theme::font(TextStyle::caption), viewkit::Tone::secondary, texts);
    m_details->setObjectName(QStringLiteral("recentDetails"));
    m_saving = viewkit::text(QString(), Theme::font(TextStyle::caption), viewkit::Tone::secondary, texts);
    m_saving->setObjectName(QStringLiteral("recentSaving"));
    detailRow->addWidget(m_details);
    detailRow->addWidget(m_saving);
    detailRow->addStretch(1);
    textColumn->addLayout(detailRow);
    m_date = viewkit::text(QString(), Theme::systemFont(10), viewkit::Tone::tertiary, texts);
    m_date->setObjectName(QStringLiteral("recentDate"));
    textColumn->addWidget(m_date);
    layout->addWidget(texts, 1, Qt::AlignVCenter);

    m_open = new SecondaryButton(QStringLiteral("Open"), card);
    m_open->setObjectName(QStringLiteral("openRecent"));
    connect(m_open, &QAbstractButton::clicked, this, &RecentOutputRow::open);
    layout->addWidget(m_open, 0, Qt::AlignVCenter);
    m_reveal = new SecondaryButton(QString(), card);
    m_reveal->setObjectName(QStringLiteral("revealRecent"));
    m_reveal->setSymbol(QStringLiteral("folder"));
    m_reveal->setToolTip(QStringLiteral("Show in Folder"));
    connect(m_reveal, &QAbstractButton::clicked, this, &RecentOutputRow::reveal);
    layout->addWidget(m_reveal, 0, Qt::AlignVCenter);

    // Comes last because setOutput() writes to the labels and buttons created above.
    setOutput(output, exists);
}

void RecentOutputRow::setOutput(const RecentCompressionOutput& output, bool exists)
{
    // open() and reveal() read the path from here at the time of the click, so a reused row acts
    // on its new record.
    m_output = output;
    const QString name = QFileInfo(output.path).fileName();
    // m_name is declared as a plain QLabel, but the constructor always puts an ElidedLabel there,
    // and this unchecked cast relies on that. Change both places together.
    static_cast<viewkit::ElidedLabel*>(m_name)->setFullText(name);
    m_details->setText(detailsText(output, exists));
    const std::optional<QString> saving = savingText(output, exists);
    // Without a saving the label is hidden and also emptied, so a percentage from the previous
    // record does not linger in it.
    m_saving->setVisible(saving.has_value());
    m_saving->setText(saving.value_or(QString()));
    m_date->setText(dayText(output.createdAt));
    m_open->setEnabled(exists);
    m_open->setAccessibleName(QStringLiteral("Open ") + name);
    m_reveal->setEnabled(exists);
    m_reveal->setAccessibleName(QStringLiteral("Show ") + name + QStringLiteral(" in Folder"));
}

QString RecentOutputRow::detailsText(const RecentCompressionOutput& output, bool exists)
{
    if (!exists)
        return QStringLiteral("File moved or removed");
    // suffix() takes the part after the last dot only: "clip.final.mp4" gives "MP4".
    return QFileInfo(output.path).suffix().toUpper() + kSeparator + ByteText::size(output.bytes) + kSeparator +
           output.quality;
}

std::optional<QString> RecentOutputRow::savingText(const RecentCompressionOutput& output, bool exists)
{
    // The optional is tested before it is read, and a source size of zero or less is turned away,
    // so the division below has a positive divisor. An output as large as its source, or larger,
    // gets no text at all.
    if (!exists || !output.originalBytes || *output.originalBytes <= 0 || output.bytes >= *output.originalBytes)
        return std::nullopt;
    // Both sizes become double first, as whole-number division would give 0 for a smaller output.
    // For 750 of 1000 bytes: 1 - 0.75 = 0.25, times 100 is 25, shown as "· 25% smaller".
    const double saved = (1.0 - static_cast<double>(output.bytes) / static_cast<double>(*output.originalBytes)) * 100.0;
    return QStringLiteral("· ") + QString::number(static_cast<qint64>(saved)) + QStringLiteral("% smaller");
}

void RecentOutputRow::open()
{
    // fromLocalFile() builds the URL from a plain path, so a "#" or "%" in a file name is kept as
    // part of the name.
    if (!platform::DesktopServices::shared().openUrl(QUrl::fromLocalFile(m_output.path))) {
        m_model.run()->setError(QStringLiteral("This output could not be opened."));
        m_model.run()->report();
    }
}

void RecentOutputRow::reveal()
{
    platform::DesktopServices::shared().reveal(m_output.path);
}

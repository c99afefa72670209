/*
 * Shows the compress tool's size estimate as a column of labels that are all built once and later
 * only refilled, shown or hidden. A change of the model's probe or derived values goes through
 * m_refresh to refresh(), which has compressionestimate::make() work out the new state, keeps it
 * in m_shown and sets each label from it. The two readers, shown() and shownTexts(), flush
 * m_refresh first, so they never answer from a state that a pending refresh is about to replace.
 */
#include "views/tools/CompressionEstimateCard.h"

#include "tools/CompressionOptionsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolOptionsKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// The order in which the labels are created matters beyond the layout, because shownTexts()
// reports them in that order. A new label has to be created at the place where it appears on
// screen.
CompressionEstimateCard::CompressionEstimateCard(CompressionOptionsModel* model, QWidget* parent)
    : QuietSurface(12, false, parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("compressionEstimate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    using viewkit::Tone;
    const QFont callout = Theme::font(TextStyle::callout);
    layout->addWidget(tooloptions::heading(QStringLiteral("Size estimate"), this));
    m_chooseVideo =
        tooloptions::caption(QStringLiteral("Choose a video to see its original and estimated size."), this);
    layout->addWidget(m_chooseVideo);

    // The row is a widget of its own so that one setVisible() call hides the caption and the value
    // together.
    m_sizeRow = new QWidget(this);
    QHBoxLayout* sizeRow = viewkit::row(m_sizeRow, 6);
    sizeRow->addWidget(viewkit::text(QStringLiteral("Original"), callout, Tone::primary, m_sizeRow));
    sizeRow->addStretch(1);
    m_original = viewkit::text(QString(), callout, Tone::primary, m_sizeRow);
    m_original->setObjectName(QStringLiteral("originalSize"));
    sizeRow->addWidget(m_original);
    layout->addWidget(m_sizeRow);

    m_rangeRow = new QWidget(this);
    QHBoxLayout* rangeRow = viewkit::row(m_rangeRow, 6);
    // Both texts wrap, so a narrow column stacks them instead of cutting the card off.
    // Both lie on the top line (no layout alignment: an aligned item loses its height-for-width).
    QLabel* estimated = viewkit::wrappingText(QStringLiteral("Estimated output"), callout, Tone::primary, m_rangeRow);
    estimated->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The caption takes the spare width, which pushes the range to the right edge.
    rangeRow->addWidget(estimated, 1);
    m_range =
        viewkit::wrappingText(QString(), Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, m_rangeRow);
    m_range->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_range->setObjectName(QStringLiteral("estimatedRange"));
    rangeRow->addWidget(m_range);
    layout->addWidget(m_rangeRow);

    m_savings = tooloptions::caption(QString(), this);
    m_savings->setObjectName(QStringLiteral("estimateSavings"));
    layout->addWidget(m_savings);
    m_hevc = tooloptions::caption(QStringLiteral("Changing an HEVC source to H.264 may limit size savings."), this);
    layout->addWidget(m_hevc);
    // The planner's texts and the quality warning read in the stronger secondary tone.
    m_quality = viewkit::wrappingText(
        QStringLiteral("This target may noticeably reduce picture quality at the selected resolution."),
        Theme::font(TextStyle::caption), Tone::primary, this);
    layout->addWidget(m_quality);
    m_message = viewkit::wrappingText(QString(), Theme::font(TextStyle::caption), Tone::primary, this);
    m_message->setObjectName(QStringLiteral("planMessage"));
    layout->addWidget(m_message);
    m_waiting = tooloptions::caption(QStringLiteral("The size can be estimated after the video duration loads."), this);
    layout->addWidget(m_waiting);
    m_closing = tooloptions::caption(
        QStringLiteral("An estimate, not an exact file size. Video detail affects the result."), this);
    layout->addWidget(m_closing);

    // The labels are made in the primary tone and then recoloured through their own palettes. Such
    // a colour is a fixed value, so it has to be set again whenever the theme changes.
    auto secondaryTone = [this] {
        for (QLabel* label : {m_quality, m_message}) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Theme::shared().secondaryText());
            label->setPalette(palette);
        }
    };
    secondaryTone();
    connect(&Theme::shared(), &Theme::changed, this, secondaryTone);

    // Following the model covers later changes; the direct refresh() gives the labels their first
    // texts and hides the rows that do not apply, without waiting for a signal.
    m_refresh->follow(m_model, &CompressionOptionsModel::infoChanged, &CompressionOptionsModel::derivedChanged);
    refresh();
}

// Const for the caller, though the flush may run refresh() and replace m_shown before it is copied
// out.
CompressionEstimate CompressionEstimateCard::shown() const
{
    m_refresh->flush();
    return m_shown;
}

QStringList CompressionEstimateCard::shownTexts() const
{
    m_refresh->flush();
    QStringList texts;
    const QList<QLabel*> labels = findChildren<QLabel*>();
    // findChildren lists in creation order, which is the order on screen.
    for (QLabel* label : labels) {
        // Visibility is asked relative to the card, so the texts can be read before the card
        // itself is on screen. It also takes the rows in between into account: a label in a hidden
        // m_sizeRow or m_rangeRow is left out.
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Sets every label on every run, hidden ones included, so no text of an earlier state can come
// back when a label is shown again. Visibility follows from the kind alone, except for the two
// notes that also need their flag.
void CompressionEstimateCard::refresh()
{
    using Kind = CompressionEstimate::Kind;
    m_shown =
        compressionestimate::make(m_model->activeInfo(), m_model->plan(), m_model->planMessage(), m_model->infoError());
    const Kind kind = m_shown.kind;
    // A file that could not be probed says why in place of the invitation to choose one.
    m_chooseVideo->setText(kind == Kind::probeFailed
                               ? m_shown.message
                               : QStringLiteral("Choose a video to see its original and estimated size."));
    m_chooseVideo->setVisible(kind == Kind::noVideo || kind == Kind::probeFailed);
    // The source's size is known as soon as the probe succeeded, so this row stays for the
    // estimate, the planner's message and the wait for the duration.
    m_sizeRow->setVisible(kind != Kind::noVideo && kind != Kind::probeFailed);
    m_original->setText(m_shown.original);
    m_rangeRow->setVisible(kind == Kind::estimate);
    m_range->setText(m_shown.range);
    m_savings->setVisible(kind == Kind::estimate);
    m_savings->setText(m_shown.savings);
    m_hevc->setVisible(kind == Kind::estimate && m_shown.hevcNote);
    m_quality->setVisible(kind == Kind::estimate && m_shown.qualityWarning);
    m_closing->setVisible(kind == Kind::estimate);
    // The message field also carries the probe's error, which m_chooseVideo shows; testing the
    // kind keeps that error from appearing twice.
    m_message->setVisible(kind == Kind::planMessage);
    m_message->setText(m_shown.message);
    m_waiting->setVisible(kind == Kind::waitingForDuration);
    // Comes last, since the texts and the visible rows set above decide how tall the card has to
    // be.
    tooloptions::heightChanged(this);
}

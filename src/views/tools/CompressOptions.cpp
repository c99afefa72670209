/*
 * Builds the compression form and keeps it in step with the options model in both directions. A
 * control writes the user's choice straight to the model; the model's change signals request a
 * coalesced refresh, which rewrites the controls, captions, visibility and enabled states from the
 * model. The form itself stores no option values, only the widgets, and whether "More options" is
 * open is known to the view alone. The build steps have to run before the first refresh, because
 * it uses the widgets they create without checking them.
 */
#include "views/tools/CompressOptions.h"

#include "tools/CompressionOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/FieldText.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/CompressionEstimateCard.h"
#include "views/tools/CompressionQualityPicker.h"
#include "views/tools/OptionPicker.h"
#include "views/tools/ToolOptionsKit.h"
#include "views/tools/WrappingToggle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tooloptions {

// Picks the caption by goal first, then by container: the smaller-file goal gives the software
// text for any container, and webm or avi give it for any goal. Any other extension, including the
// empty one passed when the model has none, gets the text about the computer's encoder. The
// extension is compared in lower case and without a dot.
QString compressionGoalCaption(CompressionGoal goal, const QString& containerExtension)
{
    if (goal == CompressionGoal::smallerFile || containerExtension == QLatin1String("webm") ||
        containerExtension == QLatin1String("avi"))
        return QStringLiteral("Uses software encoding for better compression. This takes longer.");
    return QStringLiteral("Uses your computer’s video encoder when available for a faster result.");
}

} // namespace tooloptions

namespace {

// Hands back two things, since callers need both: the holder, to place, hide or use as a parent,
// and through the reference its column, to fill with controls.
QWidget* group(QWidget* parent, int spacing, QVBoxLayout*& layout)
{
    auto* holder = new QWidget(parent);
    layout = viewkit::column(holder, spacing);
    return holder;
}

} // namespace

// The order of the build calls is the order of the groups on screen, with the estimate card last.
CompressOptions::CompressOptions(CompressionOptionsModel* model, ToolRunModel* run, QWidget* parent)
    : QWidget(parent), m_model(model), m_run(run), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("compressOptions"));
    auto* layout = viewkit::column(this, 20);

    buildQuality(layout);
    buildFormat(layout);
    buildGoalAndResolution(layout);
    buildTargetSize(layout);
    buildMoreOptions(layout);
    // Called directly because the toggle starts unchecked and so sends no toggled signal; without
    // this call the panel would start open and the arrow would not be set.
    setMoreOptionsShown(false);

    m_estimate = new CompressionEstimateCard(m_model, this);
    layout->addWidget(m_estimate);

    // Several of these signals may follow one choice, for instance when a new format also changes
    // derived values. The coalesced refresh answers such a burst together, so refresh() reads the
    // model afresh instead of being told what changed.
    m_refresh->follow(m_model, &CompressionOptionsModel::qualityChanged, &CompressionOptionsModel::formatChanged,
                      &CompressionOptionsModel::codecChanged, &CompressionOptionsModel::goalChanged,
                      &CompressionOptionsModel::resolutionChanged, &CompressionOptionsModel::audioChanged,
                      &CompressionOptionsModel::usesTargetSizeChanged, &CompressionOptionsModel::targetSizeTextChanged,
                      &CompressionOptionsModel::accurateSizeChanged, &CompressionOptionsModel::derivedChanged);
    m_refresh->follow(m_run, &ToolRunModel::isRunningChanged);
    // Fills the controls at once, so that the form never appears with empty captions while it
    // waits for a first change.
    refresh();
}

// The quality picker with its heading and caption.
void CompressOptions::buildQuality(QVBoxLayout* layout)
{
    using namespace tooloptions;
    QVBoxLayout* qualityLayout = nullptr;
    QWidget* qualityGroup = group(this, 8, qualityLayout);
    QLabel* qualityHeading = heading(QStringLiteral("Video quality"), qualityGroup);
    m_quality = new CompressionQualityPicker(m_model, qualityGroup);
    // Ties the heading to the picker, so that assistive technology can name the picker by it.
    qualityHeading->setBuddy(m_quality);
    m_qualityCaption = caption(QString(), qualityGroup);
    m_qualityCaption->setObjectName(QStringLiteral("qualityCaption"));
    qualityLayout->addWidget(qualityHeading);
    qualityLayout->addWidget(m_quality);
    qualityLayout->addWidget(m_qualityCaption);
    layout->addWidget(qualityGroup);
}

// The output format and its caption.
void CompressOptions::buildFormat(QVBoxLayout* layout)
{
    using namespace tooloptions;
    QVBoxLayout* formatLayout = nullptr;
    QWidget* formatGroup = group(this, 8, formatLayout);
    m_format = new OptionPicker(QStringLiteral("Video format"),
                                titles(compressionformat::allCases(), compressionformat::rawValue), formatGroup);
    m_format->setObjectName(QStringLiteral("formatPicker"));
    // The index is a position in allCases(), the same list the titles were made from. refresh()
    // goes the opposite way with indexOf, so titles, picks and the shown choice agree only while
    // they share that order. The other pickers work the same way.
    m_format->picked = [this](int index) { m_model->setFormat(compressionformat::allCases().at(index)); };
    m_formatCaption = caption(QString(), formatGroup);
    m_formatCaption->setObjectName(QStringLiteral("formatCaption"));
    formatLayout->addWidget(m_format);
    formatLayout->addWidget(m_formatCaption);
    layout->addWidget(formatGroup);
}

// The processing goal with its caption, and the resolution.
void CompressOptions::buildGoalAndResolution(QVBoxLayout* layout)
{
    using namespace tooloptions;
    m_goal = new OptionPicker(QStringLiteral("Processing"), titles(compressiongoal::allCases(), compressiongoal::title),
                              this);
    m_goal->setObjectName(QStringLiteral("goalPicker"));
    m_goal->picked = [this](int index) { m_model->setGoal(compressiongoal::allCases().at(index)); };
    layout->addWidget(m_goal);
    m_goalCaption = caption(QString(), this);
    m_goalCaption->setObjectName(QStringLiteral("goalCaption"));
    layout->addWidget(m_goalCaption);

    m_resolution = new OptionPicker(QStringLiteral("Resolution"),
                                    titles(compressionresolution::allCases(), compressionresolution::title), this);
    m_resolution->setObjectName(QStringLiteral("resolutionPicker"));
    m_resolution->picked = [this](int index) { m_model->setResolution(compressionresolution::allCases().at(index)); };
    layout->addWidget(m_resolution);
}

// The target size: its toggle, the megabyte field and the accurate-size toggle. Toggles follow `toggled`, so
// the keyboard and an accessibility "Toggle" count too; refresh() blocks it while it shows the model's value.
void CompressOptions::buildTargetSize(QVBoxLayout* layout)
{
    using namespace tooloptions;
    auto* usesTarget =
        new WrappingToggle(QStringLiteral("Target output size"), Theme::systemFont(13, QFont::DemiBold), this);
    // The wrapper is what goes into the layout; the check box inside it carries the state and the
    // signal, so only the box is kept for refresh().
    m_usesTarget = usesTarget->box();
    m_usesTarget->setObjectName(QStringLiteral("targetSizeToggle"));
    connect(m_usesTarget, &QCheckBox::toggled, this, [this](bool on) { m_model->setUsesTargetSize(on); });
    layout->addWidget(usesTarget);

    QVBoxLayout* targetLayout = nullptr;
    // The size field, the accurate-size toggle and their caption share one holder, so refresh()
    // can show or hide them in a single step.
    m_targetGroup = group(this, 20, targetLayout);
    auto* sizeRow = new QWidget(m_targetGroup);
    QHBoxLayout* sizeLayout = viewkit::row(sizeRow, 8);
    m_targetSize = new QLineEdit(sizeRow);
    m_targetSize->setObjectName(QStringLiteral("targetSizeField"));
    m_targetSize->setPlaceholderText(QStringLiteral("Target size"));
    m_targetSize->setAccessibleName(QStringLiteral("Target size in MB"));
    // The text goes to the model as typed, after each change and without being parsed here, so
    // unfinished or empty input reaches the model too.
    connect(m_targetSize, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->setTargetSizeText(text); });
    sizeLayout->addWidget(m_targetSize, 1);
    sizeLayout->addWidget(
        viewkit::text(QStringLiteral("MB"), Theme::font(TextStyle::body), viewkit::Tone::secondary, sizeRow));
    targetLayout->addWidget(sizeRow);
    auto* accurate = new WrappingToggle(QStringLiteral("More accurate size · slower"), Theme::font(TextStyle::callout),
                                        m_targetGroup);
    m_accurate = accurate->box();
    m_accurate->setObjectName(QStringLiteral("accurateSizeToggle"));
    connect(m_accurate, &QCheckBox::toggled, this, [this](bool on) { m_model->setAccurateSize(on); });
    targetLayout->addWidget(accurate);
    targetLayout->addWidget(caption(QStringLiteral("More accurate size uses two software encoding passes. Fast mode "
                                                   "aims for the target in one pass."),
                                    m_targetGroup));
    layout->addWidget(m_targetGroup);
}

// "More options": the disclosure with the codec and the audio choice.
void CompressOptions::buildMoreOptions(QVBoxLayout* layout)
{
    using namespace tooloptions;
    auto* moreHolder = new QWidget(this);
    // No spacing here: the gap between the toggle and the panel is the panel's own top margin of
    // 12, which disappears with the panel when it is closed.
    QVBoxLayout* moreHolderLayout = viewkit::column(moreHolder, 0);
    m_moreToggle = new QToolButton(moreHolder);
    m_moreToggle->setObjectName(QStringLiteral("moreOptionsToggle"));
    m_moreToggle->setText(QStringLiteral("More options"));
    m_moreToggle->setAccessibleName(QStringLiteral("More options"));
    m_moreToggle->setCheckable(true);
    m_moreToggle->setAutoRaise(true);
    m_moreToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_moreToggle->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    // A disclosure line, not a button: no face in either state.
    m_moreToggle->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px 0; }"));
    m_moreToggle->setCursor(Qt::PointingHandCursor);
    connect(m_moreToggle, &QToolButton::toggled, this, &CompressOptions::setMoreOptionsShown);
    moreHolderLayout->addWidget(m_moreToggle, 0, Qt::AlignLeft);
    m_more = new QWidget(moreHolder);
    m_more->setObjectName(QStringLiteral("moreOptions"));
    QVBoxLayout* moreLayout = viewkit::column(m_more, 16, QMargins(0, 12, 0, 0));
    // The codec picker has a holder of its own, so it can be hidden for formats without a codec
    // choice while the audio choice stays in the open panel.
    m_codecGroup = new QWidget(m_more);
    QVBoxLayout* codecLayout = viewkit::column(m_codecGroup, 0);
    m_codec = new OptionPicker(QStringLiteral("Video codec"),
                               titles(compressioncodec::allCases(), compressioncodec::rawValue), m_codecGroup);
    m_codec->setObjectName(QStringLiteral("codecPicker"));
    m_codec->picked = [this](int index) { m_model->setCodec(compressioncodec::allCases().at(index)); };
    codecLayout->addWidget(m_codec);
    moreLayout->addWidget(m_codecGroup);
    m_audio = new OptionPicker(QStringLiteral("Audio"), titles(compressionaudio::allCases(), compressionaudio::title),
                               m_more);
    m_audio->setObjectName(QStringLiteral("audioPicker"));
    m_audio->picked = [this](int index) { m_model->setAudio(compressionaudio::allCases().at(index)); };
    moreLayout->addWidget(m_audio);
    moreLayout->addWidget(caption(QStringLiteral("Keep audio copies a compatible soundtrack. Otherwise it is encoded "
                                                 "for your selected video format."),
                                  m_more));
    moreHolderLayout->addWidget(m_more);
    layout->addWidget(moreHolder);
}

// Runs a requested refresh now, for callers that need the controls to match the model before the
// event loop gets to it.
void CompressOptions::flush()
{
    m_refresh->flush();
}

// Changes the arrow and the panel only. The model is not told, and refresh() leaves the panel's
// open state alone, so a change of options does not close it.
void CompressOptions::setMoreOptionsShown(bool shown)
{
    m_moreToggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    m_more->setVisible(shown);
}

// Writes the model's whole state into the form, whatever the change was, so it can be run at any
// time and repeated without harm. Goal, resolution and audio are locked while the tool runs.
void CompressOptions::refresh()
{
    const bool running = m_run->isRunning();
    const bool usesTarget = m_model->usesTargetSize();

    // With a target size the bitrate follows from that size, so the quality choice is switched off
    // and its caption explains why. The chosen quality stays in the model and is described again
    // once the target is turned off.
    m_quality->setEnabled(!usesTarget);
    m_qualityCaption->setText(usesTarget ? QStringLiteral("The target size determines the video bitrate and quality.")
                                         : compressionquality::detail(m_model->quality()));

    m_format->setCurrent(compressionformat::allCases().indexOf(m_model->format()));
    m_formatCaption->setText(m_model->formatDetail());

    m_goal->setCurrent(compressiongoal::allCases().indexOf(m_model->goal()));
    m_goal->setEnabled(!running);
    // The caption depends on the container as well as the goal, so a change of format alone can
    // change it.
    m_goalCaption->setText(
        tooloptions::compressionGoalCaption(m_model->goal(), m_model->containerExtension().value_or(QString())));
    m_resolution->setCurrent(compressionresolution::allCases().indexOf(m_model->resolution()));
    m_resolution->setEnabled(!running);

    {
        // Without the blocker, setChecked would emit toggled and send the value just read back to
        // the model. The braces end the block right after the change, so the user's next click is
        // reported again.
        const QSignalBlocker blocker(m_usesTarget);
        m_usesTarget->setChecked(usesTarget);
    }
    m_targetGroup->setVisible(usesTarget);
    fieldtext::show(m_targetSize, m_model->targetSizeText());
    {
        const QSignalBlocker blocker(m_accurate);
        m_accurate->setChecked(m_model->accurateSize());
    }

    // This takes effect even while the panel is closed: the holder keeps its own hidden state, and
    // the panel opens with the right set of controls.
    m_codecGroup->setVisible(m_model->supportsCodecChoice());
    m_codec->setCurrent(compressioncodec::allCases().indexOf(m_model->codec()));
    m_audio->setCurrent(compressionaudio::allCases().indexOf(m_model->audio()));
    m_audio->setEnabled(!running);
    // Comes last because the captions and the hidden or shown groups above can change the height
    // the form needs.
    tooloptions::heightChanged(this);
}

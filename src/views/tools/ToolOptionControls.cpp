/*
 * Builds the option controls for the tool selected at construction, then keeps them in step with
 * the model. The constructor picks the build method for that tool, and user changes go from a
 * control's callback to the options or editing model. Signals of those models and of the run reach
 * refresh() through m_refresh, which copies the model's values back into the controls. Pickers and
 * seconds fields are registered in m_pickers and m_fields; refresh() uses the lists to lock them
 * during a run and to find them by title.
 */
#include "views/tools/ToolOptionControls.h"

#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/CompressOptions.h"
#include "views/tools/OptionPicker.h"
#include "views/tools/SecondsField.h"
#include "views/tools/ToolOptionsKit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tooloptions {

// The separator comes from the locale: 1.5 reads "1.50×" in English but "1,50×" in German.
// refresh() passes no locale, so the default one applies.
QString speedHeading(double speed, const QLocale& locale)
{
    return QStringLiteral("Playback speed: ") + locale.toString(speed, 'f', 2) + QStringLiteral("×");
}

// asprintf formats numbers by C rules whatever the default QLocale is, which keeps the full stop;
// 1.256 gives "1.26".
QString zoomCaption(double zoom)
{
    return QStringLiteral("Zoom · ") + QString::asprintf("%.2f", zoom) + QStringLiteral("×");
}

TrimGroup trimGroup(TrimMode trimMode)
{
    // There is no default case, so a compiler that checks enum switches can report a mode added
    // later. splitAtMarkers leaves the switch and takes the final return.
    switch (trimMode) {
    case TrimMode::trimClip:
        return TrimGroup::range;
    case TrimMode::splitIntoParts:
        return TrimGroup::partLength;
    case TrimMode::splitAtMarkers:
        break;
    }
    return TrimGroup::markers;
}

} // namespace tooloptions

namespace {

using namespace tooloptions;

// The sliders work in whole steps: quarters for the speed, thousandths for the crop.
constexpr int kSpeedSteps = 4;
constexpr int kCropSteps = 1000;

QSlider* slider(const QString& accessibleName, int minimum, int maximum, QWidget* parent)
{
    auto* made = new QSlider(Qt::Horizontal, parent);
    made->setRange(minimum, maximum);
    made->setAccessibleName(accessibleName);
    made->setFocusPolicy(Qt::StrongFocus);
    return made;
}

// Shows a model value on a slider as its distance from `minimum` in steps, the reverse of the
// valueChanged handlers. A speed of 1.5 with minimum 0 and 4 steps gives 6; a zoom of 2.5 with
// minimum 1 and 1000 steps gives 1500. QSlider clamps a result outside its range.
void setSlider(QSlider* slider, double value, double minimum, int steps)
{
    // lround has no defined result for NaN or infinity, so the slider then keeps its last
    // position.
    if (!std::isfinite(value))
        return;
    // Without the blocker a value between two steps would be written back rounded: a speed of 1.3
    // lands on step 5, and valueChanged would then set the model to 1.25.
    const QSignalBlocker blocker(slider);
    slider->setValue(static_cast<int>(std::lround((value - minimum) * steps)));
}

// Picker indexes point into these two lists, so their order must match the labels in buildGif():
// index 1 is both "480 px" and 480.
const QList<int> kGifWidths{320, 480, 720};
const QList<int> kGifRates{10, 15, 24};

} // namespace

// The controls are chosen once, from the tool selected now, while refresh() asks for the selected
// tool each time it runs. The two must agree, because refresh() expects that tool's controls to
// exist; another tool needs a new instance.
ToolOptionControls::ToolOptionControls(VideoToolsModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("toolOptions"));
    auto* layout = viewkit::column(this, 20);
    switch (m_model->selected()) {
    case VideoTool::compress:
        m_compress = new CompressOptions(m_model->compression(), m_model->run(), this);
        layout->addWidget(m_compress);
        break;
    case VideoTool::speed:
        buildSpeed();
        break;
    case VideoTool::removeAudio:
        addNote(QStringLiteral("The video stream is copied, so this usually finishes quickly."));
        break;
    case VideoTool::replaceAudio:
        addNote(QStringLiteral("The replacement audio is padded with silence if it ends before the video."));
        break;
    case VideoTool::trimSplit:
        buildTrim();
        break;
    case VideoTool::cropResize:
        buildCrop();
        break;
    case VideoTool::merge:
        addNote(QStringLiteral(
            "Videos are joined in the order shown. The output is 1280 × 720 at 30 fps, with sound preserved."));
        break;
    case VideoTool::subtitles:
        buildSubtitles();
        break;
    case VideoTool::cleanup:
        buildCleanup();
        break;
    case VideoTool::gif:
        buildGif();
        break;
    }
    m_refresh->follow(m_model->run(), &ToolRunModel::isRunningChanged);
    // rangeChanged also announces the range fields' messages, which follow the clip's length too.
    m_refresh->follow(m_model->editing(), &ToolEditingModel::startTextChanged, &ToolEditingModel::endTextChanged,
                      &ToolEditingModel::rangeChanged, &ToolEditingModel::cropXChanged, &ToolEditingModel::cropYChanged,
                      &ToolEditingModel::cropZoomChanged);
    // options() can be null, and then there is nothing to follow here. The tools whose refresh()
    // case reads the options need it set.
    if (ToolOptionsModel* options = m_model->options()) {
        m_refresh->follow(options, &ToolOptionsModel::speedChanged, &ToolOptionsModel::trimModeChanged,
                          &ToolOptionsModel::segmentTextChanged, &ToolOptionsModel::canvasChanged,
                          &ToolOptionsModel::subtitleModeChanged, &ToolOptionsModel::cleanupChanged,
                          &ToolOptionsModel::gifWidthChanged, &ToolOptionsModel::gifFPSChanged);
    }
    // Fills in the starting values at once, since the signals report just later changes. It has to
    // come after the build switch because it looks controls up by title.
    refresh();
}

// CompressOptions has a flush of its own, so flushing m_refresh alone would not bring the compress
// settings up to date.
void ToolOptionControls::flush()
{
    m_refresh->flush();
    if (m_compress)
        m_compress->flush();
}

// Needs an exact match, and the first picker registered wins. The strings used in refresh() must
// therefore stay identical to those in the build methods.
OptionPicker* ToolOptionControls::picker(const QString& title) const
{
    for (OptionPicker* picker : m_pickers) {
        if (picker->title() == title)
            return picker;
    }
    return nullptr;
}

// Matches the accessible name of the inner line edit, so changing that name also breaks the
// lookups in refresh().
SecondsField* ToolOptionControls::secondsField(const QString& title) const
{
    for (SecondsField* field : m_fields) {
        if (field->field()->accessibleName() == title)
            return field;
    }
    return nullptr;
}

// Appends a picker to the column and registers it for refresh(). `write` receives the chosen
// index, and callers turn it into a case through the same allCases() list that gave the titles, so
// both must keep one order.
OptionPicker* ToolOptionControls::addPicker(const QString& title, const QStringList& choices,
                                            std::function<void(int index)> write)
{
    auto* made = new OptionPicker(title, choices, this);
    made->picked = std::move(write);
    layout()->addWidget(made);
    m_pickers << made;
    return made;
}

// Registers the field but leaves placing it to the caller, because the trim range nests its fields
// in a container while other fields go straight into the column.
SecondsField* ToolOptionControls::addSecondsField(const QString& title, QWidget* parent,
                                                  std::function<void(const QString&)> write)
{
    auto* made = new SecondsField(title, parent);
    made->edited = std::move(write);
    m_fields << made;
    return made;
}

void ToolOptionControls::addNote(const QString& text)
{
    layout()->addWidget(note(text, this));
}

void ToolOptionControls::buildSpeed()
{
    auto* group = new QWidget(this);
    QVBoxLayout* column = viewkit::column(group, 9);
    m_speedHeading = heading(QString(), group);
    m_speedHeading->setObjectName(QStringLiteral("speedHeading"));
    // Steps 1 to 16 stand for 0.25× to 4×. The lower end is 1, not 0, so the slider can't ask for
    // a speed of zero. The end labels below are fixed texts and have to change with this range.
    m_speed = slider(QStringLiteral("Playback speed"), 1, 4 * kSpeedSteps, group);
    m_speed->setObjectName(QStringLiteral("speedSlider"));
    m_speed->setPageStep(kSpeedSteps);
    m_speed->setTickInterval(kSpeedSteps);
    m_speedHeading->setBuddy(m_speed);
    // The cast comes before the division, or step 6 would give 1 instead of 1.5.
    connect(m_speed, &QSlider::valueChanged, this,
            [this](int value) { m_model->options()->setSpeed(static_cast<double>(value) / kSpeedSteps); });
    auto* ends = new QWidget(group);
    QHBoxLayout* endsRow = viewkit::row(ends, 6);
    const QFont small = Theme::font(TextStyle::caption);
    endsRow->addWidget(viewkit::text(QStringLiteral("0.25×"), small, viewkit::Tone::secondary, ends));
    endsRow->addStretch(1);
    endsRow->addWidget(viewkit::text(QStringLiteral("4×"), small, viewkit::Tone::secondary, ends));
    column->addWidget(m_speedHeading);
    column->addWidget(m_speed);
    column->addWidget(ends);
    layout()->addWidget(group);
}

// All three range groups are built up front and refresh() shows the one that trimGroup() names, so
// a change of mode creates no widgets. The start and end fields share a container, which lets them
// be shown or hidden together.
void ToolOptionControls::buildTrim()
{
    addPicker(QStringLiteral("Action"), titles(trimmode::allCases(), trimmode::title),
              [this](int index) { m_model->options()->setTrimMode(trimmode::allCases().at(index)); });
    m_trimRange = new QWidget(this);
    QVBoxLayout* rangeColumn = viewkit::column(m_trimRange, 20);
    rangeColumn->addWidget(addSecondsField(QStringLiteral("Start (seconds)"), m_trimRange,
                                           [this](const QString& text) { m_model->editing()->setStartText(text); }));
    rangeColumn->addWidget(addSecondsField(QStringLiteral("End (seconds)"), m_trimRange,
                                           [this](const QString& text) { m_model->editing()->setEndText(text); }));
    layout()->addWidget(m_trimRange);
    m_trimParts = addSecondsField(QStringLiteral("Length of each part (seconds)"), this,
                                  [this](const QString& text) { m_model->options()->setSegmentText(text); });
    layout()->addWidget(m_trimParts);
    m_trimMarkers = caption(QStringLiteral("Move the playhead and choose Split at playhead to add a cut."), this);
    m_trimMarkers->setObjectName(QStringLiteral("markersCaption"));
    layout()->addWidget(m_trimMarkers);
}

void ToolOptionControls::buildCrop()
{
    addPicker(QStringLiteral("Canvas"), titles(outputcanvas::allCases(), outputcanvas::title),
              [this](int index) { m_model->options()->setCanvas(outputcanvas::allCases().at(index)); });
    auto* group = new QWidget(this);
    QVBoxLayout* column = viewkit::column(group, 10);
    const QFont small = Theme::font(TextStyle::caption);
    m_zoomCaption = viewkit::text(QString(), small, viewkit::Tone::primary, group);
    m_zoomCaption->setObjectName(QStringLiteral("zoomCaption"));
    // Steps 0 to 3000 stand for a zoom of 1× to 4×: the handler adds 1 to value / 1000, so step
    // 1500 is 2.5×.
    m_zoom = slider(QStringLiteral("Zoom"), 0, 3 * kCropSteps, group);
    m_zoom->setObjectName(QStringLiteral("zoomSlider"));
    connect(m_zoom, &QSlider::valueChanged, this,
            [this](int value) { m_model->editing()->setCropZoom(1.0 + static_cast<double>(value) / kCropSteps); });
    QLabel* horizontal = viewkit::text(QStringLiteral("Horizontal position"), small, viewkit::Tone::primary, group);
    m_cropX = slider(QStringLiteral("Horizontal position"), 0, kCropSteps, group);
    m_cropX->setObjectName(QStringLiteral("horizontalSlider"));
    horizontal->setBuddy(m_cropX);
    connect(m_cropX, &QSlider::valueChanged, this,
            [this](int value) { m_model->editing()->setCropX(static_cast<double>(value) / kCropSteps); });
    QLabel* vertical = viewkit::text(QStringLiteral("Vertical position"), small, viewkit::Tone::primary, group);
    m_cropY = slider(QStringLiteral("Vertical position"), 0, kCropSteps, group);
    m_cropY->setObjectName(QStringLiteral("verticalSlider"));
    vertical->setBuddy(m_cropY);
    connect(m_cropY, &QSlider::valueChanged, this,
            [this](int value) { m_model->editing()->setCropY(static_cast<double>(value) / kCropSteps); });
    auto* reset = new SecondaryButton(QStringLiteral("Reset crop"), group);
    reset->setObjectName(QStringLiteral("resetCrop"));
    // Sets the model rather than the sliders, which follow through the crop signals. 0.5 is the
    // middle of both position sliders and 1.0 the lower end of the zoom.
    connect(reset, &QAbstractButton::clicked, this, [this] {
        m_model->editing()->setCropX(0.5);
        m_model->editing()->setCropY(0.5);
        m_model->editing()->setCropZoom(1.0);
    });
    column->addWidget(m_zoomCaption);
    column->addWidget(m_zoom);
    column->addWidget(horizontal);
    column->addWidget(m_cropX);
    column->addWidget(vertical);
    column->addWidget(m_cropY);
    column->addWidget(reset, 0, Qt::AlignLeft);
    layout()->addWidget(group);
    layout()->addWidget(caption(QStringLiteral("The highlighted frame is the area saved in your output."), this));
}

void ToolOptionControls::buildSubtitles()
{
    addPicker(QStringLiteral("Captions"), titles(subtitlemode::allCases(), subtitlemode::title),
              [this](int index) { m_model->options()->setSubtitleMode(subtitlemode::allCases().at(index)); });
    m_subtitleCaption = caption(QString(), this);
    m_subtitleCaption->setObjectName(QStringLiteral("subtitleCaption"));
    layout()->addWidget(m_subtitleCaption);
}

void ToolOptionControls::buildCleanup()
{
    addPicker(QStringLiteral("Treatment"), titles(audiocleanup::allCases(), audiocleanup::title),
              [this](int index) { m_model->options()->setCleanup(audiocleanup::allCases().at(index)); });
}

void ToolOptionControls::buildGif()
{
    // Uses the same titles as the trim range so that refreshRangeFields() serves both tools. An
    // instance builds the controls of one tool, so the titles can't clash.
    layout()->addWidget(addSecondsField(QStringLiteral("Start (seconds)"), this,
                                        [this](const QString& text) { m_model->editing()->setStartText(text); }));
    layout()->addWidget(addSecondsField(QStringLiteral("End (seconds)"), this,
                                        [this](const QString& text) { m_model->editing()->setEndText(text); }));
    // These two need the beside placement, which addPicker() has no argument for, so the loop
    // below places them and registers them in m_pickers itself.
    auto* width = new OptionPicker(QStringLiteral("Width"),
                                   {QStringLiteral("320 px"), QStringLiteral("480 px"), QStringLiteral("720 px")}, this,
                                   OptionPicker::Placement::beside);
    width->picked = [this](int index) { m_model->options()->setGifWidth(kGifWidths.at(index)); };
    auto* rate = new OptionPicker(QStringLiteral("Frame rate"),
                                  {QStringLiteral("10 fps"), QStringLiteral("15 fps"), QStringLiteral("24 fps")}, this,
                                  OptionPicker::Placement::beside);
    rate->picked = [this](int index) { m_model->options()->setGifFPS(kGifRates.at(index)); };
    // The two pop-ups line up: both titles take the width of the longer one.
    const int titleWidth = std::max(width->titleLabel()->sizeHint().width(), rate->titleLabel()->sizeHint().width());
    for (OptionPicker* picker : {width, rate}) {
        picker->titleLabel()->setMinimumWidth(titleWidth);
        layout()->addWidget(picker);
        m_pickers << picker;
    }
}

// The start and end fields show the model's texts, each with its message while it is not a time inside the
// clip.
void ToolOptionControls::refreshRangeFields()
{
    const ToolEditingModel* editing = m_model->editing();
    // Both fields must exist, so this is called just for trimSplit and gif, whose build methods
    // create them under these titles.
    SecondsField* start = secondsField(QStringLiteral("Start (seconds)"));
    start->setText(editing->startText());
    start->setMessage(editing->startMessage());
    SecondsField* end = secondsField(QStringLiteral("End (seconds)"));
    end->setText(editing->endText());
    end->setMessage(editing->endMessage());
}

void ToolOptionControls::refresh()
{
    const bool running = m_model->run()->isRunning();
    for (SecondsField* field : m_fields)
        field->field()->setEnabled(!running);
    for (OptionPicker* picker : m_pickers)
        picker->setEnabled(!running);

    // compress is left to CompressOptions and the tools with just a note have fixed texts, so they
    // fall to the default.
    switch (m_model->selected()) {
    case VideoTool::speed:
        // The namespace is spelled out because the member speedHeading() would hide the free
        // function; zoomCaption() below is the same case. The heading shows the model's own speed
        // even where the slider rounds it: 1.3 puts the slider on step 5, which is 1.25.
        m_speedHeading->setText(tooloptions::speedHeading(m_model->options()->speed()));
        setSlider(m_speed, m_model->options()->speed(), 0, kSpeedSteps);
        break;
    case VideoTool::trimSplit: {
        picker(QStringLiteral("Action"))->setCurrent(trimmode::allCases().indexOf(m_model->options()->trimMode()));
        refreshRangeFields();
        SecondsField* parts = secondsField(QStringLiteral("Length of each part (seconds)"));
        parts->setText(m_model->options()->segmentText());
        parts->setMessage(m_model->options()->segmentMessage());
        // Exactly one of the three comparisons below can hold, so the groups replace each other in
        // the column.
        const TrimGroup shown = trimGroup(m_model->options()->trimMode());
        m_trimRange->setVisible(shown == TrimGroup::range);
        m_trimParts->setVisible(shown == TrimGroup::partLength);
        m_trimMarkers->setVisible(shown == TrimGroup::markers);
        break;
    }
    case VideoTool::cropResize:
        picker(QStringLiteral("Canvas"))->setCurrent(outputcanvas::allCases().indexOf(m_model->options()->canvas()));
        m_zoomCaption->setText(tooloptions::zoomCaption(m_model->editing()->cropZoom()));
        setSlider(m_zoom, m_model->editing()->cropZoom(), 1, kCropSteps);
        setSlider(m_cropX, m_model->editing()->cropX(), 0, kCropSteps);
        setSlider(m_cropY, m_model->editing()->cropY(), 0, kCropSteps);
        break;
    case VideoTool::subtitles:
        picker(QStringLiteral("Captions"))
            ->setCurrent(subtitlemode::allCases().indexOf(m_model->options()->subtitleMode()));
        m_subtitleCaption->setText(m_model->options()->subtitleMode() == SubtitleMode::selectable
                                       ? QStringLiteral("Fast MKV output with a switchable subtitle track.")
                                       : QStringLiteral("MP4 output with captions always visible. This re-encodes "
                                                        "video."));
        break;
    case VideoTool::cleanup:
        picker(QStringLiteral("Treatment"))
            ->setCurrent(audiocleanup::allCases().indexOf(m_model->options()->cleanup()));
        break;
    case VideoTool::gif:
        refreshRangeFields();
        picker(QStringLiteral("Width"))->setCurrent(kGifWidths.indexOf(m_model->options()->gifWidth()));
        picker(QStringLiteral("Frame rate"))->setCurrent(kGifRates.indexOf(m_model->options()->gifFPS()));
        break;
    default:
        break;
    }
    // Comes last, once the texts, messages and visible groups are final, so that the layouts
    // measure the new content.
    tooloptions::heightChanged(this);
}

/*
 * Lays out a tool's options as one scrolling column and keeps the parts that depend on a run or on
 * the output folder up to date. The folder button only asks the model to choose; the new path
 * comes back through outputDirectoryChanged and refresh(). The path field sizes itself: a new text
 * or width changes the number of wrapped lines, and fitHeight() turns that number into a fixed
 * height.
 */
#include "views/tools/VideoToolsOptionsView.h"

#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/ToolOptionsKit.h"
#include "views/tools/ToolRunButton.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kFolderLines = 3;

// The output folder's path: plain text that wraps anywhere (paths have few spaces), shows at most three
// lines (scrolling beyond them) and can be selected and copied whole.
class FolderText : public QPlainTextEdit {
public:
    explicit FolderText(QWidget* parent) : QPlainTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A vertical bar would take width from the text, wrap it anew and so change the line count
        // that fitHeight() works from. Longer paths still scroll with the wheel or the keyboard.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setFont(Theme::font(TextStyle::caption));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Output folder"));
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setForegroundRole(QPalette::PlaceholderText);
        // fitHeight() counts lines alone, so a document margin would cut into the last one.
        document()->setDocumentMargin(0);
        // The quiet tone, and no field background.
        auto tone = [this] {
            QPalette palette = this->palette();
            palette.setColor(QPalette::Text, Theme::shared().secondaryText());
            palette.setColor(QPalette::Base, Qt::transparent);
            setPalette(palette);
        };
        tone();
        connect(&Theme::shared(), &Theme::changed, this, tone);
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this] { fitHeight(); });
    }

    void setPath(const QString& path)
    {
        // refresh() also runs when a run starts or ends, with the path unchanged. Setting the same
        // text again would drop the user's selection and scroll position.
        if (toPlainText() != path) {
            setPlainText(path);
            fitHeight();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPlainTextEdit::resizeEvent(event);
        // A new width can wrap the path differently. Setting the height leads back here, but by
        // then fitHeight() finds the height it wants and leaves it alone, which ends the circle.
        fitHeight();
    }

private:
    void fitHeight()
    {
        // A plain text document counts its size in lines.
        const int lines =
            std::clamp(static_cast<int>(document()->documentLayout()->documentSize().height()), 1, kFolderLines);
        // With a line spacing of 15, one line gives 17 pixels and three give 47. A path of five
        // lines is clamped to three and also gets 47; an empty one keeps the height of one line.
        const int height = lines * fontMetrics().lineSpacing() + 2;
        if (this->height() != height)
            setFixedHeight(height);
    }
};

} // namespace

VideoToolsOptionsView::VideoToolsOptionsView(VideoToolsModel* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("toolOptionsView"));
    auto* outer = viewkit::column(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so texts wrap instead of running out at the side,
    // where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("toolOptionsContent"));
    content->setBackgroundRole(QPalette::Window);
    QVBoxLayout* column = viewkit::column(content, 22, QMargins(24, 24, 24, 24));

    // Heading.
    auto* heading = new QWidget(content);
    QVBoxLayout* headingColumn = viewkit::column(heading, 5);
    headingColumn->addWidget(viewkit::text(QStringLiteral("Options"), Theme::systemFont(25, QFont::DemiBold),
                                           viewkit::Tone::primary, heading));
    headingColumn->addWidget(tooloptions::note(QStringLiteral("Adjust your output."), heading));
    column->addWidget(heading);

    // Settings card.
    m_card = new QuietSurface(14, false, content);
    m_card->setObjectName(QStringLiteral("settingsCard"));
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    m_controls = new ToolOptionControls(m_model, m_card);
    cardLayout->addWidget(m_controls);
    column->addWidget(m_card);

    column->addWidget(viewkit::divider(content));

    // Output folder.
    auto* folder = new QWidget(content);
    QVBoxLayout* folderColumn = viewkit::column(folder, 9);
    QLabel* saveTo = tooloptions::heading(QStringLiteral("Save to"), folder);
    m_folder = new FolderText(folder);
    m_folder->setObjectName(QStringLiteral("outputFolder"));
    saveTo->setBuddy(m_folder);
    m_changeFolder = new SecondaryButton(QStringLiteral("Change folder…"), folder);
    m_changeFolder->setObjectName(QStringLiteral("changeFolder"));
    connect(m_changeFolder, &QAbstractButton::clicked, this, [this] { m_model->chooseOutputDirectory(); });
    folderColumn->addWidget(saveTo);
    folderColumn->addWidget(m_folder);
    folderColumn->addWidget(m_changeFolder, 0, Qt::AlignLeft);
    column->addWidget(folder);

    m_run = new ToolRunButton(m_model, content);
    column->addWidget(m_run);

    column->addWidget(
        tooloptions::caption(QStringLiteral("Your original files are kept. Outputs receive a new name."), content));
    // The free room goes below the footnote. (An aligned layout would size itself by its plain size hint
    // and squeeze the wrapped texts.)
    column->addStretch(1);
    // Set last, when the content has its layout and children, as QScrollArea requires the layout
    // to be there first. The scroll area owns the content from here on.
    m_scroll->setWidget(content);

    m_refresh->follow(m_model->run(), &ToolRunModel::isRunningChanged);
    m_refresh->follow(m_model, &VideoToolsModel::outputDirectoryChanged);
    refresh();
}

void VideoToolsOptionsView::flush()
{
    // The view's own pending refresh runs first, then those of the controls and the run button,
    // which gather their changes separately.
    m_refresh->flush();
    m_controls->flush();
    m_run->flush();
}

void VideoToolsOptionsView::refresh()
{
    const bool running = m_model->run()->isRunning();
    // Disabling the card disables all the controls inside it, so the settings can't change under a
    // run. The path stays enabled and can still be selected and copied.
    m_card->setEnabled(!running);
    m_changeFolder->setEnabled(!running);
    // The cast holds because the constructor puts a FolderText here; setPath() is known only to
    // that class.
    static_cast<FolderText*>(m_folder)->setPath(QDir::toNativeSeparators(m_model->outputDirectory()));
}

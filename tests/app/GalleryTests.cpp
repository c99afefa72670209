// Renders the onboarding screen and the main window in both colour schemes into PNG files under the
// build tree (gallery/) for a person to look at.
#include "app/ChoiceCard.h"
#include "app/ContentView.h"
#include "app/PageFrame.h"
#include "app/VantleApp.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/GlassSurface.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/SecondaryButton.h"
#include "ui/SmoothProgressRow.h"
#include "ui/Theme.h"
#include "ui/ThumbnailView.h"

#include "FakeMediaEngine.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using vantle::test::TestEnvironment;

namespace {

// A picture a person can read has text and surfaces on it: many distinct colours, not one flat fill
// (a blank or unpainted window has one or two).
int distinctColours(const QImage& image)
{
    // Looks at every third pixel in both directions, so 1140 by 720 pixels need 380 × 240 = 91,200
    // lookups. The result is a lower bound, as a colour between the samples is missed.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

// Grabs the window and writes it as a PNG. The ASSERT at the end leaves only this function, so
// after a failed write the test goes on to its next picture.
void save(QWidget* window, const QString& name)
{
    // Does nothing when the folder exists. A failure here is not checked and shows up when the
    // picture is written.
    QDir().mkpath(QStringLiteral(VANTLE_GALLERY_DIR));
    // Lets layout, painting and pending setting changes happen before the grab, so callers can
    // change the page and save at once.
    vantle::test::processEventsFor(100);
    const QString path = QStringLiteral(VANTLE_GALLERY_DIR "/") + name + QStringLiteral(".png");
    const QImage picture = window->grab().toImage();
    // EXPECT lets the function go on, so a picture that looks blank is still written and can be
    // examined.
    EXPECT_GT(distinctColours(picture), 16) << qPrintable(name) << " looks blank";
    ASSERT_TRUE(picture.save(path)) << qPrintable(path);
}

// Motion off while the pictures are taken; the look is reset after each test, also after a failure.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops whatever was forced before, so reduced motion is the only forced setting.
        AccessibilitySettings::shared().clearForced();
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    }
    void TearDown() override
    {
        AccessibilitySettings::shared().clearForced();
        Theme::shared().setDark(false);
    }
};

} // namespace

TEST_F(GalleryTest, SavesOnboardingAndMainWindowInBothSchemes)
{
    TestEnvironment::useFreshSettings();
    for (const char* scheme : {"light", "dark"}) {
        // Both settings are written before the app is built, so it comes up in this scheme and on
        // the onboarding screen.
        platform::SettingsStore::shared().setValue(QStringLiteral("appearance"), QString::fromLatin1(scheme));
        platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), false);
        VantleApp::Options options;
        AppModel::Dependencies deps;
        deps.engine = vantle::test::FakeMediaEngine::answeringAnalyses();
        options.modelDependencies = deps;
        // Each scheme gets its own app, which is destroyed at the end of the pass, before the next
        // one is built.
        VantleApp app(options);
        app.window()->resize(1140, 720);
        app.show();
        save(app.window(), QStringLiteral("onboarding-") + QString::fromLatin1(scheme));
        // The app is already running and gets no other call, so the move from onboarding to the
        // main window relies on it following this setting while save() runs the event loop.
        // Nothing checks which page is shown; that is left to the person looking.
        platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
        save(app.window(), QStringLiteral("main-download-") + QString::fromLatin1(scheme));
        app.contentView()->setSection(WorkspacePage::recipes());
        save(app.window(), QStringLiteral("main-recipes-") + QString::fromLatin1(scheme));
        app.contentView()->setSection(WorkspacePage::forTool(VideoTool::compress));
        save(app.window(), QStringLiteral("main-tool-") + QString::fromLatin1(scheme));
    }
}

TEST_F(GalleryTest, SavesTheSharedLookInBothSchemes)
{
    // QApplication takes ownership of the style, so it is not deleted here. Style and font belong
    // to the whole application and remain after this test.
    if (!qobject_cast<QuietTextFieldStyle*>(QApplication::style()))
        QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    for (bool dark : {false, true}) {
        // Set before the widgets are built, so they are created in the scheme they are pictured
        // in.
        Theme::shared().setDark(dark);
        // Lives on the stack and ends up as the parent of the widgets below, so they are freed
        // with it at the end of each pass.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        sheet.resize(760, 560);
        auto* column = new QVBoxLayout(&sheet);
        column->setContentsMargins(28, 28, 28, 28);
        column->setSpacing(16);
        column->addWidget(makeSectionLabel(QStringLiteral("BUTTONS")));
        auto* buttons = new QHBoxLayout();
        auto* primary = new PrimaryButton(QStringLiteral("Download video"));
        primary->setSymbol(QStringLiteral("arrow.down"));
        buttons->addWidget(primary);
        auto* disabledPrimary = new PrimaryButton(QStringLiteral("Disabled"));
        disabledPrimary->setEnabled(false);
        buttons->addWidget(disabledPrimary);
        auto* secondary = new SecondaryButton(QStringLiteral("Refresh details"));
        secondary->setSymbol(QStringLiteral("arrow.clockwise"));
        buttons->addWidget(secondary);
        auto* disabledSecondary = new SecondaryButton(QStringLiteral("Cancel"));
        disabledSecondary->setEnabled(false);
        buttons->addWidget(disabledSecondary);
        buttons->addStretch(1);
        // The buttons get their parent only here: until now their layout belonged to no widget.
        // The same holds for the cards and the surfaces.
        column->addLayout(buttons);
        auto* field = new QLineEdit();
        field->setPlaceholderText(QStringLiteral("Paste a video link"));
        column->addWidget(field);
        auto* cards = new QHBoxLayout();
        // The first card is selected and has a badge, the second has neither, so both looks appear
        // side by side.
        cards->addWidget(new ChoiceCard(QStringLiteral("1080p"), QStringLiteral("MP4 · H.264 · ≈ 120 MB"),
                                        QStringLiteral("Best"), true, {}));
        cards->addWidget(
            new ChoiceCard(QStringLiteral("720p"), QStringLiteral("MP4 · H.264"), std::nullopt, false, {}));
        column->addLayout(cards);
        auto* surfaces = new QHBoxLayout();
        auto* quiet = new QuietSurface(14, true);
        auto* quietLayout = new QVBoxLayout(quiet);
        quietLayout->setContentsMargins(16, 16, 16, 16);
        // One row has a known fraction, 42 percent, and the next has none, which shows both forms
        // of progress.
        auto* row = new SmoothProgressRow(QStringLiteral("Converting"), 0.42);
        quietLayout->addWidget(row);
        quietLayout->addWidget(new SmoothProgressRow(QStringLiteral("Compressing"), std::nullopt, true));
        // The same stretch of 1 is given to the glass surface, so the two share the width evenly.
        surfaces->addWidget(quiet, 1);
        auto* glass = new GlassSurface(14, true);
        auto* glassLayout = new QVBoxLayout(glass);
        glassLayout->setContentsMargins(16, 16, 16, 16);
        auto* label = new QLabel(QStringLiteral("Glass surface"));
        label->setTextFormat(Qt::PlainText);
        glassLayout->addWidget(label);
        // Given no picture, so the fixed size makes sure that it takes up room on the sheet.
        auto* thumb = new ThumbnailView(std::nullopt);
        thumb->setFixedSize(170, 104);
        glassLayout->addWidget(thumb);
        surfaces->addWidget(glass, 1);
        column->addLayout(surfaces);
        column->addStretch(1);
        sheet.show();
        save(&sheet, QStringLiteral("look-") + QLatin1String(dark ? "dark" : "light"));
    }
}

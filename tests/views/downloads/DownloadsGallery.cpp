// Pictures of the download views for people to look at (not a test): the queue rows in every status and
// the Recipes page with the recipe controls and the editor, light and dark. Writes PNGs into the folder
// given as the first argument (default: gallery/downloads under the working folder).
#include "ui/CoalescedRefresh.h"
#include "views/downloads/QueueRow.h"
#include "views/downloads/RecipeDownloadControls.h"
#include "views/downloads/RecipeEditor.h"
#include "views/downloads/RecipeStarter.h"
#include "views/downloads/RecipesView.h"

#include "QueueTestSupport.h"
#include "model/AppModel.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Builds the data of one sample row. The fields set before the switch describe a running video and
// audio download, and each case then changes only what its status needs, so a new status without a
// case would look like a half-finished two-part job.
QueueRowData row(DownloadStatus status, const QString& title, const QDateTime& now)
{
    QueueRowData data;
    data.id = QUuid::createUuid();
    data.title = title;
    data.selectionLabel = QStringLiteral("1080p · MP4");
    data.status = status;
    data.expectedParts = 2;
    // The stage values are bytes so far, exact total, estimated total, started and finished. The
    // video has an exact total and the audio only an estimate, so the two bars show both wordings.
    data.videoStage = DownloadStage{31'500'000, 52'000'000, std::nullopt, true, false};
    data.audioStage = DownloadStage{0, std::nullopt, 3'400'000, false, false};
    // The sum of both parts, 52'000'000 + 3'400'000, marked as an estimate because the audio size
    // is one.
    data.displayedTotal = DisplaySize{55'400'000, true};
    data.transferredBytes = 31'500'000;
    switch (status) {
    case DownloadStatus::downloading:
        data.speedBytesPerSecond = 4'200'000;
        data.recipeName = QStringLiteral("Everyday");
        break;
    case DownloadStatus::finishing:
        data.videoStage.finished = true;
        data.videoStage.downloaded = 52'000'000;
        // Both parts are complete here, so the row pictures the time after the last byte and
        // before the file is saved.
        data.audioStage = DownloadStage{3'400'000, 3'400'000, std::nullopt, true, true};
        break;
    case DownloadStatus::preparing:
        data.videoStage = DownloadStage{0, 52'000'000, std::nullopt, false, false};
        data.expectedParts = 1;
        // With one expected part the row draws a single stage. This one has no total and has not
        // started, so its bar is an empty track.
        data.singleStage = DownloadStage{0, std::nullopt, std::nullopt, false, false};
        break;
    case DownloadStatus::retrying:
        data.expectedParts = 1;
        // Started but without any total: the bar is indeterminate and only the byte count can be
        // shown.
        data.singleStage = DownloadStage{1'200'000, std::nullopt, std::nullopt, true, false};
        break;
    case DownloadStatus::completed:
        // Thirty seconds is well past the moment in which a finished row still shows its byte rows
        // and animates its badge, so the picture does not depend on timing.
        data.completedAt = now.addSecs(-30);
        data.filePath = QStringLiteral("/home/someone/Downloads/") + title + QStringLiteral(".mkv");
        data.completedBytes = 55'012'345;
        data.requiresConversion = true;
        break;
    case DownloadStatus::failed:
        data.errorMessage = QStringLiteral("YouTube asked to confirm you’re not a bot. Sign in with your browser "
                                           "session in YouTube sign-in settings, then retry.");
        // Turns the action into a sign-in and lifts the line limit on the error text, which is why
        // the message above is a long one.
        data.needsSession = true;
        break;
    case DownloadStatus::cancelled:
        data.errorMessage = QStringLiteral("Download cancelled.");
        break;
    case DownloadStatus::queued:
        data.audioOnly = true;
        data.selectionLabel = QStringLiteral("MP3 · audio only");
        break;
    }
    return data;
}

// Waits and then grabs the widget. The wait runs the event loop, so timers, layouts and animations
// go on during it, where a plain sleep would freeze them. The folder must exist already, since
// saving an image does not create it.
void save(QWidget* widget, const QString& folder, const QString& name)
{
    QTest::qWait(700); // badges and fades settle
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first. A value set by the caller is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(new QuietTextFieldStyle());
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery/downloads");
    QDir().mkpath(folder);
    QTemporaryDir settingsDir;
    // Settings are pointed at a temporary file before the model is built, so the recipes deleted
    // and saved below go there. The directory object lives until main returns and removes its
    // folder then.
    platform::SettingsStore::useFile(settingsDir.filePath(QStringLiteral("settings.dat")));
    auto engine = queuetest::FakeMediaEngine::answeringAnalyses();
    AppModel model(AppModel::Dependencies{engine, nullptr});
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // One application and one model serve both passes, light first. Whatever the light pass stores
    // in the model is still there when the dark pass begins.
    for (bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");

        // The queue: one row per status, and a narrow column.
        QWidget queue;
        queue.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&queue);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);
        const DownloadStatus statuses[] = {DownloadStatus::downloading, DownloadStatus::finishing,
                                           DownloadStatus::preparing,   DownloadStatus::retrying,
                                           DownloadStatus::queued,      DownloadStatus::completed,
                                           DownloadStatus::failed,      DownloadStatus::cancelled};
        for (DownloadStatus status : statuses) {
            // The layout hands the card to the queue widget, which deletes it at the end of the
            // pass.
            auto* card = new QueueRow(
                row(status, QStringLiteral("A walk through the old harbour at dawn — ") + rawValue(status), now));
            card->setNow([] { return QDateTime::currentDateTimeUtc(); });
            column->addWidget(card);
        }
        // Takes up the spare height, so the cards keep their natural size at the top instead of
        // being spread over the column.
        column->addStretch(1);
        queue.resize(620, 1500);
        queue.show();
        save(&queue, folder, QStringLiteral("queue-") + scheme);
        // The same cards are laid out again at the smaller width, with more height for text that
        // now wraps.
        queue.resize(340, 1700);
        save(&queue, folder, QStringLiteral("queue-narrow-") + scheme);
        queue.hide();

        // The Recipes page, empty and with recipes, and the recipe controls.
        const QList<DownloadRecipe> stored = model.recipeSelection()->recipes();
        for (const DownloadRecipe& recipe : stored)
            model.recipeSelection()->deleteRecipe(recipe);
        RecipesView page(model.recipeSelection(), [] {});
        page.resize(900, 760);
        page.show();
        save(&page, folder, QStringLiteral("recipes-empty-") + scheme);
        DownloadRecipe everyday =
            recipestarters::recipe(RecipeStarter::everyday, QStringLiteral("/home/someone/Videos"));
        model.recipeSelection()->saveRecipe(everyday);
        model.recipeSelection()->saveRecipe(
            recipestarters::recipe(RecipeStarter::small, QStringLiteral("/home/someone/Downloads")));
        DownloadRecipe music = recipestarters::recipe(RecipeStarter::audio, QStringLiteral("/home/someone/Music"));
        music.name = QStringLiteral("Podcasts and long talks for the train");
        model.recipeSelection()->saveRecipe(music);
        // The default and the selection refer to the recipe by id, so it has to be saved first.
        model.recipeSelection()->setDefaultRecipeID(everyday.id);
        model.recipeSelection()->selectRecipe(everyday.id);
        // This folder differs from the Videos folder that the selected recipe was built with, so
        // the controls below are pictured with a choice that departs from the recipe.
        model.recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/home/someone/Elsewhere")));
        // Runs the page's collected refresh now, so the picture shows the recipes saved above.
        page.scheduler()->flush();
        save(&page, folder, QStringLiteral("recipes-") + scheme);

        RecipeDownloadControls controls(model.recipeSelection(), [] {});
        controls.setAutoFillBackground(true);
        controls.resize(200, 90);
        controls.show();
        save(&controls, folder, QStringLiteral("recipe-controls-") + scheme);

        RecipeEditor editor(everyday, false, [](const DownloadRecipe&) {});
        editor.show();
        save(&editor, folder, QStringLiteral("editor-") + scheme);
        // This editor starts from the controls' current adjustment rather than from the stored
        // recipe. Its callback does nothing, so the picture leaves the model as it is.
        RecipeEditor once(controls.adjustmentRecipe(), true, [](const DownloadRecipe&) {});
        once.sizeSwitch()->click();
        once.sizeField()->setText(QStringLiteral("2.5"));
        // Setting the text from code makes a line edit emit textChanged but not textEdited, which
        // Qt keeps for typing. Emitting it by hand lets the editor react as if a person had
        // entered 2.5.
        Q_EMIT once.sizeField()->textEdited(QStringLiteral("2.5"));
        once.show();
        save(&once, folder, QStringLiteral("editor-once-") + scheme);
    }
    return 0;
}

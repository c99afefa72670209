// The recipe editor sheet as a user drives it: typing, the MP3 rules, the folder panel, confirming
// and cancelling in both modes.
#include "views/downloads/RecipeEditor.h"

#include "AccessibleElements.h"
#include "QueueTestSupport.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test opens real editors against a fake desktop, which answers the folder panel without
// showing one. Confirmed recipes are collected in a list, so the size of that list tells how many
// times an editor has handed something back.
class RecipeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { platform::DesktopServices::setShared(desktop); }
    void TearDown() override { platform::DesktopServices::setShared(nullptr); }

    static DownloadRecipe stored(std::optional<qint64> cap = std::nullopt, RecipeFileType type = RecipeFileType::mp4)
    {
        DownloadRecipe r;
        r.name = QStringLiteral("Everyday");
        r.folderPath = QStringLiteral("/home/someone/Videos");
        r.options.fileType = type;
        r.options.maximumMB = cap;
        return r;
    }

    // The callback captures the fixture and appends to its list. Tests hold the editor in a local
    // pointer, so it is destroyed before the fixture is.
    std::unique_ptr<RecipeEditor> open(const DownloadRecipe& recipe, bool temporary)
    {
        auto editor =
            std::make_unique<RecipeEditor>(recipe, temporary, [this](const DownloadRecipe& r) { saved.append(r); });
        editor->show();
        return editor;
    }

    // A combo box emits activated only when a user picks an entry, not when code sets the index.
    // The helper therefore sets the index and then emits the signal itself, or an editor listening
    // for the user's choice would not react.
    static void pickFileType(RecipeEditor& editor, RecipeFileType type)
    {
        QComboBox* box = editor.fileTypePicker();
        const int index = box->findData(int(type));
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Replaces the text through key events, so the editor sees each state on the way: the empty
    // field after Backspace, then the new text growing by one character at a time. For "1,000"
    // that passes through a valid "1" before the comma makes it invalid.
    static void retype(QLineEdit* field, const QString& text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // GoogleTest builds a new fixture for each test, so the prepared folder answer and the
    // recorded panel starts do not leak from one test into the next.
    std::shared_ptr<queuetest::FakeDesktopServices> desktop = std::make_shared<queuetest::FakeDesktopServices>();
    QList<DownloadRecipe> saved;
};

TEST_F(RecipeEditorTest, SizeFieldChecksAsTheUserTypes)
{
    auto editor = open(stored(), false);
    EXPECT_FALSE(editor->sizeSwitch()->isChecked());
    // Asks whether the field would show if the editor did, which separates a field hidden by the
    // rules from one that is unseen because of its window.
    EXPECT_FALSE(editor->sizeField()->isVisibleTo(editor.get()));
    editor->sizeSwitch()->click();
    ASSERT_TRUE(editor->sizeField()->isVisibleTo(editor.get()));
    EXPECT_EQ(editor->sizeField()->text(), QStringLiteral("100"));
    EXPECT_TRUE(editor->confirmButton()->isEnabled());
    EXPECT_TRUE(editor->sizeMessage()->isHidden());

    retype(editor->sizeField(), QStringLiteral("1,000"));
    EXPECT_FALSE(editor->sizeMessage()->isHidden());
    EXPECT_EQ(editor->sizeMessage()->text(), QStringLiteral("Enter a whole number from 1 to 1,000,000."));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    // Return is a second way to confirm, so it has to obey the same check as a click on the
    // button.
    QTest::keyClick(editor->sizeField(), Qt::Key_Return);
    EXPECT_TRUE(saved.isEmpty()) << "Return does nothing while the button is disabled";
    EXPECT_TRUE(editor->isVisible());

    retype(editor->sizeField(), QStringLiteral("+250"));
    EXPECT_TRUE(editor->sizeMessage()->isHidden());
    // The plus sign is dropped on the way out: "+250" is typed and 250 is saved. A successful
    // confirmation also closes the editor.
    QTest::keyClick(editor->sizeField(), Qt::Key_Return);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].options.maximumMB, 250);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(RecipeEditorTest, Mp3HidesQualityAndSizeAndTurnsTheSwitchOff)
{
    auto editor = open(stored(250), false);
    ASSERT_TRUE(editor->sizeSwitch()->isChecked());
    pickFileType(*editor, RecipeFileType::mp3);
    EXPECT_FALSE(editor->qualityPicker()->isVisibleTo(editor.get()));
    EXPECT_FALSE(editor->sizeSwitch()->isVisibleTo(editor.get()));
    EXPECT_EQ(editor->fileTypeNote()->text(),
              QStringLiteral("Extracts the soundtrack as MP3. Its final size depends on encoding."));
    pickFileType(*editor, RecipeFileType::mp4);
    EXPECT_TRUE(editor->sizeSwitch()->isVisibleTo(editor.get()));
    EXPECT_FALSE(editor->sizeSwitch()->isChecked()) << "back on MP4 the switch stays off";
    // A click toggles the switch, so this turns it on only because the check above found it off.
    editor->sizeSwitch()->click();
    EXPECT_EQ(editor->sizeField()->text(), QStringLiteral("250")) << "the earlier size text is kept";

    pickFileType(*editor, RecipeFileType::original);
    EXPECT_TRUE(editor->fileTypeNote()->text().contains(QStringLiteral("to play in any player save as MKV")));
    // Fixes the order of the list as well as the wording: MP4 has to be the second entry.
    EXPECT_EQ(editor->fileTypePicker()->itemText(1), QStringLiteral("MP4 · any player compatible"));
}

// A stored cap of 0 would fail the size check if it were applied. The editor starts with the
// switch off instead, and confirming replaces the 0 with no cap at all.
TEST_F(RecipeEditorTest, OutOfRangeCapOnAnMp3RecipeDoesNotBlockSaving)
{
    auto editor = open(stored(0, RecipeFileType::mp3), false);
    EXPECT_TRUE(editor->confirmButton()->isEnabled());
    editor->confirmButton()->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].options.maximumMB, std::nullopt);
}

TEST_F(RecipeEditorTest, SavedAndOneOffModesConfirmTheWholeDraft)
{
    auto editor = open(stored(), false);
    EXPECT_EQ(editor->confirmButton()->text(), QStringLiteral("Save recipe"));
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("editorTitle"))->text(), QStringLiteral("Edit recipe"));
    ASSERT_TRUE(editor->nameField()->isVisibleTo(editor.get()));
    retype(editor->nameField(), QStringLiteral("  Night clips  "));
    retype(editor->languageField(), QStringLiteral("pt-BR"));
    // Relies on the order of the icon list: the entry at index 3 is the one saved as "leaf".
    editor->iconPicker()->setCurrentIndex(3);
    Q_EMIT editor->iconPicker()->activated(3);
    editor->confirmButton()->click();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, QStringLiteral("Night clips"));
    EXPECT_EQ(saved[0].options.subtitleLanguage, QStringLiteral("pt-br"));
    EXPECT_EQ(saved[0].symbol, QStringLiteral("leaf"));

    // The second editor writes to the same list as the first, so its result is the second entry,
    // saved[1].
    DownloadRecipe adjustment = stored();
    adjustment.name = QStringLiteral("Custom download");
    auto once = open(adjustment, true);
    EXPECT_EQ(once->confirmButton()->text(), QStringLiteral("Apply once"));
    EXPECT_EQ(once->findChild<QLabel*>(QStringLiteral("editorTitle"))->text(), QStringLiteral("Adjust this download"));
    EXPECT_EQ(once->findChild<QLabel*>(QStringLiteral("editorSubtitle"))->text(),
              QStringLiteral("Your saved recipe stays as it is."));
    EXPECT_FALSE(once->nameField()->isVisibleTo(once.get()));
    EXPECT_FALSE(once->iconPicker()->isVisibleTo(once.get()));
    // Relies on the order of the quality list: the entry at index 4 stands for a maximum height of
    // 720.
    once->qualityPicker()->setCurrentIndex(4);
    Q_EMIT once->qualityPicker()->activated(4);
    once->confirmButton()->click();
    ASSERT_EQ(saved.size(), 2);
    // A one-off edit also keeps the id it was given. The editor does not make up a new one;
    // whoever opens it chooses the id.
    EXPECT_EQ(saved[1].id, adjustment.id);
    EXPECT_EQ(saved[1].options.maximumHeight, 720);
}

TEST_F(RecipeEditorTest, InvalidLanguageOrFolderOnlyDisablesTheButton)
{
    DownloadRecipe relative = stored();
    // A relative folder makes the draft invalid from the start, so the button has to be disabled
    // before the user touches anything.
    relative.folderPath = QStringLiteral("Videos");
    auto editor = open(relative, false);
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    // With no folder prepared, the fake panel acts as if the user had cancelled it.
    desktop->nextFolder.reset();
    editor->chooseFolderButton()->click();
    EXPECT_FALSE(editor->confirmButton()->isEnabled()) << "a cancelled panel changes nothing";
    // The panel opens at the draft's current folder, even though that folder is not acceptable.
    // The single entry also shows that one click opened one panel.
    ASSERT_EQ(desktop->folderPanelStarts, QStringList{QStringLiteral("Videos")});
    desktop->nextFolder = QStringLiteral("/home/someone/Clips");
    editor->chooseFolderButton()->click();
    EXPECT_TRUE(editor->confirmButton()->isEnabled());
    EXPECT_EQ(editor->state().draft.folderPath, QStringLiteral("/home/someone/Clips"));

    // The folder is valid by now, so only the language can disable the button again. The size
    // message stays hidden because it speaks for the size alone.
    retype(editor->languageField(), QStringLiteral("en_US"));
    EXPECT_FALSE(editor->confirmButton()->isEnabled());
    EXPECT_TRUE(editor->sizeMessage()->isHidden());
}

TEST_F(RecipeEditorTest, CancelAndEscapeCloseWithoutSaving)
{
    auto editor = open(stored(), false);
    // Changes the draft first, so that there is something cancelling could wrongly save.
    retype(editor->nameField(), QStringLiteral("Changed"));
    editor->cancelButton()->click();
    EXPECT_FALSE(editor->isVisible());
    auto again = open(stored(), false);
    QTest::keyClick(again.get(), Qt::Key_Escape);
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(saved.isEmpty());
}

// Each case names a field, the text to set and what must follow. The checks are lambdas, so a
// failed ASSERT inside one leaves only that lambda and the loop goes on with the next case.
TEST_F(RecipeEditorTest, TextSetThroughAccessibilityIsUsed)
{
    // Dictation and automation set a field's whole text without a key press; the editor checks and saves
    // it as typed text.
    const struct {
        const char* name;
        std::function<QLineEdit*(RecipeEditor&)> field;
        QString text;
        std::function<void(RecipeEditor&)> check;
    } cases[] = {
        {"name", [](RecipeEditor& e) { return e.nameField(); }, QStringLiteral("Road trip"),
         [&](RecipeEditor& e) {
             e.confirmButton()->click();
             ASSERT_EQ(saved.size(), 1);
             EXPECT_EQ(saved[0].name, QStringLiteral("Road trip"));
         }},
        {"blank name", [](RecipeEditor& e) { return e.nameField(); }, QStringLiteral("   "),
         [](RecipeEditor& e) { EXPECT_FALSE(e.confirmButton()->isEnabled()); }},
        {"size", [](RecipeEditor& e) { return e.sizeField(); }, QStringLiteral("abc"),
         [](RecipeEditor& e) {
             EXPECT_FALSE(e.sizeMessage()->isHidden());
             EXPECT_EQ(e.sizeMessage()->text(), QStringLiteral("Enter a whole number from 1 to 1,000,000."));
             EXPECT_FALSE(e.confirmButton()->isEnabled());
         }},
        {"language", [](RecipeEditor& e) { return e.languageField(); }, QStringLiteral("pt-BR"),
         [&](RecipeEditor& e) {
             e.confirmButton()->click();
             ASSERT_EQ(saved.size(), 1);
             EXPECT_EQ(saved[0].options.subtitleLanguage, QStringLiteral("pt-br"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks that confirm expect exactly one saved recipe, so results of earlier cases
        // have to go first.
        saved.clear();
        auto editor = open(stored(), false);
        editor->sizeSwitch()->click(); // shows the size field
        // With the switch on and its starting text of 100 the draft is still valid. A button that
        // is disabled later is therefore due to the text set below.
        ASSERT_TRUE(editor->confirmButton()->isEnabled());
        QLineEdit* field = c.field(*editor);
        ASSERT_TRUE(vantle::test::setTextThroughAccessibility(field, c.text));
        EXPECT_EQ(field->text(), c.text);
        c.check(*editor);
    }
}

TEST_F(RecipeEditorTest, EveryPickerIsNamedForAssistiveTechnology)
{
    auto editor = open(stored(), false);
    // Searches the whole widget tree, hidden fields included, so a picker or field added later is
    // covered without changing this test.
    for (QComboBox* box : editor->findChildren<QComboBox*>())
        EXPECT_FALSE(box->accessibleName().isEmpty()) << box->objectName().toStdString();
    for (QLineEdit* field : editor->findChildren<QLineEdit*>())
        EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
}

} // namespace

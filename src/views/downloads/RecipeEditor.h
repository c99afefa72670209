#pragma once

#include "views/downloads/RecipeDraft.h"

#include <QDialog>

#include <functional>

class PrimaryButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SecondaryButton;
class QVBoxLayout;
class QWidget;

// The sheet in which the user edits one recipe: name and icon (saved mode only), save folder, file type,
// maximum quality, size limit, subtitle language and file naming. It edits a private copy, checks it as
// the user types and, on "Save recipe" (saved mode) or "Apply once" (one-off mode), hands the finished
// copy to `save` and closes. It never writes the model or the settings itself; "Cancel" and Escape close
// it without calling `save`.
class RecipeEditor : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const DownloadRecipe&)>;

    RecipeEditor(const DownloadRecipe& recipe, bool temporary, Save save, QWidget* parent = nullptr);

    const RecipeDraft& state() const { return m_state; }
    bool isTemporary() const { return m_temporary; }

    QLineEdit* nameField() const { return m_name; }
    QComboBox* iconPicker() const { return m_icon; }
    SecondaryButton* chooseFolderButton() const { return m_choose; }
    QComboBox* fileTypePicker() const { return m_fileType; }
    QLabel* fileTypeNote() const { return m_fileTypeNote; }
    QComboBox* qualityPicker() const { return m_quality; }
    QCheckBox* sizeSwitch() const { return m_sizeSwitch; }
    QLineEdit* sizeField() const { return m_sizeField; }
    QLabel* sizeMessage() const { return m_sizeMessage; }
    QLineEdit* languageField() const { return m_language; }
    PrimaryButton* confirmButton() const { return m_confirm; }
    SecondaryButton* cancelButton() const { return m_cancel; }

    // The note under the file type picker.
    static QString fileTypeNote(RecipeFileType type);
    // The icon choices: label and symbol name.
    static QList<std::pair<QString, QString>> iconChoices();
    // The maximum-quality choices in order (0: "Best available").
    static QList<qint64> qualityChoices();

    // Runs the folder panel (platform::DesktopServices) and takes the chosen folder; a cancelled panel changes
    // nothing.
    void chooseFolder();
    // The primary button's action (nothing while the draft is not valid).
    void confirm();

private:
    QWidget* buildHeader();
    QWidget* buildForm();
    void buildNameAndIcon(QWidget* form, QVBoxLayout* layout);
    void buildFolderField(QWidget* form, QVBoxLayout* layout);
    void buildFileType(QWidget* form, QVBoxLayout* layout);
    void buildVideoOptions(QWidget* form, QVBoxLayout* layout);
    void buildLanguageField(QWidget* form, QVBoxLayout* layout);
    void buildNaming(QWidget* form, QVBoxLayout* layout);
    QWidget* buildSizeBlock(QWidget* parent);
    QWidget* buildFooter();
    QWidget* field(const QString& title, QWidget* content, QWidget* parent);
    void refresh();

    RecipeDraft m_state;
    bool m_temporary;
    Save m_save;

    QLineEdit* m_name = nullptr;
    QComboBox* m_icon = nullptr;
    QLabel* m_folder = nullptr;
    SecondaryButton* m_choose = nullptr;
    QComboBox* m_fileType = nullptr;
    QLabel* m_fileTypeNote = nullptr;
    QWidget* m_videoOnly = nullptr;
    QComboBox* m_quality = nullptr;
    QCheckBox* m_sizeSwitch = nullptr;
    QWidget* m_sizeRow = nullptr;
    QLineEdit* m_sizeField = nullptr;
    QLabel* m_sizeMessage = nullptr;
    QLineEdit* m_language = nullptr;
    QComboBox* m_naming = nullptr;
    PrimaryButton* m_confirm = nullptr;
    SecondaryButton* m_cancel = nullptr;
};

#pragma once

#include "model/Recipes.h"

#include <QString>

#include <optional>

// The state of the recipe editor, apart from its widgets: the recipe being edited, the "Limit download
// size" switch and the text of the size field. A plain value, so the rules of the sheet (what is valid,
// what the size message says, what confirming hands back) can be checked without a window.
struct RecipeDraft {
    DownloadRecipe draft;
    bool sizeEnabled = false;
    QString sizeText;

    // The editor's starting state: the switch is on for a stored cap within 1…1,000,000 (a cap out of that
    // range would otherwise turn on a switch the user may not see, with nothing telling why the recipe
    // cannot be saved), and the size text is the stored number, or "100" without one.
    static RecipeDraft from(const DownloadRecipe& recipe);

    // An optional "+" or "-" and one or more ASCII digits, nothing else (no spaces, separators or
    // fraction), within the signed 64-bit range; leading zeros are fine.
    static std::optional<qint64> wholeNumber(const QString& text);
    // A whole number from 1 to 1,000,000.
    static bool isAcceptedSize(const QString& text);
    // Empty, or two or three letters followed by any number of "-" and two to eight letters or digits.
    // Letter case does not matter; the text is not trimmed.
    static bool isValidLanguage(const QString& text);

    // Name not blank, folder absolute, size accepted (only while the switch is on), language valid.
    bool isValid() const;
    // "Enter a whole number from 1 to 1,000,000." is shown.
    bool showsSizeMessage() const;
    // The file type picker: choosing MP3 turns the size switch off and keeps the size text.
    void setFileType(RecipeFileType type);
    // What confirming hands back: the name trimmed, the language in lower case, the size cap from the
    // switch and the size text.
    DownloadRecipe finished() const;

    static QString sizeMessage() { return QStringLiteral("Enter a whole number from 1 to 1,000,000."); }
};

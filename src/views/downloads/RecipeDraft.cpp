/*
 * Holds a recipe while it is edited, with the size limit kept apart as a switch and raw text so
 * that unfinished input can exist. It is filled from a recipe, checked while it changes, and
 * turned back into a recipe at the end; that last step does not check again, so validity has to be
 * asked first.
 */
#include "views/downloads/RecipeDraft.h"

#include <QRegularExpression>

namespace {

constexpr qint64 kLargestSize = 1'000'000;

} // namespace

RecipeDraft RecipeDraft::from(const DownloadRecipe& recipe)
{
    RecipeDraft state;
    state.draft = recipe;
    const std::optional<qint64>& cap = recipe.options.maximumMB;
    // A stored limit outside 1 to 1,000,000 starts switched off, though its number stays in the
    // text.
    state.sizeEnabled = cap && *cap >= 1 && *cap <= kLargestSize;
    state.sizeText = cap ? QString::number(*cap) : QStringLiteral("100");
    return state;
}

std::optional<qint64> RecipeDraft::wholeNumber(const QString& text)
{
    qsizetype index = 0;
    bool negative = false;
    if (index < text.size() && (text[index] == QLatin1Char('+') || text[index] == QLatin1Char('-'))) {
        negative = text[index] == QLatin1Char('-');
        ++index;
    }
    // Empty text or a lone sign is no number.
    if (index == text.size())
        return std::nullopt;
    // Accumulate as a negative number, which reaches one further than the positive range.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tested before multiplying, so nothing overflows. At -922337203685477580 a further 8 just
        // reaches the minimum, while a 9 is refused.
        if (value < (kMin + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so it is accepted only with a minus sign.
    if (value == kMin)
        return std::nullopt;
    return -value;
}

bool RecipeDraft::isAcceptedSize(const QString& text)
{
    const std::optional<qint64> value = wholeNumber(text);
    return value && *value >= 1 && *value <= kLargestSize;
}

bool RecipeDraft::isValidLanguage(const QString& text)
{
    // Accepts "en" or "pt-BR", but not "e" or "en-".
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    // "$" would also match before a final line break; the whole text has to match.
    return text.isEmpty() || pattern.match(text, 0, QRegularExpression::NormalMatch).capturedLength() == text.size();
}

bool RecipeDraft::isValid() const
{
    if (draft.name.trimmed().isEmpty())
        return false;
    if (!draft.folderPath.startsWith(QLatin1Char('/')))
        return false;
    // The size text counts only while the limit is on.
    if (sizeEnabled && !isAcceptedSize(sizeText))
        return false;
    return isValidLanguage(draft.options.subtitleLanguage);
}

bool RecipeDraft::showsSizeMessage() const
{
    return sizeEnabled && !isAcceptedSize(sizeText);
}

void RecipeDraft::setFileType(RecipeFileType type)
{
    if (draft.options.fileType == type)
        return;
    draft.options.fileType = type;
    // Choosing another type later does not switch the limit back on.
    if (type == RecipeFileType::mp3)
        sizeEnabled = false;
}

DownloadRecipe RecipeDraft::finished() const
{
    DownloadRecipe result = draft;
    result.name = result.name.trimmed();
    result.options.subtitleLanguage = result.options.subtitleLanguage.toLower();
    // The limit is rebuilt from the switch and text, so the draft's old value cannot slip through.
    result.options.maximumMB.reset();
    if (sizeEnabled)
        result.options.maximumMB = wholeNumber(sizeText);
    return result;
}

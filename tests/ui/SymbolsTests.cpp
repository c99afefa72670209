/*
 * Guards the table of icon symbols from both sides: names used in the program's sources must have
 * an entry, and entries must be drawable with the icon font. The first check reads the source tree
 * as text at run time and collects names with two regular expressions, so it needs the sources on
 * disk, and a name put together at run time escapes it. The second walks the table itself and
 * needs the font installed.
 */
#include "ui/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every symbol name written in the sources: dotted names in string literals ("arrow.down.to.line"),
// and single-word names handed to the symbol functions and views.
QSet<QString> symbolNamesInSources()
{
    // The quotes belong to the match, so the whole literal must be lower-case parts joined by
    // dots: "arrow.down.to.line" counts, "sparkles" does not.
    const QRegularExpression dotted(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)+)")re"));
    // Takes the literal right after such a word, with or without a parenthesis and QStringLiteral,
    // so glyph("sparkles") gives sparkles. For PlaceholderPage it is a literal that follows a
    // comma.
    const QRegularExpression called(QStringLiteral(
        R"re((?:[Ss]ymbol\w*|glyph|icon|PlaceholderPage\([^;]*?,)\s*\(?\s*(?:QStringLiteral\()?"([a-z][a-z0-9.]*)")re"));
    QSet<QString> names;
    QDirIterator it(QStringLiteral(VANTLE_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // Dotted literals count only in the folders that draw; elsewhere they are hosts and file names.
        const QString path = file.fileName();
        // QFile::fileName returns the path the file was opened with, folders included, so these
        // tests can work.
        const bool drawing = path.contains(QLatin1String("/src/app/")) || path.contains(QLatin1String("/src/ui/")) ||
                             path.contains(QLatin1String("/src/tools/")) || path.contains(QLatin1String("/src/views/"));
        for (const QRegularExpression* re : {&dotted, &called}) {
            // Comparing addresses tells which expression is running; the one for calls runs on
            // files from any folder.
            if (re == &dotted && !drawing)
                continue;
            auto matches = re->globalMatch(text);
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                // Reverse-domain names (settings portal groups, bundle ids) and file names are not symbols.
                if (name.startsWith(QLatin1String("org.")) || name.startsWith(QLatin1String("com.")) ||
                    name.endsWith(QLatin1String(".txt")) || name.endsWith(QLatin1String(".sqlite")) ||
                    name.endsWith(QLatin1String(".png")) || name.endsWith(QLatin1String(".json")) ||
                    name.endsWith(QLatin1String(".com")) || name.endsWith(QLatin1String(".be")) ||
                    name.endsWith(QLatin1String(".org")) || name.endsWith(QLatin1String(".net")))
                    continue;
                names.insert(name);
            }
        }
    }
    return names;
}

} // namespace

TEST(SymbolsTest, EveryNameUsedInTheCodeHasAGlyph)
{
    const QSet<QString> used = symbolNamesInSources();
    ASSERT_GT(used.size(), 10); // the scan found the sources
    // A name without a dot, such as sparkles, can only come from the second expression, so the
    // samples cover both.
    for (const char* sample : {"arrow.down.to.line", "sparkles", "arrow.down.circle.fill", "sparkles.tv"})
        EXPECT_TRUE(used.contains(QString::fromLatin1(sample))) << sample;
    for (const QString& name : used)
        EXPECT_TRUE(symbols::codepoint(name).has_value()) << qPrintable(name) << " has no entry in the symbol table";
}

TEST(SymbolsTest, TheIconFontDrawsEveryEntry)
{
    ASSERT_TRUE(symbols::fontAvailable())
        << "the Material Icons font (fonts-material-design-icons-iconfont) is missing";
    const QFontMetrics metrics(symbols::font(16));
    // Each codepoint is checked as a single QChar, so an entry has to fit in one UTF-16 unit.
    for (const QString& name : symbols::knownNames())
        EXPECT_TRUE(metrics.inFont(QChar(*symbols::codepoint(name)))) << qPrintable(name);
    EXPECT_FALSE(symbols::codepoint(QStringLiteral("no.such.symbol")).has_value());
    EXPECT_TRUE(symbols::glyph(QStringLiteral("no.such.symbol")).isEmpty());
}

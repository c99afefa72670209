/*
 * Maps the design's symbol names to glyphs of the Material Icons font and supplies that font and
 * ready-made icons. Names are looked up in a hash built once from kTable, and the font is located
 * once by loadedFamily(); both results are kept for the life of the process. A caller that draws
 * text itself pairs glyph() with font(), since the code points lie in the private use area and
 * mean nothing in an ordinary font. icon() combines the two into pixmaps.
 */
#include "ui/Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// One char16_t is enough because the code points in the table all lie below 0x10000; a higher one
// would need a surrogate pair, which glyph() does not build.
struct Entry {
    const char* name;
    char16_t codepoint;
};

// Design symbol name -> Material Icons code point (the Material name follows each entry).
constexpr Entry kTable[] = {
    {"archivebox", 0xe1a1},                         // inventory_2
    {"arrow.clockwise", 0xe5d5},                    // refresh
    {"arrow.down", 0xe5db},                         // arrow_downward
    {"arrow.down.circle.fill", 0xf181},             // arrow_circle_down
    {"arrow.down.right.and.arrow.up.left", 0xf1cf}, // close_fullscreen
    {"arrow.down.to.line", 0xf090},                 // download
    {"arrow.right", 0xe5c8},                        // arrow_forward
    {"arrow.triangle.2.circlepath", 0xe627},        // sync
    {"arrow.up.forward.app", 0xe89e},               // open_in_new
    {"arrow.up.left.and.arrow.down.right", 0xf1ce}, // open_in_full
    {"arrow.up.right", 0xf1e1},                     // north_east
    {"arrow.up.right.square", 0xe89e},              // open_in_new
    {"arrowtriangle.down.fill", 0xe5c5},            // arrow_drop_down
    {"backward.frame", 0xe045},                     // skip_previous
    {"captions.bubble", 0xe01c},                    // closed_caption
    {"checkmark", 0xe5ca},                          // check
    {"checkmark.circle", 0xe92d},                   // check_circle_outline
    {"checkmark.circle.fill", 0xe86c},              // check_circle
    {"chevron.down", 0xe5cf},                       // expand_more
    {"chevron.left", 0xe5cb},                       // chevron_left
    {"chevron.right", 0xe5cc},                      // chevron_right
    {"chevron.up", 0xe5ce},                         // expand_less
    {"chevron.up.chevron.down", 0xe5d7},            // unfold_more
    {"circle.dotted", 0xe836},                      // radio_button_unchecked
    {"circle.lefthalf.filled", 0xeb37},             // contrast
    {"crop.rotate", 0xe437},                        // crop_rotate
    {"diamond.fill", 0xead5},                       // diamond
    {"doc.on.clipboard", 0xe14f},                   // content_paste
    {"doc.on.doc", 0xe14d},                         // content_copy
    {"ellipsis", 0xe5d3},                           // more_horiz
    {"exclamationmark.circle", 0xe001},             // error_outline
    {"exclamationmark.circle.fill", 0xe000},        // error
    {"film", 0xe02c},                               // movie
    {"film.stack", 0xe04a},                         // video_library
    {"folder", 0xe2c8},                             // folder_open
    {"folder.fill", 0xe2c7},                        // folder
    {"forward.frame", 0xe044},                      // skip_next
    {"gearshape", 0xe8b8},                          // settings
    {"globe", 0xe80b},                              // public
    {"hand.wave", 0xe766},                          // waving_hand
    {"info.circle", 0xe88f},                        // info_outline
    {"internaldrive", 0xe1db},                      // storage
    {"key", 0xe0da},                                // vpn_key
    {"keychain", 0xe0da},                           // vpn_key
    {"leaf", 0xea35},                               // eco
    {"link", 0xe157},                               // link
    {"magnifyingglass", 0xe8b6},                    // search
    {"minus.circle", 0xe15d},                       // remove_circle_outline
    {"music.note", 0xe405},                         // music_note
    {"pause.fill", 0xe034},                         // pause
    {"person.crop.circle", 0xe853},                 // account_circle
    {"play.fill", 0xe037},                          // play_arrow
    {"play.rectangle", 0xf06a},                     // smart_display
    {"play.rectangle.fill", 0xf06a},                // smart_display
    {"play.slash", 0xef6a},                         // play_disabled
    {"plus", 0xe145},                               // add
    {"scissors", 0xe14e},                           // content_cut
    {"slider.horizontal.3", 0xe429},                // tune
    {"sparkles", 0xe65f},                           // auto_awesome
    {"sparkles.tv", 0xe639},                        // live_tv
    {"speaker.slash", 0xe04f},                      // volume_off
    {"speedometer", 0xe9e4},                        // speed
    {"square.and.arrow.down", 0xe171},              // save_alt
    {"square.on.square", 0xe3e0},                   // filter_none
    {"square.stack", 0xe53b},                       // layers
    {"square.stack.3d.up", 0xe53b},                 // layers
    {"star.fill", 0xe838},                          // star
    {"text.alignleft", 0xe236},                     // format_align_left
    {"text.bubble", 0xe0cb},                        // chat_bubble_outline
    {"text.bubble.fill", 0xe0ca},                   // chat_bubble
    {"trash", 0xe92e},                              // delete_outline
    {"waveform", 0xe1b8},                           // graphic_eq
    {"xmark", 0xe5cd},                              // close
    {"xmark.circle.fill", 0xe5c9},                  // cancel
};

// Built on first use. Names must be unique in kTable, as a later entry would replace an earlier
// one in the hash, but several names may share a code point, as "key" and "keychain" do.
const QHash<QString, char16_t>& table()
{
    static const QHash<QString, char16_t> map = [] {
        QHash<QString, char16_t> m;
        for (const Entry& e : kTable)
            m.insert(QString::fromLatin1(e.name), e.codepoint);
        return m;
    }();
    return map;
}

// Finds the family name to ask for, or an empty string when the font is nowhere to be found. The
// font files are tried in order before the fonts already known to the system. The outcome is kept
// even when it is empty, so a font installed while the program runs is not noticed. Qt's font
// database needs the QGuiApplication to exist, so nothing may call this earlier.
QString loadedFamily()
{
    static const QString family = [] {
        const char* candidates[] = {
            "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf",
            "/usr/share/fonts/opentype/material-design-icons-iconfont/MaterialIcons-Regular.otf",
        };
        for (const char* path : candidates) {
            if (!QFile::exists(QString::fromLatin1(path)))
                continue;
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            // addApplicationFont() returns -1 for a file it cannot load; the loop then tries the
            // next candidate.
            if (id >= 0) {
                // The family name is read from the loaded file, as it need not match the file's
                // name.
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                if (!families.isEmpty())
                    return families.first();
            }
        }
        if (QFontDatabase::families().contains(QStringLiteral("Material Icons")))
            return QStringLiteral("Material Icons");
        return QString();
    }();
    return family;
}

} // namespace

namespace symbols {

// Gives no value for an unknown name, which glyph() turns into an empty string, so drawing it
// leaves a blank space and not an error.
std::optional<char16_t> codepoint(const QString& name)
{
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return std::nullopt;
    return *it;
}

QStringList knownNames()
{
    QStringList names = table().keys();
    // QHash returns its keys in no particular order, so sorting is what makes the list stable
    // between runs.
    names.sort();
    return names;
}

QString glyph(const QString& name)
{
    const auto cp = codepoint(name);
    return cp ? QString(QChar(*cp)) : QString();
}

// Tells whether glyphs can be expected to appear. The other functions work without the font too,
// but what they draw then depends on the font Qt substitutes.
bool fontAvailable()
{
    return !loadedFamily().isEmpty();
}

QFont font(qreal pointSize, QFont::Weight weight)
{
    // Without a loaded family the usual name is still requested, and Qt's font matching picks a
    // substitute.
    QFont f(loadedFamily().isEmpty() ? QStringLiteral("Material Icons") : loadedFamily());
    // A size in pixels does not vary with the screen's logical DPI as one in points would: 13
    // gives 16 pixels. The lower limit of 1 is there because Qt rejects a pixel size of 0 or less.
    f.setPixelSize(qMax(1, qRound(pointSize * 1.2)));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The colour is painted into the pixmaps, so an icon has to be made again when the theme changes.
// An unknown name gives an icon of fully transparent pixmaps, not a null icon.
QIcon icon(const QString& name, int pixelSize, const QColor& color)
{
    QIcon result;
    // Two versions let QIcon choose a sharp one for normal and for high-density screens: a 16
    // pixel icon holds pixmaps of 16 and 32 pixels.
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pm(QSize(pixelSize, pixelSize) * dpr);
        // Set before the painter opens, so the drawing below uses the same 16 x 16 coordinates for
        // both versions.
        pm.setDevicePixelRatio(dpr);
        // A new QPixmap has undefined contents, which would show around the glyph.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        // The division cancels the factor of 1.2 in font(), so the glyph's pixel size equals
        // pixelSize.
        QFont f = font(pixelSize / 1.2);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
        // The painter must let go of the pixmap before the icon takes its copy.
        p.end();
        result.addPixmap(pm);
    }
    return result;
}

} // namespace symbols

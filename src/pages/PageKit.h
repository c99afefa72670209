#pragma once

#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QButtonGroup;
class QHBoxLayout;
class QuietSurface;
class QVBoxLayout;
class SymbolView;

// Small building blocks shared by the main window's pages.
namespace pagekit {

using viewkit::column;
using viewkit::divider;
using viewkit::row;
using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

// A one-line label that elides the middle of its text to the width it is given (paths).
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString m_full;
};
// A label of at most `lines` lines; text beyond them is cut with an ellipsis.
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    explicit LineLimitedLabel(int lines, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString limited(int width) const;
    int m_lines;
    QString m_full;
};

// A row of a symbol and a text ("label with symbol"); the text is plain and wraps.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QString& text, const QFont& font, Tone tone, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSymbol();

    SymbolView* m_symbol;
    QLabel* m_label;
};

// A two-segment (or more) switch; switching to another segment by any input (pointer, keyboard,
// accessibility action) calls `picked` once with its index. setCurrent() moves the marked segment
// without calling back.
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    SegmentedSwitch(const QStringList& segments, const QString& accessibleName, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const;
    QPushButton* segment(int index) const;
    std::function<void(int)> picked;

private:
    QButtonGroup* m_group;
};

// A quiet surface with a layout of the given kind, spacing and padding.
QuietSurface* card(qreal radius, QBoxLayout*& layout, bool vertical, int spacing, const QMargins& padding,
                   QWidget* parent = nullptr);
// A symbol framed in a square tile on a quiet surface.
QuietSurface* symbolTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius,
                         QWidget* parent = nullptr);
// A font with letter tracking in pixels.
QFont tracked(QFont font, qreal tracking);
// Removes and deletes (later) every item of a layout.
void clear(QBoxLayout* layout);

} // namespace pagekit

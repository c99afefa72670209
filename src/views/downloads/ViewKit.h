#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;

// The few building blocks the download views share: plain-text labels in the look's tones and
// margin-free layouts.
namespace downloadviews {

enum class Tone { primary, secondary, tertiary };

// A plain-text label (outside text is never read as markup) in the given font and tone.
QLabel* label(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs.
QLabel* wrappingLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
void setTone(QWidget* widget, Tone tone);

// A one-line plain-text label that cuts its text with "…" (at the end or in the middle) to the width it
// is given; text() is the shown text, fullText() the whole one.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    Qt::TextElideMode m_mode;
    QString m_full;
};

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {});
QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins = {});

// The last component of a folder path ("/Users/a/Music/" → "Music").
QString lastPathComponent(const QString& path);

} // namespace downloadviews

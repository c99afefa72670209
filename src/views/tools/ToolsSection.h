#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// A place in a tool page's column that holds one section (the editor panel, the activity card, a recent
// output) and lets it come and go: the place grows or shrinks over 0.22 s (ease in and out), so what
// follows moves along, while the section fades in or out, the activity card also rising from or sinking
// to the bottom edge of its place. Under Reduce Motion, or while the page is not on screen, every
// change is at once. The section's own visibility changes at once either way: a leaving section is hidden
// (or deleted) straight away and a picture of it is what fades out.
class ToolsSection : public QWidget {
    Q_OBJECT
public:
    enum class Entrance { fade, fromBottom };

    explicit ToolsSection(Entrance entrance, QWidget* parent = nullptr);

    // Takes `content` as the one child of the place, shown or not as the place is.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Brings the section in or takes it away, animated when motion is allowed and `animated` is true.
    void setShown(bool shown, bool animated = true);
    // Takes the section away and deletes the content; the place forgets it.
    void dismissContent(bool animated = true);
    // For a place without content of its own: shows a picture of `leaving` (a widget that is going away
    // and may be deleted right after) and closes over it.
    void showLeaving(QWidget* leaving);
    bool isAnimating() const;
    // How far the section is in: 0 gone, 1 in place.
    qreal progress() const { return m_progress; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The section has finished leaving (at once or at the end of its animation).
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool motionAllowed() const;
    int contentHeight(int width) const;
    qreal slideOffset() const;
    void animateTo(qreal target, bool animated);
    void apply();
    void finished();

    Entrance m_entrance;
    QPointer<QWidget> m_content;
    QVariantAnimation* m_animation;
    bool m_shown = false;
    qreal m_progress = 0.0;
    QPixmap m_picture;
    int m_pictureHeight = 0;
};

#pragma once

#include <QLabel>
#include <QString>

namespace pagekit {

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

} // namespace pagekit

#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;

// The link field: plain text that grows from one to three lines as it wraps; Return submits instead of
// starting a new line.
class LinkField : public QWidget {
    Q_OBJECT
public:
    explicit LinkField(QWidget* parent = nullptr);
    QString text() const;
    // Shows a text without reporting it as an edit.
    void showText(const QString& text);
    int visibleLines() const { return m_lines; }
    QPlainTextEdit* editor() const { return m_editor; }

Q_SIGNALS:
    void edited(const QString& text);
    void submitted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    QPlainTextEdit* m_editor;
    int m_lines = 1;
};

#pragma once

#include "app/WorkspacePage.h"

#include <QWidget>

#include <optional>

class QListView;
class QStandardItem;
class QStandardItemModel;
class QLabel;
class VideoToolsWorkspace;

// The main window's sidebar: the four pages, "VIDEO TOOLS" with the ten tools (a dot while a tool
// runs), the settings page, and the footer with the logo and "Vantle". Its selection may be empty.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    enum Role {
        PageRole = Qt::UserRole + 1,
        KindRole,
        RunningRole,
        SymbolRole,
        GapAboveRole, // empty room (px) drawn above the row's content, inside the row
    };
    enum RowKind { pageRow, headerRow };

    Sidebar(VideoToolsWorkspace* tools, QWidget* parent = nullptr);

    std::optional<WorkspacePage> selection() const;
    void setSelection(const std::optional<WorkspacePage>& page);
    // The row of a page (for tests and for scrolling).
    int rowOf(const WorkspacePage& page) const;
    QListView* list() const { return m_list; }
    QStandardItemModel* model() const { return m_model; }
    QLabel* footerName() const { return m_footerName; }
    QWidget* footerLogo() const { return m_footerLogo; }
    bool showsRunningDot(VideoTool tool) const;
    // Where a tool row's dot is drawn, in the list's viewport (its help text is "Processing").
    QRect runningDotRect(VideoTool tool) const;

Q_SIGNALS:
    void selectionChanged(const std::optional<WorkspacePage>& page);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addPage(const WorkspacePage& page);
    void addHeader(const QString& text);
    void addGap();
    void appendRow(QStandardItem* item);

    QListView* m_list;
    QStandardItemModel* m_model;
    QList<WorkspacePage> m_pages; // index stored in PageRole
    QLabel* m_footerName;
    QWidget* m_footerLogo = nullptr;
    bool m_settingSelection = false;
    int m_pendingGap = 0;
};

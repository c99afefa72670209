#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QPushButton;

namespace pagekit {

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

} // namespace pagekit

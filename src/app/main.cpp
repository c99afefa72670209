#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationDomain(QStringLiteral("com.local.Vantle"));

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("Vantle"));
    window.setMinimumSize(940, 610);
    auto* label = new QLabel(QStringLiteral("Vantle"), &window);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.show();
    return app.exec();
}

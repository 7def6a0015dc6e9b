// LumenCrafter 2: program entry.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumenCrafter 2"));
    QWidget window;
    window.resize(500, 540);
    window.show();
    return QApplication::exec();
}

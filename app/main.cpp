// LumenCrafter 2: program entry. The files and folders named on the command line are the
// documents the desktop asks the program to open.
#include "app/App.h"
#include "app/Application.h"

#include <QIcon>
#include <QStringList>

int main(int argc, char **argv)
{
    Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LumenCrafter 2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumencrafter2.png")));
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window quits, by itself

    App app;
    app.start(QApplication::arguments().mid(1));
    return QApplication::exec();
}

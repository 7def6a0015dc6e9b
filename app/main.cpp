// LumenCrafter 2: program entry. The files and folders named on the command line are the
// documents the desktop asks the program to open; when the program already runs for this user
// and preferences folder, they go to it and this start ends at once.
#include "app/App.h"
#include "app/Application.h"
#include "app/SessionEnd.h"
#include "app/SingleProgram.h"
#include "platform/SpecialFolders.h"

#include <QIcon>
#include <QStringList>

int main(int argc, char **argv)
{
    Application application(argc, argv);
    const QStringList documents = QApplication::arguments().mid(1);
    SessionEnd sessionEnd; // from here on a signal waits for the event loop instead of killing
    SingleProgram single(SpecialFolders::Preferences());
    if (single.handOver(documents))
        return 0;

    QApplication::setApplicationName(QStringLiteral("LumenCrafter 2"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lumencrafter2.png")));
    QApplication::setQuitOnLastWindowClosed(false); // closing the main window quits, by itself

    App app;
    QObject::connect(&single, &SingleProgram::documentsReceived, &app, &App::openDocuments);
    QObject::connect(&sessionEnd, &SessionEnd::requested, &app, &App::EndSession);
    app.start(documents);
    return QApplication::exec();
}

#include "app/Application.h"

#include "engine/PictureLoader.h"
#include "jobs/Jobs.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
#ifdef __GLIBC__
    // A fixed threshold: glibc otherwise raises it after the first large free, and later
    // pictures then stay in the heap after they are gone.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    Engine::allowLargePictures();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return keys_.deliver(receiver, event, [this](QObject *to, QEvent *e) { return QApplication::notify(to, e); });
    } catch (...) {
        Jobs::unhandled(std::current_exception());
        return false;
    }
}

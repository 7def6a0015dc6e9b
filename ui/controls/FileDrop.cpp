/*
 * Makes a widget a drop target for local files. An event filter owned by the widget accepts only
 * drags that carry at least one local file URL, and on a drop reports those paths through
 * DropObject. Non-local URLs are left out of the list.
 */
#include "ui/controls/FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

QStringList FileDrop::localPaths(const QMimeData *data)
{
    QStringList paths;
    // Null mime data gives an empty list.
    if (!data)
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

FileDrop::FileDrop(QWidget *target)
    : QObject(target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

FileDrop *FileDrop::accept(QWidget *target)
{
    return new FileDrop(target); // owned by target
}

bool FileDrop::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Returning false lets the widget treat drags without local files as it would on its own.
        if (localPaths(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = localPaths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        emit DropObject(paths);
        return true;
    }
    default:
        return false;
    }
}

#pragma once
// Accepts drops of local files and folders on a widget and reports them as DropObject with the
// dropped paths in the drag's order. For a scroll area, install it on the viewport.
#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

class FileDrop : public QObject {
    Q_OBJECT
public:
    // Makes `target` accept file drops; the filter is a child of `target`.
    static FileDrop *accept(QWidget *target);
    // The local files and folders a drag carries, in its order; empty for anything else.
    static QStringList localPaths(const QMimeData *data);

signals:
    void DropObject(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FileDrop(QWidget *target);
};

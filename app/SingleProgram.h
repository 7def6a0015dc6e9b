#pragma once
// One program per user and preferences folder. The first start listens on a local socket named
// after the preferences folder, in the user's runtime folder; a later start hands its documents
// to it and ends before it reads the store or touches any folder.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class SingleProgram : public QObject {
    Q_OBJECT
public:
    explicit SingleProgram(const QString &preferencesFolder, QObject *parent = nullptr);

    // The socket path for a preferences folder: the same for every start that shares the folder.
    static QString endpoint(const QString &preferencesFolder);

    // Hands `documents` (made absolute) to a running program and returns true once it has taken
    // them. Otherwise this start becomes the running program, listening for later ones, and
    // returns false; an endpoint left behind by a program that ended without removing it is replaced.
    bool handOver(const QStringList &documents);

signals:
    // Files and folders that a later start handed over, in the order given.
    void documentsReceived(const QStringList &documents);

private:
    void accept();

    QString endpoint_;
    QLocalServer server_;
};

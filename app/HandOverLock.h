#pragma once
// The start lock beside the running program's socket. The start that takes it becomes the program
// and holds it until the program ends, quitting included; a start that finds it held meets a
// program that is starting, running or quitting. It is an advisory lock on an open file (flock),
// which the system lets go of however the program ends, so a lock is never left held by a program
// that is gone; the file holds a record of the holder: its process, host and boot. The lock is
// let go of, and its file removed, when the object goes. Its folder must be a private folder of
// this user's (PrivateFolder), through which the file is made and removed.
#include "app/Endpoint.h"
#include "platform/PrivateFolder.h"

#include <QString>

class HandOverLock {
public:
    enum class Attempt {
        Taken,  // this start holds the lock now
        Held,   // another process holds it
        Failed, // the lock file could not be made or locked (see error())
    };

    explicit HandOverLock(QString path) : path_(std::move(path)) {}
    HandOverLock(HandOverLock &&other) noexcept;
    HandOverLock &operator=(HandOverLock &&other) noexcept;
    ~HandOverLock();

    // Takes the lock without waiting, and writes the record of `machine` into its file.
    Attempt tryTake(const Endpoint::Machine &machine = Endpoint::Machine::current());
    bool taken() const { return fd_ >= 0; }
    // Removes the file and lets go of the lock.
    void release();

    const QString &path() const { return path_; }
    // The lock file's name in its folder, and the folder, held while the lock is (-1 when not).
    QByteArray name() const;
    int folderFd() const { return folder_.fd(); }
    QString error() const { return error_; }

private:
    QString path_;
    PrivateFolder folder_; // the lock's folder, held while the lock is
    int fd_ = -1;
    QString error_;
};

#pragma once
// What the test's own process writes to standard error while it lives (a temporary file in its
// place), read back as the lines that name a file.
#include <QFile>
#include <QList>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

class CapturedErrors {
public:
    CapturedErrors()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(file_.handle(), STDERR_FILENO);
    }
    ~CapturedErrors() { restore(); }
    CapturedErrors(const CapturedErrors &) = delete;
    CapturedErrors &operator=(const CapturedErrors &) = delete;

    // Ends the capture: the lines written meanwhile that name `path`.
    QList<QByteArray> linesNaming(const QString &path)
    {
        restore();
        file_.seek(0);
        QList<QByteArray> naming;
        for (const QByteArray &line : file_.readAll().split('\n'))
            if (line.contains(QFile::encodeName(path)))
                naming.append(line);
        return naming;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

#pragma once
// What the test's own process writes to standard error while it lives (a temporary file in its
// place), read back as the lines that name a file or the program's own lines.
#include <QFile>
#include <QList>
#include <QStringList>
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
        QList<QByteArray> naming;
        for (const QByteArray &line : lines())
            if (line.contains(QFile::encodeName(path)))
                naming.append(line);
        return naming;
    }

    // Ends the capture: the program's own lines ("LumenCrafter 2: ...") written meanwhile.
    QStringList programLines()
    {
        QStringList own;
        for (const QByteArray &line : lines())
            if (line.startsWith("LumenCrafter 2:"))
                own.append(QString::fromLocal8Bit(line));
        return own;
    }

private:
    QList<QByteArray> lines()
    {
        restore();
        file_.seek(0);
        return file_.readAll().split('\n');
    }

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

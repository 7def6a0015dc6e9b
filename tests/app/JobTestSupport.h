#pragma once
// Support for the conversion-job tests: a desktop that also records programs started and answers
// the save dialog, a watch on the progress window, and small picture and PDF files.
#include "support/AppFixture.h"

#include "../jobs/TemporaryFiles.h"
#include "jobs/Budget.h"
#include "jobs/ExportFile.h"
#include "ui/windows/WindowProgress.h"
#include "prefs/plist.h"
#include "ui/controls/ListBox.h"
#include "ui/main/WindowMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProgressBar>

#include <ostream>
#include <utility>
#include <vector>

// Readable values in test failures.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &texts, std::ostream *out) { *out << '[' << texts.join("; ").toStdString() << ']'; }
inline void PrintTo(const QUrl &url, std::ostream *out) { *out << url.toString().toStdString(); }

class JobDesktop : public ScriptedDesktop {
public:
    QString saveAnswer;                                  // empty: cancelled
    QStringList saveRequests;                            // "folder|suggested name"
    std::vector<std::pair<QString, QStringList>> started;

    QString chooseSaveFile(QWidget *, const QString &folder, const QString &suggested) override
    {
        saveRequests.append(folder + "|" + suggested);
        return saveAnswer;
    }
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        started.emplace_back(program, arguments);
        return true;
    }
};

// Follows every progress window that is shown: how many, and each value of its bar.
class ProgressWatch : public QObject {
public:
    ProgressWatch() { QCoreApplication::instance()->installEventFilter(this); }

    int windowsShown = 0;
    std::vector<std::pair<int, int>> values;   // value, maximum

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<WindowProgress *>(watched);
        if (window && event->type() == QEvent::Show && !seen_.contains(window)) {
            seen_.append(window);
            ++windowsShown;
            QProgressBar *bar = window->ProgressBarRows;
            connect(bar, &QProgressBar::valueChanged, this, [this, bar](int value) {
                if (value > 0)
                    values.emplace_back(value, bar->maximum());
            });
        }
        return false;
    }

private:
    QList<QPointer<QObject>> seen_;
};

class JobTest : public AppFixture {
protected:
    App &startJobs(const QStringList &documents = {})
    {
        startApp(documents);
        auto fake = std::make_unique<JobDesktop>();
        jobs = fake.get();
        app->setDesktop(std::move(fake));
        return *app;
    }

    plistDict &prefs() { return app->root(); }
    WindowMain &main() { return app->mainWindow(); }
    ListBox &list() { return *app->mainWindow().ListBoxFiles; }
    QString outputFolder() const { return picturesDir() + "/LumenCrafter Pictures"; }
    QString mailFolder() const { return configDir() + "/LumenCrafterMail"; }

    QStringList outputs(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // Starts a batch as the File menu does and returns its job.
    std::shared_ptr<ExportFile> startBatch(const QString &action = "ConvertFiles")
    {
        app->state().setAction(action);
        app->ExportFile();
        return app->state().latestJob();
    }

    bool finish(const std::shared_ptr<ExportFile> &job)
    {
        return runUntil([&] { return job->finished(); });
    }

    // A picture with a gradient, so that scaled and encoded outputs differ between sizes.
    QString writePhoto(const QString &relative, QSize size, const char *format = "JPEG")
    {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        const QString file = path(relative);
        image.save(file, format);
        return file;
    }

    // Photos p00.jpg, p01.jpg, ... in a folder of the home.
    QStringList writePhotos(const QString &folder, int count, QSize size = {1200, 900})
    {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files.append(writePhoto(QString("%1/p%2.jpg").arg(folder).arg(i, 2, 10, QLatin1Char('0')), size));
        return files;
    }

    // Every picture and page kept at its size, as a PNG: a batch of photos then makes pictures
    // ahead for a while.
    void convertToFullSizePng()
    {
        prefs().SetString("SFormat", "PNG");
        prefs().SetString("SSize", "Same as Original");
        prefs().SetString("SSizeMode", "Max. Width");
    }

    QString writePdf(const QString &relative, int pages)
    {
        const QString file = path(relative);
        QPdfWriter writer(file);
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.drawText(100, 100, QString::number(page));
        }
        return file;
    }

    // Rows as adding gives them, also for files that are no pictures (a row left from before
    // its file changed).
    void addRows(const QStringList &files)
    {
        for (const QString &file : files)
            addRow(file);
    }

    // Rows, then the interface state that every way of adding brings up to date.
    void addAndCheck(const QStringList &files)
    {
        addRows(files);
        app->CheckItems();
    }

    void addRow(const QString &file)
    {
        list().AddRow(QFileInfo(file).fileName());
        const int row = list().LastIndex();
        list().setCell(row, 1, file);
        list().setCell(row, 2, "-");
        list().setCell(row, 3, "0");
        list().setCell(row, 4, "0");
    }

    JobDesktop *jobs = nullptr;
};

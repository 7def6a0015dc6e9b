// What the sweep for temporary files a crash left costs each file written into a folder that
// already holds many files. A batch sweeps each folder once and then stages and commits every
// file; a single write sweeps its folder each time. Runs in a temporary folder; no windows.
//
//   bench_sweep [N] [K]   a folder of N files (10000 when no count is given), then K files
//                         written into it each way (200)
//
// Prints one line: the time of one sweep of the folder, and per file written the batch's way
// and as single writes.
#include "platform/ReplaceFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

// Milliseconds per call of `step`, called `count` times after `first` once, which is counted in.
double msEach(int count, const std::function<void()> &first, const std::function<bool(int)> &step, bool &failed)
{
    QElapsedTimer clock;
    clock.start();
    first();
    for (int i = 0; i < count; ++i)
        failed = !step(i) || failed;
    return double(clock.nsecsElapsed()) / 1e6 / count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList words = application.arguments();
    const int files = words.size() > 1 ? words.at(1).toInt() : 10000;
    const int written = words.size() > 2 ? words.at(2).toInt() : 200;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    for (int i = 0; i < files; ++i) {
        QFile file(folder + QStringLiteral("photo-%1.jpg").arg(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    const QByteArray bytes(20000, 'x');
    bool failed = false;

    const auto sweepFolder = [&folder] { ReplaceFile::removeDeadTemporaries(folder); };
    const double sweep = msEach(5, [] {}, [&](int) { sweepFolder(); return true; }, failed);
    const double batch = msEach(written, sweepFolder, [&](int i) {
        ReplaceFile::Staged staged(folder);
        return staged.append(bytes.constData(), bytes.size()) && staged.finish()
            && staged.commit(folder + QStringLiteral("batch-%1.jpg").arg(i)) == ReplaceFile::Result::Written;
    }, failed);
    const double single = msEach(written, [] {}, [&](int i) {
        return ReplaceFile::write(folder + QStringLiteral("single-%1.jpg").arg(i), bytes) == ReplaceFile::Result::Written;
    }, failed);

    QTextStream(stdout) << "sweep of " << files << " files: " << QString::number(sweep, 'f', 3) << " ms; per file of "
                        << written << ": batch " << QString::number(batch, 'f', 3) << " ms, single writes "
                        << QString::number(single, 'f', 3) << " ms" << (failed ? ", failed" : "") << Qt::endl;
    return failed ? 1 : 0;
}

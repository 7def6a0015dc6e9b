// The preferences reader on any file, text or binary: it must not crash, and once a file has
// been read and saved, reading and saving it again changes nothing (values survive the trip).
#include "FuzzSupport.h"
#include "prefs/plist.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput("lumencrafter2.plist", data, size);
    QFile::remove(path + QStringLiteral(".bad"));
    QByteArray firstSave;
    {
        plist first(path);
        first.Save();
        if (first.error())
            return 0;
        firstSave = FuzzSupport::readFile(path);
    }
    plist second(path);
    if (second.error())
        FuzzSupport::fail("a saved store cannot be read again");
    second.Save();
    if (FuzzSupport::readFile(path) != firstSave)
        FuzzSupport::fail("reading and saving a saved store changed it");
    return 0;
}

// The strings the program reads back from its own store and folder: the three preset strings,
// the row settings string, the version file, the option words and the output names built from
// stored prefix, suffix and renaming words. The input is split at newlines into the pieces each
// reader takes.
#include "FuzzSupport.h"
#include "engine/OptionWords.h"
#include "engine/OutputNames.h"
#include "engine/RowCells.h"
#include "platform/Numbers.h"
#include "ui/main/PresetFields.h"
#include "update/VersionFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kPresetFields = 14;   // the longest preset string has 13 fields
constexpr int kRowFields = 12;
constexpr int kStoredCells = 10;    // cells 0 to 9 go into the row settings string

void presetStrings(const QString &text)
{
    for (int n = 0; n <= kPresetFields; ++n) {
        if (const std::optional<QString> value = PresetFields::field(text, n)) {
            Numbers::toInt32(Numbers::Val(*value));
            PresetFields::field(*value, 2, QLatin1Char(','));
        }
    }
}

// Cells without "*" come back from the row settings string as they went in.
void rowSettings(const QStringList &cells)
{
    Engine::RowCells::fromCells(cells);
    const QString row = Engine::rowSettingsString(cells);
    bool starBefore = false;
    for (int n = 1; n <= kRowFields; ++n) {
        const QString value = Engine::nthField(row, n);
        if (n > kStoredCells || n > cells.size())
            continue;
        starBefore = starBefore || cells[n - 1].contains(QLatin1Char('*'));
        if (!starBefore && value != cells[n - 1])
            FuzzSupport::fail("a row cell changed in the row settings string");
    }
}

// Every piece read as each option word, as the options of a picture are read. A numeric size
// row is a number written exactly as the store holds it.
void optionWords(const QStringList &pieces)
{
    const QSize screen(1920, 1080);
    for (const QString &word : pieces) {
        Engine::sizeModeOf(word);
        Engine::cropKindOf(word);
        Engine::watermarkKindOf(word);
        Engine::renameOf(word);
        Engine::pdfPagesOf(word);
        Engine::whereOf(word);
        Engine::rotationOf(word);
        const Engine::SizeRow row = Engine::sizeRowOf(word, screen);
        if (row.choice == Engine::SizeChoice::Pixels && QString::number(row.pixels) != word)
            FuzzSupport::fail("a size row's number differs from its word");
    }
}

// Every name that may be saved is a file directly in the folder.
void outputName(const QStringList &pieces)
{
    Engine::NameOptions naming;
    naming.rename = Engine::renameOf(pieces.value(1));
    naming.prefix = pieces.value(2);
    naming.suffix = pieces.value(3);
    const QString name = Engine::getName(pieces.value(0), naming, pieces.value(4), Engine::PageTag{2, 10});
    if (!Engine::isSafeFileName(name))
        return;
    const QFileInfo file(Engine::fileInFolder(QStringLiteral("/out"), name));
    if (file.absolutePath() != QLatin1String("/out") || file.fileName() != name)
        FuzzSupport::fail("a safe name left the folder");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QFile::remove(VersionFile::path());
    QFile::rename(FuzzSupport::writeInput("version", data, size), VersionFile::path());
    if (!VersionFile::take() || QFile::exists(VersionFile::path()))
        FuzzSupport::fail("the version file was not taken");
    const QString text = QString::fromUtf8(bytes);
    const QStringList pieces = text.split(QLatin1Char('\n'));
    presetStrings(text);
    rowSettings(pieces);
    optionWords(pieces);
    outputName(pieces);
    return 0;
}

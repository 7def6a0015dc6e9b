#pragma once
// The program's one declared file type: "any file", which dialogs filtered by it accept
// whatever the file.
#include <QString>
#include <QStringList>

namespace FileTypes {

struct FileType {
    QString Name;
    QStringList Extensions;   // none: every file
    QString MacType;
    QString MacCreator;

    // The text form that open dialogs take as their filter: "any file (*)".
    QString filter() const;
};

const FileType &AnyFile();

} // namespace FileTypes

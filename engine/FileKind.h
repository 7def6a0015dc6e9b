#pragma once
// The picture-file test and the kind text of a file.
#include <QString>

namespace Engine {

// The kind text that marks a PDF document.
inline const QString kPdfKind = QStringLiteral("Portable Document Format (PDF)");

// True for a regular file that a picture reader can open, or that holds "%PDF-" within its first
// kPdfHeaderReach bytes, as PDF readers accept (some real documents begin with a blank or other
// bytes). A file a picture reader recognises is a picture, whatever follows.
bool isPictureFile(const QString &path);

inline constexpr int kPdfHeaderReach = 1024;

// isPictureFile, telling a PDF document from the other pictures.
enum class PictureFile { None, Picture, Pdf };
PictureFile pictureFileOf(const QString &path);

// The kind text of a file: "Folder" for a folder, kPdfKind for a PDF document (as pictureFileOf
// tells it), otherwise the description of its content type ("JPEG image", ...). Empty for a path
// that names nothing.
QString fileKindText(const QString &path);

// Whether a kind text names a PDF document (letter case ignored).
bool isPdfKind(const QString &kind);

} // namespace Engine

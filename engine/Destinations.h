#pragma once
// Destination folders of the output pictures.
#include "engine/PictureRequest.h"

#include <QString>

namespace Engine {

// Folder names of the output.
inline const QString kOutputFolderName = QStringLiteral("LumenCrafter Pictures");
inline const QString kMailFolderName = QStringLiteral("LumenCrafterMail");

// "LumenCrafter Pictures" in the user's Pictures folder.
QString defaultOutputFolder();

// "LumenCrafterMail" in the Preferences folder (the mail staging folder).
QString mailStagingFolder();

// The folder SWhere names for a source file, created when missing except a custom folder (as root
// with a user's home, the default folder and the Desktop only when they are that user's: empty
// when not, UserSpace):
// "Default" the default folder; "Same as Original" "LumenCrafter Pictures" beside the source;
// "Custom" the folder at `wherePath`, or the default folder when that is no existing folder
// (a path naming a file counts as missing); any other word the Desktop folder.
QString whereFolder(const QString &where, const QString &wherePath, const QString &sourcePath);

// The same for SWhere read once (whereOf, OptionWords.h).
QString whereFolder(Where where, const QString &wherePath, const QString &sourcePath);

// The folder a batch save goes to (SaveFile): the mail staging folder for MailFiles (not
// created; empty where it is not the user's, as above); for ConvertFiles whereFolder. Empty for any other action.
QString destinationFolder(const DestinationOptions &destination, const QString &sourcePath);

} // namespace Engine

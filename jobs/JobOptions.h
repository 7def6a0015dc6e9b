#pragma once
// The options of one picture of a job, read on the GUI thread at the moment that picture's turn
// comes: the preferences keys and, through the host, the options window's crop pop-up, crop
// fields, scale-before-crop check box and prefix and suffix fields. The result is a plain value that
// the pipeline may take to a worker thread.
#include "engine/PictureRequest.h"

#include <QStringList>

class JobHost;

namespace JobOptions {

// What the job itself contributes to a request.
struct JobState {
    QString action;          // the job's own action word
    QString previousFolder;  // the folder of the job's previous save (lastSaveFolder)
    int newSize = 0;         // the job's newSize so far
};

// The format and quality options, and the naming options (SRename with the prefix and suffix
// fields), as a single-picture save reads them.
Engine::ExportOptions readExport(JobHost &host);
Engine::NameOptions readNaming(JobHost &host);

// A request for the row `cells` (its file of kind text `kind`), every option read now.
Engine::PictureRequest read(JobHost &host, const QStringList &cells, const QString &kind, const JobState &job);

} // namespace JobOptions

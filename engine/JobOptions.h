#pragma once
// The options of one picture of a job, read on the GUI thread at the moment that picture's turn
// comes: the preferences keys and, by name, the options window's crop pop-up, crop fields,
// scale-before-crop check box and prefix and suffix fields. The result is a plain value that
// the pipeline may take to a worker thread.
#include "engine/core/PictureRequest.h"

#include <QStringList>

class App;

namespace JobOptions {

// What the job itself contributes to a request.
struct JobState {
    QString action;          // the job's own action word
    QString previousFolder;  // the folder of the job's previous save (sf)
    int newSize = 0;         // the job's newSize so far
};

// Repairs the crop fields the crop step reads (an empty or zero size becomes 400, a ratio term
// 1); each repair stores its key through the field's change handler.
void repairCropFields(App &app);

// The format and quality options, and the naming options (SRename with the prefix and suffix
// fields), as a single-picture save reads them.
Engine::ExportOptions readExport(App &app);
Engine::NameOptions readNaming(App &app);

// A request for the row `cells` (its file of kind text `kind`), every option read now.
Engine::PictureRequest read(App &app, const QStringList &cells, const QString &kind, const JobState &job);

} // namespace JobOptions

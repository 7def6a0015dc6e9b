#pragma once
// What the jobs need of the program around them, and nothing more: the picture list, the info
// line, the canvas, the progress window, the options window's fields a picture reads, and the
// store. App implements it; every call comes on the GUI thread. Workers never see it: they get
// plain values (Engine::PictureRequest).
#include <QString>

#include <functional>

class QImage;
class QObject;
class RunState;
class plistDict;
namespace Jobs {
class Pools;
class Tracker;
}
namespace Lookahead {
class Budget;
}

// The options window's fields that a picture reads beside the store.
struct OptionsFields {
    int cropPopupIndex = 0;       // the crop pop-up's row
    bool cropScaleChecked = false; // the scale-before-crop check box
    QString prefix;
    QString suffix;
};

class JobHost {
public:
    virtual ~JobHost() = default;

    // Lives as long as the host: what a window leaves running watches it to stop when the
    // program ends, and receives its notices in its thread.
    virtual QObject &context() = 0;
    // The program's jobs: each holds a ticket from it while it runs and watches its context,
    // which goes once the host has ended everything else.
    virtual Jobs::Tracker &jobs() = 0;
    virtual plistDict &root() = 0;
    virtual RunState &state() = 0;
    // The one memory budget of every batch's pixel work; lives as long as the host.
    virtual Lookahead::Budget &budget() = 0;
    // The program's own worker threads for everything else (previews, single saves, file writes);
    // never Qt's global pool. Lives as long as the host.
    virtual Jobs::Pools &pools() = 0;

    // ---- The picture list: rows of cells, column 1 the file's path ----------------------------
    virtual int rowCount() const = 0;
    virtual QString cell(int row, int column) const = 0;
    virtual void removeRow(int row) = 0;
    virtual int selectedRow() const = 0;
    virtual void clearSelection() = 0;
    virtual void addFile(const QString &path) = 0;   // a picture's row, or a scan of a folder
    virtual void CheckItems() = 0;                   // controls follow the selection
    virtual void CountItems() = 0;                   // the item counter shows the row count

    // ---- What the main window shows -------------------------------------------------------------
    virtual void showInfo(const QString &info) = 0;  // the info line
    // The canvas; a null picture clears it. `settings`: the row settings string of the row the
    // picture renders.
    virtual void showPicture(const QImage &picture, const QString &settings) = 0;
    virtual void showItemCounter(const QString &text) = 0; // drawn at once (once a frame at most), during a scan

    // ---- The batch's progress window --------------------------------------------------------------
    // Shown, made when none is open; its Cancel clears the run state's batch flag, then calls
    // `cancelled`.
    virtual void openProgress(std::function<void()> cancelled) = 0;
    virtual void showProgressFile(const QString &name) = 0;
    virtual void showProgressRow(int done) = 0;      // the bar grows with rows added meanwhile
    virtual void closeProgress() = 0;

    // The options window's fields, read now.
    virtual OptionsFields readOptionsFields() = 0;
    // Repairs the crop fields a picture reads (an empty or zero size becomes 400, a ratio term
    // 1); each repair stores its key through the field's own change handler.
    virtual void repairCropFields() = 0;

    // ---- The end of a batch -----------------------------------------------------------------------
    virtual void openFolder(const QString &folder) = 0;
    virtual void OpenWithMail() = 0;
    virtual void closeMainWindow() = 0;
};

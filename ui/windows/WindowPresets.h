#pragma once
// The Presets window: the preset table, one row a preset (cell 0 the name, shown and editable
// in place; cells 1 to 3 the settings, custom and watermark strings, never shown), with Delete
// and Close. The table is the only form of the presets in memory: it is loaded from the
// preferences store when the window is made, and Close stores it whole, refills the main
// window's presets pop-up and chooses the selected preset there.
#include <QDialog>

#include "ui/controls/ListBox.h"

class Hub;
class QLineEdit;
class QPushButton;

// The preset table's list: an edit of a name can be committed from code (Close does).
class PresetList : public ListBox {
    Q_OBJECT
public:
    explicit PresetList(QWidget *parent = nullptr);
    void EditCell(int row, int column);  // starts editing in place, whole text selected
    QLineEdit *ActiveCell() const;       // the open editing field, none when not editing
    void commitEdit();                   // an open edit's text goes into its cell
};

class WindowPresets : public QDialog {
    Q_OBJECT
public:
    // Builds the window invisible and runs the controls' Open handlers, which load the table.
    WindowPresets(Hub &hub, QWidget *parent);

    PresetList *ListBoxPresets = nullptr;
    QPushButton *PushButtonDelete = nullptr;
    QPushButton *PushButtonClose = nullptr;

    // Handlers (public so that tests drive them as the events do)
    void ListBoxPresets_Open();
    void ListBoxPresets_Change();
    void PushButtonDelete_Open();
    void PushButtonDelete_Action();
    void PushButtonClose_Action();

    // Stores a row's four cells under PresetName, PresetSettings, PresetCustom and
    // PresetWatermark followed by the row.
    void storeRow(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override; // Escape acts as the close box

private:
    void Layout();
    void CreateControls();

    Hub &hub_;
};

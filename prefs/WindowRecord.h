#pragma once
// The title and bounds of a window as the preferences store keeps them, without the window itself.
// The GUI copies a window's title and geometry into this record and back.
#include <QString>

struct WindowRecord {
    QString title;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRecord &, const WindowRecord &) = default;
};

#pragma once
// What assistive technology is told of the controls and windows that Qt's own interfaces
// describe wrongly. A picture well is a graphic (Qt calls a frame a border), named by its
// caption. The colour swatch is a button and a link label a link, each with a press action
// that runs what a click runs, once the screen reader's request has returned. A window that is a plain widget (Qt reports it as a client area,
// which screen readers do not announce when it opens) reports the role it is given.
#include <QAccessible>

class QWidget;

// Makes these interfaces those of every ImageWell, ColorSwatch and LinkText and of the windows
// given a role; once is enough, more calls do nothing. The controls' constructors call it.
void installControlsAccessible();

// The role assistive technology reads for the window: Window for a document window or a
// palette, Dialog for a sheet. Called in the window's constructor, before anything asks for
// the window's interface.
void setAccessibleWindowRole(QWidget &window, QAccessible::Role role);

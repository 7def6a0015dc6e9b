#include "app/App.h"

#include "ui/controls/Desktop.h"

#if __has_include("prefs/plist.h")
#include "prefs/plist.h"
#else
class plist {};
#endif

namespace {
App *theApp = nullptr;
}

App::App()
    : desktop_(std::make_unique<Desktop>())
{
    theApp = this;
}

App::~App()
{
    if (theApp == this)
        theApp = nullptr;
}

App *App::instance() { return theApp; }

Desktop &App::desktop() { return *desktop_; }
void App::setDesktop(std::unique_ptr<Desktop> desktop) { desktop_ = std::move(desktop); }

// The rest of App is built with the main window.

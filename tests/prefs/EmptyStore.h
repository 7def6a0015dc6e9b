#pragma once
// A fixture with an empty store in the test's own home; its file does not exist yet.
#include "prefs/plist.h"
#include "prefs/plistDict.h"
#include "support/TempHome.h"

#include <memory>

class EmptyStore : public TempHome {
protected:
    void SetUp() override
    {
        TempHome::SetUp();
        doc = std::make_unique<plist>(path("none/lumencrafter2.plist"));
        root = &doc->root();
    }
    std::unique_ptr<plist> doc;
    plistDict *root = nullptr;
};

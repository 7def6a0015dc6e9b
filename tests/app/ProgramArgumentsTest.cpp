// The documents named on the command line, read before the application object exists: Qt's own
// options are left out as QApplication leaves them out.
#include "app/ProgramArguments.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ProgramArgumentsTest, QtsOwnOptionsAreNotDocuments)
{
    const struct {
        std::vector<const char *> arguments; // after the program's name
        QStringList documents;
    } cases[] = {
        {{"a.png", "folder"}, {"a.png", "folder"}},
        {{"-platform", "xcb", "a.png"}, {"a.png"}},
        {{"--platform", "offscreen", "a.png"}, {"a.png"}},
        {{"-style=Fusion", "-style", "Fusion", "a.png"}, {"a.png"}},
        {{"-stylesheet=x.qss", "-qmljsdebugger=port:1", "--reverse", "a.png", "-widgetcount"}, {"a.png"}},
        {{"-display", ":0", "-geometry", "10x10", "-title", "T", "a.png", "-nograb"}, {"a.png"}},
        {{"-session", "id", "-platformtheme", "gtk3", "-qwindowtitle", "T", "a.png"}, {"a.png"}},
        {{"a.png", "-platform"}, {"a.png"}},                           // its value missing
        {{"-unknown", "b.png"}, {"-unknown", "b.png"}},                // not Qt's: a document
        {{"---platform", "x", "-platform=x"}, {"---platform", "x", "-platform=x"}}, // as Qt leaves them
        {{"", "ä ö.png", "-"}, {"", "ä ö.png", "-"}},
    };
    for (const auto &c : cases) {
        std::vector<const char *> argv{"lumencrafter2"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(ProgramArguments::documents(int(argv.size()), argv.data()), c.documents);
    }
}

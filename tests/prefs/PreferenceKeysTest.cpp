// The key table: defaults of every type, machine folders, preset families.
#include "PrefsTestSupport.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "support/TempHome.h"

#include <QSet>

namespace {

using namespace PreferenceKeys;

// Each test runs in a temporary home, so the folder defaults below are those of that home, not of
// the machine running the suite.
class PreferenceKeysTest : public TempHome {};

TEST_F(PreferenceKeysTest, DefaultsOfEachType)
{
    EXPECT_TRUE(defaultBoolean(ClearAtStartup));
    EXPECT_FALSE(defaultBoolean(QuitWhenDone));
    EXPECT_FALSE(defaultBoolean(Reset));
    EXPECT_EQ(defaultInteger(CSizePixels), 640);
    EXPECT_EQ(defaultInteger(WatermarkPosition), 9);
    EXPECT_EQ(defaultString(SCrop), "No Cropping");
    EXPECT_EQ(defaultString(SendTo), "xdg-email");
    EXPECT_EQ(defaultString(CPrefix), "tmb");
    EXPECT_EQ(defaultColor(WatermarkTextColor), QColor(220, 40, 20));
    // A window record has no default of a simple type, so only its type in the table is checked.
    EXPECT_EQ(find(WindowMain)->type, Type::WindowRecord);
}

TEST_F(PreferenceKeysTest, MachineFoldersComeFromThisHome)
{
    EXPECT_EQ(defaultString(Where), desktopDir());
    EXPECT_EQ(defaultString(SMediaWhere), picturesDir());
    // The stored default of the watermark image is the root folder, yet the engine's own value is
    // this home's Desktop folder.
    EXPECT_EQ(defaultString(WatermarkImage), "/");
    EXPECT_EQ(engineWatermarkImage(), desktopDir());
}

TEST_F(PreferenceKeysTest, PresetFamilies)
{
    EXPECT_EQ(presetKey(PresetName, 0), "PresetName0");
    EXPECT_EQ(presetKey(PresetWatermark, 12), "PresetWatermark12");
    ASSERT_NE(find("PresetSettings3"), nullptr);
    EXPECT_EQ(defaultString("PresetCustom7"), "test");
    // A family name followed by anything but digits, or a name in no family, finds no entry.
    EXPECT_EQ(find("PresetNameX"), nullptr);
    EXPECT_EQ(find("Unknown"), nullptr);
}

TEST_F(PreferenceKeysTest, EveryKeyOnceAndEveryDefaultStoresAsItsType)
{
    QSet<QString> seen;
    // The file lies in a folder of its own under the temporary home, so the root starts with none
    // of the keys.
    plist prefs(path("none/lumencrafter2.plist"));
    plistDict &root = prefs.root();
    for (const Entry &e : table()) {
        SCOPED_TRACE(e.key);
        EXPECT_FALSE(seen.contains(e.key));
        seen.insert(e.key);
        EXPECT_NE(QString::fromUtf8(e.meaning), "");
        // Each getter is handed the key's default on a root that lacks the key; the text the root
        // then holds must equal defaultText, so a default that does not store as its own type
        // fails here.
        switch (e.type) {
        case Type::Boolean: root.GetBoolean(e.key, defaultBoolean(e.key)); break;
        case Type::Integer: root.GetInteger(e.key, defaultInteger(e.key)); break;
        case Type::String: root.GetString(e.key, defaultString(e.key)); break;
        case Type::Colour: root.GetColor(e.key, defaultColor(e.key)); break;
        // continue also skips the text comparison below.
        case Type::WindowRecord: continue;
        }
        EXPECT_EQ(root.valueText(e.key), defaultText(e.key));
    }
}

} // namespace

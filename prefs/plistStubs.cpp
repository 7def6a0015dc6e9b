// Temporary bodies: the public interface compiles while the store is being written.
#include "prefs/PlistLines.h"
#include "prefs/plist.h"

// Whatever the text, an empty PlistLines comes back.
PlistLines PlistLines::fromText(const QString &) { return {}; }

plistDict::plistDict() = default;
plistDict::~plistDict() = default;
// Load reads nothing and leaves the node as constructed.
void plistDict::Load(PlistLines *, const QString &, bool, plistDict *, plist *, bool) {}
void plistDict::Write(QStringList &, int) const {}
// The three text helpers return their argument unchanged, so no escape is added or decoded.
QString plistDict::StripAll(const QString &l) { return l; }
QString plistDict::BracketsToCode(const QString &t) { return t; }
QString plistDict::CodeToBrackets(const QString &t) { return t; }
// Every key is reported absent and every node empty, so callers that test Exists or count take
// their empty paths.
bool plistDict::Exists(const QString &) const { return false; }
std::int32_t plistDict::count() const { return 0; }
// Every key's type is empty, TypeOK accepts any tag and CheckType answers 2.
QString plistDict::GetType(const QString &) const { return {}; }
bool plistDict::TypeOK(const QString &) { return true; }
std::int32_t plistDict::CheckType(const QString &, const QString &) { return 2; }
void plistDict::SetError(bool, const QString &) {}
// Getters given a default return it; those without one return an empty or zero value.
QString plistDict::GetValue(const QString &, const QString &d) { return d; }
QString plistDict::GetValue(const QString &) { return {}; }
QString plistDict::GetString(const QString &, const QString &d) { return d; }
QString plistDict::GetString(const QString &) { return {}; }
QString plistDict::GetData(const QString &, const QString &d) { return d; }
QString plistDict::GetData(const QString &) { return {}; }
std::int32_t plistDict::GetInteger(const QString &, std::int32_t d) { return d; }
std::int32_t plistDict::GetInteger(const QString &) { return 0; }
double plistDict::GetDouble(const QString &, double d) { return d; }
double plistDict::GetDouble(const QString &) { return 0; }
double plistDict::GetReal(const QString &, double d) { return d; }
double plistDict::GetReal(const QString &) { return 0; }
bool plistDict::GetBoolean(const QString &, bool d) { return d; }
// The one-argument GetBoolean answers true, not false.
bool plistDict::GetBoolean(const QString &) { return true; }
QDateTime plistDict::GetDate(const QString &, const QDateTime &d) { return d; }
QDateTime plistDict::GetDate(const QString &) { return {}; }
// Setters store nothing, so a later getter still returns its default.
void plistDict::SetString(const QString &, const QString &) {}
void plistDict::SetInteger(const QString &, double) {}
void plistDict::SetDouble(const QString &, double) {}
void plistDict::SetReal(const QString &, double) {}
void plistDict::SetBoolean(const QString &, bool) {}
void plistDict::SetDate(const QString &, const QDateTime &) {}
void plistDict::SetData(const QString &, const QString &) {}
// The number is written plainly, without padding: 5 gives "5" and 12 gives "12".
QString plistDict::MakeTwo(std::int32_t n) { return QString::number(n); }
// No child or element is ever found; callers that check the pointer stop there.
plistDict *plistDict::child(const QString &) { return nullptr; }
plistDict *plistDict::index(std::int32_t) { return nullptr; }
void plistDict::AddChild(const QString &) {}
// AddArray and CheckArray fail, so callers that test them add nothing.
bool plistDict::AddArray(const QString &) { return false; }
bool plistDict::CheckArray() { return false; }
// Append calls add no element, and Remove removes nothing.
void plistDict::AppendString(const QString &) {}
void plistDict::AppendInteger(std::int32_t) {}
void plistDict::AppendDouble(double) {}
void plistDict::AppendBoolean(bool) {}
void plistDict::AppendData(const QString &) {}
void plistDict::AppendDate(const QDateTime &) {}
void plistDict::AppendDict() {}
void plistDict::AppendArray() {}
void plistDict::Remove(std::int32_t) {}
void plistDict::Remove(const QString &) {}
// The cursor does not move and CurrentKey is empty; with count 0 the search loops return before
// using it.
void plistDict::MoveFirst() {}
void plistDict::MoveNext() {}
void plistDict::MoveLast() {}
QString plistDict::CurrentKey() { return {}; }
// The record accessors leave their arguments as given; GetColor returns its default, or an invalid
// QColor.
void plistDict::SetColor(const QString &, const QColor &) {}
QColor plistDict::GetColor(const QString &, const QColor &d) { return d; }
QColor plistDict::GetColor(const QString &) { return {}; }
void plistDict::AppendColor(const QColor &) {}
void plistDict::SetWindow(const QString &, const WindowRecord &) {}
void plistDict::GetWindow(const QString &, WindowRecord &) {}
void plistDict::AppendWindow(const WindowRecord &) {}
void plistDict::SetListbox(const ListControlRecord &) {}
void plistDict::GetListbox(ListControlRecord &, bool) {}
void plistDict::AppendListbox(const ListControlRecord &) {}
void plistDict::SetPopup(const ListControlRecord &) {}
void plistDict::GetPopup(ListControlRecord &, bool) {}
void plistDict::AppendPopup(const ListControlRecord &) {}
void plistDict::SetList(const QString &, const QStringList &, std::int32_t, std::int32_t) {}
void plistDict::GetList(const QString &, QStringList &, std::int32_t) {}
void plistDict::AppendList(const QStringList &, std::int32_t, std::int32_t) {}
void plistDict::SetEditField(const TextControlRecord &) {}
void plistDict::GetEditField(TextControlRecord &) {}
void plistDict::SetStaticText(const TextControlRecord &) {}
void plistDict::GetStaticText(TextControlRecord &) {}
void plistDict::SetCheckbox(const BoolControlRecord &) {}
void plistDict::GetCheckbox(BoolControlRecord &) {}
void plistDict::SetRadio(const BoolControlRecord &) {}
void plistDict::GetRadio(BoolControlRecord &) {}
// Path and dump text are empty.
QString plistDict::AbsolutePath() { return {}; }
QString plistDict::Dump(int) const { return {}; }
// No key carries a search mark.
std::optional<bool> plistDict::searchMark(const QString &) const { return std::nullopt; }

// The file names are ignored, but a root dictionary is always made, so *root_ can be dereferenced.
plist::plist(const QString &, const QString &) : root_(std::make_unique<plistDict>()) {}
// One name serves as both files.
plist::plist(const QString &f) : plist(f, f) {}
plist::~plist() = default;
QString plist::PreferencesFile() { return {}; }
QString plist::FallbackFile() { return {}; }
// Both file names are empty here, so the plist is built from empty names.
std::unique_ptr<plist> plist::OpenPreferences() { return std::make_unique<plist>(PreferencesFile(), FallbackFile()); }
// Loading, saving, cleanup and errors do nothing, and DefaultHeaders is empty.
void plist::Load(const QString &, const QString &) {}
void plist::Save() {}
void plist::Save(bool) {}
void plist::Cleanup() {}
void plist::SetError(bool, const QString &) {}
QStringList plist::DefaultHeaders() { return {}; }
// Searches find nothing and ClearSearch visits nothing.
bool plist::Find(const QString &) { return false; }
bool plist::FindNext(const QString &) { return false; }
void plist::ClearSearch(plistDict &) {}
bool plist::ReadStructure(plistDict &, const QString &, const QString &) { return false; }
// The dump text is empty and neither Dump passes anything on.
QString plist::DumpText() const { return {}; }
void plist::Dump(const std::function<void(const QString &)> &) const {}
void plist::Dump() const {}

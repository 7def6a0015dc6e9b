// Nodes, entries, typed getters and setters, child nodes and error recording.
#include "prefs/plistDict.h"

#include "platform/Numbers.h"
#include "prefs/PlistTags.h"
#include "prefs/plist.h"

#include <array>

namespace {

// The text a Boolean entry holds; GetBoolean reads an entry back as true only when its value
// matches "true" by PlistTags::same.
QString booleanText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

plistDict::plistDict() = default;
plistDict::~plistDict() = default;

// --- Entries -------------------------------------------------------------------------------------

bool plistDict::Exists(const QString &key) const { return types_.contains(key); }

// keys_ holds each key once, in the order it was first stored, so this is the number of entries of
// the node, containers included.
std::int32_t plistDict::count() const { return std::int32_t(keys_.size()); }

// A key not in the node gives an empty tag.
QString plistDict::GetType(const QString &key) const { return types_.value(key); }

// Empty when setSearched has never marked the key; otherwise the mark it last set.
std::optional<bool> plistDict::searchMark(const QString &key) const
{
    const auto it = searched_.constFind(key);
    return it == searched_.cend() ? std::nullopt : std::optional<bool>(*it);
}

// Every entry is added through here: a new key goes to the end of keys_, while a replaced key
// keeps its place in the order. Replacing a dict or array first drops its child nodes, and the old
// value is removed, so a container entry holds no value and store() puts the new one back.
void plistDict::storeTag(const QString &key, const QString &tag)
{
    const auto it = types_.constFind(key);
    if (it == types_.cend())
        keys_.append(key);
    else if (PlistTags::isContainer(*it))
        dropChildren(key);  // an entry replaced by another never leaves its old node behind
    types_.insert(key, tag);
    values_.remove(key);
}

void plistDict::store(const QString &key, const QString &tag, const QString &value)
{
    storeTag(key, tag);
    values_.insert(key, value);
}

// The key leaves keys_ only when it had a type; keys_ is matched without regard to letter case, so
// every key equal to it in that sense goes.
void plistDict::eraseEntry(const QString &key)
{
    values_.remove(key);
    if (types_.remove(key))
        keys_.removeIf([&](const QString &k) { return Caseless::same(k, key); });
}

// childrenNames_ and children_ are parallel lists at the same index; walking from the end lets
// removeAt and erase take an item without shifting the ones still to visit.
void plistDict::dropChildren(const QString &key)
{
    for (qsizetype i = childrenNames_.size() - 1; i >= 0; --i) {
        if (Caseless::same(childrenNames_.at(i), key)) {
            childrenNames_.removeAt(i);
            children_.erase(children_.begin() + i);
        }
    }
}

// --- Errors and type checks ----------------------------------------------------------------------

void plistDict::SetError(bool failed, const QString &message)
{
    // A node whose rootClass_ is null has no document, and its errors are not recorded anywhere.
    if (rootClass_)
        rootClass_->SetError(failed, message);
}

// Returns 2 for a missing key, 1 when the entry already has this tag, 0 on a mismatch; the setters
// refuse only 0, so they write both new keys and keys of the same type. The error is cleared
// first, so a success leaves error() false.
std::int32_t plistDict::CheckType(const QString &key, const QString &tag)
{
    SetError(false, QString());
    const auto it = types_.constFind(key);
    if (it == types_.cend())
        return 2;
    if (PlistTags::same(*it, tag))
        return 1;
    SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + *it);
    return 0;
}

// A dict or array cannot be read as a single value; a missing key has an empty tag and passes.
bool plistDict::TypeOK(const QString &key)
{
    const QString tag = types_.value(key);
    if (!PlistTags::isContainer(tag))
        return true;
    SetError(true, QStringLiteral("Illegal Type: ") + key + QStringLiteral(" is a ") + tag);
    return false;
}

// --- Setters -------------------------------------------------------------------------------------

void plistDict::SetString(const QString &key, const QString &value)
{
    if (CheckType(key, PlistTags::String) == 0)
        return;
    store(key, PlistTags::String, value);
    // A changed value is marked as not searched, for every setter alike.
    setSearched(key, false);
}

void plistDict::SetInteger(const QString &key, double value)
{
    if (CheckType(key, PlistTags::Integer) == 0)
        return;
    // The double is turned into a 32-bit integer by Numbers::toInt32 and stored as decimal text.
    store(key, PlistTags::Integer, Numbers::Str(std::int64_t(Numbers::toInt32(value))));
    setSearched(key, false);
}

void plistDict::SetDouble(const QString &key, double value)
{
    if (CheckType(key, PlistTags::Real) == 0)
        return;
    store(key, PlistTags::Real, Numbers::Str(value));
    setSearched(key, false);
}

void plistDict::SetReal(const QString &key, double value) { SetDouble(key, value); }

void plistDict::SetBoolean(const QString &key, bool value)
{
    if (CheckType(key, PlistTags::Boolean) == 0)
        return;
    store(key, PlistTags::Boolean, booleanText(value));
    setSearched(key, false);
}

QString plistDict::MakeTwo(std::int32_t n)
{
    // Pads 0 to 9 to two digits: 7 gives "07", 12 gives "12".
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

// "2011-03-05T09:04:07Z", from the moment in universal time.
QString plistDict::dateText(const QDateTime &value)
{
    // Converting to UTC first is what makes the trailing Z true: 10:04:07 at UTC+1 is written as
    // "T09:04:07Z".
    const QDateTime utc = value.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::number(d.year()) + QLatin1Char('-') + plistDict::MakeTwo(d.month()) + QLatin1Char('-')
        + plistDict::MakeTwo(d.day()) + QLatin1Char('T') + plistDict::MakeTwo(t.hour()) + QLatin1Char(':')
        + plistDict::MakeTwo(t.minute()) + QLatin1Char(':') + plistDict::MakeTwo(t.second()) + QLatin1Char('Z');
}

void plistDict::SetDate(const QString &key, const QDateTime &value)
{
    if (CheckType(key, PlistTags::Date) == 0)
        return;
    store(key, PlistTags::Date, dateText(value));
    setSearched(key, false);
}

// No CheckType here: SetData replaces an entry of any type, a container included, whose children
// storeTag then drops.
void plistDict::SetData(const QString &key, const QString &value)
{
    store(key, PlistTags::Data, value);
    setSearched(key, false);
}

// --- Getters -------------------------------------------------------------------------------------

QString plistDict::GetValue(const QString &key, const QString &def)
{
    // A read of a missing key stores the default as a String entry, so the default becomes part of
    // the document and is written at the next Save.
    if (!Exists(key))
        SetString(key, def);
    SetError(false, QString());
    const auto it = values_.constFind(key);
    // Only a dict or array entry has a type and no value, so this is where reading a container
    // ends.
    if (it == values_.cend()) {
        SetError(true, QStringLiteral("Key ") + key + QStringLiteral(" does not exist"));
        return QString();
    }
    return *it;
}

QString plistDict::GetValue(const QString &key) { return GetValue(key, QString()); }
QString plistDict::GetString(const QString &key, const QString &def) { return GetValue(key, def); }
QString plistDict::GetString(const QString &key) { return GetValue(key, QString()); }
QString plistDict::GetData(const QString &key, const QString &def) { return GetValue(key, def); }
QString plistDict::GetData(const QString &key) { return GetValue(key, QString()); }

std::int32_t plistDict::GetInteger(const QString &key, std::int32_t def)
{
    if (!Exists(key))
        SetInteger(key, double(def));
    // Order matters: a container gives 0 and a date gives -1, each with an error; strings, reals
    // and booleans are all parsed as numbers by Numbers::Val.
    if (!TypeOK(key))
        return 0;
    if (PlistTags::same(types_.value(key), PlistTags::Date)) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1;
    }
    return Numbers::toInt32(Numbers::Val(GetValue(key)));
}

std::int32_t plistDict::GetInteger(const QString &key) { return GetInteger(key, 0); }

double plistDict::GetDouble(const QString &key, double def)
{
    if (!Exists(key))
        SetDouble(key, def);
    if (!TypeOK(key))
        return 0.0;
    if (PlistTags::same(types_.value(key), PlistTags::Date)) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a date"));
        return -1.0;
    }
    return Numbers::Val(GetValue(key));
}

double plistDict::GetDouble(const QString &key) { return GetDouble(key, 0.0); }
double plistDict::GetReal(const QString &key, double def) { return GetDouble(key, def); }
double plistDict::GetReal(const QString &key) { return GetDouble(key, 0.0); }

bool plistDict::GetBoolean(const QString &key, bool def)
{
    if (!Exists(key))
        SetBoolean(key, def);
    const QString tag = types_.value(key);
    // Only a Boolean entry is read; any other type gives false with a mismatch error.
    if (PlistTags::same(tag, PlistTags::Boolean))
        return PlistTags::same(values_.value(key), QStringLiteral("true"));
    SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + tag);
    return false;
}

// Without a default, a missing key is stored as true.
bool plistDict::GetBoolean(const QString &key) { return GetBoolean(key, true); }

namespace {
// The three numbers of "2011-03-05" or "09:04:07" (missing fields are 0).
std::array<std::int64_t, 3> fields(const QString &text, QChar separator)
{
    // "2011-03-05" gives {2011, 3, 5}; "09:04" gives {9, 4, 0}; any parts past the third are
    // ignored.
    const QStringList parts = text.split(separator);
    std::array<std::int64_t, 3> out{};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        out[i] = Numbers::toInt32(Numbers::Val(parts.at(i)));
    return out;
}
} // namespace

QDateTime plistDict::GetDate(const QString &key, const QDateTime &def)
{
    if (!Exists(key))
        SetDate(key, def);
    if (!TypeOK(key))
        return QDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString s = GetValue(key);
    QString datePart = s;
    QString timePart;
    // The date and time are split at the first T of either case, and a trailing Z of either case
    // is dropped.
    const qsizetype t = s.indexOf(QLatin1Char('T'), 0, Qt::CaseInsensitive);
    if (t >= 0) {
        datePart = s.left(t);
        timePart = s.mid(t + 1);
        if (timePart.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive))
            timePart.chop(1);
    }
    const auto [year, month, day] = fields(datePart, QLatin1Char('-'));
    const QDate date{int(year), int(month), int(day)};
    // An impossible date, such as month 13, records an error and returns the current UTC time
    // instead of an invalid value.
    if (!date.isValid()) {
        SetError(true, QStringLiteral("Could not create date object from ") + key + QLatin1Char('(') + s + QLatin1Char(')'));
        return now;
    }
    QDateTime result(date, QTime(0, 0), Qt::UTC);
    if (!timePart.isEmpty()) {
        const auto [hour, minute, second] = fields(timePart, QLatin1Char(':'));
        // The time is added as seconds, so "25:00:00" on 2011-03-05 gives 2011-03-06 at 01:00.
        result = result.addSecs(hour * 3600 + minute * 60 + second);  // out-of-range fields roll over
    }
    return result;
}

QDateTime plistDict::GetDate(const QString &key) { return GetDate(key, QDateTime::currentDateTimeUtc()); }

// --- Child nodes -----------------------------------------------------------------------------------

plistDict *plistDict::addNode(const QString &key, bool array)
{
    // The child inherits rootClass_, so its errors reach the same document; its name and pointer
    // are appended to the parallel lists together.
    storeTag(key, array ? PlistTags::Array : PlistTags::Dict);
    auto node = std::make_unique<plistDict>();
    node->name_ = key;
    node->isArray_ = array;
    node->parent_ = this;
    node->rootClass_ = rootClass_;
    childrenNames_.append(key);
    children_.push_back(std::move(node));
    return children_.back().get();
}

plistDict *plistDict::addContainer(const QString &key, bool array)
{
    SetError(false, QString());
    // An existing key of any type is refused, and no node is made.
    if (Exists(key)) {
        SetError(true, (array ? QStringLiteral("Array exists: ") : QStringLiteral("Child exists: ")) + key
                           + QStringLiteral(" already exists"));
        return nullptr;
    }
    plistDict *node = addNode(key, array);
    setSearched(key, false);
    return node;
}

// The new node is not returned; child() finds it by name.
void plistDict::AddChild(const QString &key) { addContainer(key, false); }

bool plistDict::AddArray(const QString &key) { return addContainer(key, true) != nullptr; }

// Names match regardless of letter case. A missing name is created as a dict, but an existing
// entry that is no container makes addContainer fail, and the result is then null.
plistDict *plistDict::child(const QString &key)
{
    for (qsizetype i = 0; i < childrenNames_.size(); ++i)
        if (Caseless::same(childrenNames_.at(i), key))
            return children_[std::size_t(i)].get();
    return addContainer(key, false);
}

// Array elements are named by their decimal index, matched exactly ("3" for 3); unlike child(),
// nothing is created, and a missing index gives null.
plistDict *plistDict::index(std::int32_t i)
{
    const QString key = QString::number(i);
    for (qsizetype k = 0; k < childrenNames_.size(); ++k)
        if (childrenNames_.at(k) == key)
            return children_[std::size_t(k)].get();
    return nullptr;
}

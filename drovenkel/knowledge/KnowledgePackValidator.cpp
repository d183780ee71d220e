/*
 * Applies the content rules to a decoded pack and collects findings instead of throwing. validate
 * runs the pack and locale checks, then validateObject for each object and checkPathOverlaps
 * across all of them; each appends to the one issue list passed by reference. Checks are
 * independent, so one mistake can yield several findings. The list is sorted only at the end,
 * which makes the result independent of the order in which rules run, except among findings that
 * tie. Overlapping paths are warnings, the other findings errors.
 */
#include "knowledge/KnowledgePackValidator.h"

#include "knowledge/TextOrder.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <set>

namespace drovenkel {

using Issue = KnowledgePackValidationIssue;
using Severity = KnowledgePackValidationIssue::Severity;

bool KnowledgePackValidationIssue::precedes(const KnowledgePackValidationIssue& a, const KnowledgePackValidationIssue& b)
{
    // Severity is compared by its raw text: "error" comes before "warning" alphabetically.
    // Renaming a raw value, or adding one, can therefore change the order of the findings.
    const int s = compareTexts(rawValue(a.severity), rawValue(b.severity));
    if (s != 0)
        return s < 0;
    const int l = compareTexts(a.location, b.location);
    if (l != 0)
        return l < 0;
    // The message takes no part, so two findings with the same severity, location and code count
    // as equal here.
    return compareTexts(a.code, b.code) < 0;
}

namespace KnowledgePackValidator {

namespace {

void addError(std::vector<Issue>& issues, const char* code, const QString& location, const QString& message)
{
    issues.push_back({Severity::error, QString::fromLatin1(code), location, message});
}

// Spaces and tabs, not line breaks.
bool isBlankSpace(QChar c)
{
    // Tab is named separately because Unicode classes it as a control character, not as a space
    // separator.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    // The range covers line feed, vertical tab, form feed and carriage return; the rest are next
    // line, line separator and paragraph separator.
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isEmptyAfterTrimming(const QString& text, bool lineBreaksToo)
{
    // True for an empty text as well, since all_of holds over no characters. A lone line feed
    // counts as empty only with lineBreaksToo.
    return std::all_of(text.begin(), text.end(),
                       [&](QChar c) { return isBlankSpace(c) || (lineBreaksToo && isLineBreak(c)); });
}

QString doubledValue(const QString& value)
{
    return QStringLiteral("Doppelter Wert: ") + value;
}

// The scheme exactly as written: "HTTPS://…" is not "https".
QString writtenScheme(const QString& reference)
{
    // Taken from the raw text because QUrl turns the scheme into lower case, which would hide the
    // spelling.
    const qsizetype colon = reference.indexOf(u':');
    return colon < 0 ? QString() : reference.left(colon);
}

bool isVendorURL(const QString& reference)
{
    const QUrl url(reference, QUrl::StrictMode);
    return url.isValid() && !reference.isEmpty() && writtenScheme(reference) == QStringLiteral("https")
        && !url.host().isEmpty();
}

bool isUnsafePath(const QString& value)
{
    // Refuses a leading "/" or "~".
    if (value.startsWith(u'/') || value.startsWith(u'~'))
        return true;
    // Whole components are compared, so "a/../b" is caught while "a..b/c" passes.
    const QStringList parts = value.split(u'/', Qt::SkipEmptyParts);
    return parts.contains(QStringLiteral(".."));
}

std::vector<QString> sortedRequiredLocales()
{
    // QSet has no fixed iteration order; sorting gives "de", "en" on every run, so findings are
    // added in a repeatable order.
    std::vector<QString> locales(requiredLocales().begin(), requiredLocales().end());
    std::sort(locales.begin(), locales.end(), [](const QString& a, const QString& b) { return compareTexts(a, b) < 0; });
    return locales;
}

void checkMatcher(const KnowledgeMatcherDefinition& m, const QString& objectLocation, std::vector<Issue>& issues)
{
    const QString location = objectLocation + QStringLiteral(".matchers.") + m.id;
    // The tests do not exclude each other: an empty id brings both matcher.incomplete and
    // matcher.id.invalid, because the id pattern needs at least one character.
    if (m.id.isEmpty() || m.value.isEmpty())
        addError(issues, "matcher.incomplete", location, QStringLiteral("Matcher-ID und Wert sind Pflicht"));
    if (!isStableID(m.id))
        addError(issues, "matcher.id.invalid", location, QStringLiteral("Matcher-ID muss stabil und sprachneutral sein"));
    if (m.variants.empty())
        addError(issues, "matcher.variants.empty", location, QStringLiteral("Mindestens eine Buildvariante ist erforderlich"));
    // "both" is allowed only on its own. A list holding it twice raises the conflict here and the
    // duplicate below: size 2, but one distinct value.
    const bool hasBoth = std::find(m.variants.begin(), m.variants.end(), KnowledgeBuildVariant::both) != m.variants.end();
    if (hasBoth && m.variants.size() >= 2)
        addError(issues, "matcher.variants.conflict", location,
                 QStringLiteral("'both' darf nicht mit Einzelvarianten kombiniert werden"));
    const std::set<KnowledgeBuildVariant> distinct(m.variants.begin(), m.variants.end());
    if (distinct.size() < m.variants.size())
        addError(issues, "matcher.variants.duplicate", location,
                 QStringLiteral("Buildvarianten dürfen nicht doppelt vorkommen"));
    // Other matcher types are not held to these path rules.
    if ((m.type == KnowledgeMatcherType::relativePath || m.type == KnowledgeMatcherType::glob) && isUnsafePath(m.value))
        addError(issues, "matcher.path.unsafe", location,
                 QStringLiteral("Relative Pfade dürfen nicht absolut sein oder '..' enthalten"));
}

} // namespace

const QSet<QString>& requiredLocales()
{
    // Built once on first use and kept for the whole run, so the returned reference stays valid.
    static const QSet<QString> locales{QStringLiteral("de"), QStringLiteral("en")};
    return locales;
}

const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags{
        QStringLiteral("app"), QStringLiteral("archive"), QStringLiteral("backup"), QStringLiteral("browser"),
        QStringLiteral("cache"), QStringLiteral("cloud"), QStringLiteral("container"), QStringLiteral("development"),
        QStringLiteral("download"), QStringLiteral("generated"), QStringLiteral("installer"), QStringLiteral("library"),
        QStringLiteral("package-manager"), QStringLiteral("personal"), QStringLiteral("regenerable"),
        QStringLiteral("system"), QStringLiteral("virtual-machine")};
    return tags;
}

// Lower-case letters and digits in groups joined by single dots or hyphens: "app.foo-bar" passes,
// while "App", "a..b", "-a" and the empty text fail.
bool isStableID(const QString& value)
{
    // Anchored over the whole text: "$" alone would also accept a trailing line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9]+(?:[.-][a-z0-9]+)*")));
    return pattern.match(value).hasMatch();
}

bool isVersion(const QString& value)
{
    // Exactly three groups of digits: "1.2.3" passes, "1.2" and "1.2.3-beta" do not.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    return pattern.match(value).hasMatch();
}

std::vector<Issue> validate(const LoadedKnowledgePack& pack)
{
    // Only the decoded contents matter; the folder and file paths of the pack are not looked at.
    return validate(pack.document, pack.localizations);
}

std::vector<Issue> validate(const KnowledgePackDocument& document,
                            const std::map<QString, KnowledgeLocaleDocument>& localizations)
{
    std::vector<Issue> issues;
    // The id goes into the location as written, even when it breaks the id rule below.
    const QString packLocation = QStringLiteral("pack.") + document.pack.id;

    if (document.schemaVersion != 1)
        addError(issues, "schema.unsupported", packLocation,
                 QStringLiteral("Schema %1 wird nicht unterstützt").arg(document.schemaVersion));
    if (!isStableID(document.pack.id))
        addError(issues, "pack.id.invalid", packLocation, QStringLiteral("Pack-ID muss stabil und sprachneutral sein"));
    if (!isVersion(document.pack.version))
        addError(issues, "pack.version.invalid", packLocation,
                 QStringLiteral("Pack-Version muss SemVer im Format X.Y.Z sein"));
    if (document.objects.empty())
        addError(issues, "pack.objects.empty", packLocation,
                 QStringLiteral("Ein Pack braucht mindestens ein Knowledge Object"));
    // Reports each repetition after the first: an id used three times gives two findings.
    std::set<QString> objectIDs;
    for (const auto& object : document.objects)
        if (!objectIDs.insert(object.id).second)
            addError(issues, "object.id.duplicate", packLocation, doubledValue(object.id));

    for (const QString& locale : sortedRequiredLocales())
        if (!localizations.count(locale))
            addError(issues, "locale.required.missing", QStringLiteral("locales.") + locale,
                     QStringLiteral("Pflicht-Locale %1 fehlt").arg(locale));
    // Goes over every locale present, so additional ones must meet the same rules as the required
    // ones.
    for (const auto& [key, locale] : localizations) {
        const QString location = QStringLiteral("locales.") + key;
        if (locale.schemaVersion != 1)
            addError(issues, "locale.schema.unsupported", location,
                     QStringLiteral("Locale verwendet ein nicht unterstütztes Schema"));
        if (locale.packID != document.pack.id)
            addError(issues, "locale.pack.mismatch", location, QStringLiteral("Locale gehört zu Pack ") + locale.packID);
        // The loader files each document under its own locale value, so this can only strike for
        // maps built another way.
        if (locale.locale != key)
            addError(issues, "locale.id.mismatch", location,
                     QStringLiteral("Locale-ID und Dateizuordnung stimmen nicht überein"));
    }

    // The position becomes part of the location, which keeps objects with the same id apart.
    for (size_t i = 0; i < document.objects.size(); ++i)
        validateObject(document.objects[i], static_cast<int>(i), localizations, issues);
    // Needs the complete object list, since it compares matchers of different objects.
    checkPathOverlaps(document.objects, issues);

    // Stable, so findings that tie in precedes keep the order in which they were added, for
    // example two unknown tags of one object.
    std::stable_sort(issues.begin(), issues.end(), &Issue::precedes);
    return issues;
}

void validateObject(const KnowledgeObjectDefinition& object, int position,
                    const std::map<QString, KnowledgeLocaleDocument>& localizations, std::vector<Issue>& issues)
{
    // For example "objects[0].app.cache" for the first object with the id "app.cache".
    const QString location = QStringLiteral("objects[%1].").arg(position) + object.id;

    if (!isStableID(object.id))
        addError(issues, "object.id.invalid", location, QStringLiteral("Object-ID muss stabil und sprachneutral sein"));
    if (object.iconID.isEmpty())
        addError(issues, "object.icon.missing", location, QStringLiteral("iconID fehlt"));

    std::set<QString> matcherIDs;
    for (const auto& m : object.matchers)
        if (!matcherIDs.insert(m.id).second)
            addError(issues, "matcher.id.duplicate", location, doubledValue(m.id));
    std::set<QString> tags;
    for (const auto& tag : object.tags)
        if (!tags.insert(tag).second)
            addError(issues, "tag.duplicate", location, doubledValue(tag));
    // Runs over the list, not the set above: an unknown tag given twice yields one tag.duplicate
    // and two tag.unknown.
    for (const auto& tag : object.tags)
        if (!allowedTags().contains(tag))
            addError(issues, "tag.unknown", location, QStringLiteral("Unbekannter Tag: ") + tag);

    for (const auto& m : object.matchers)
        checkMatcher(m, location, issues);

    // None or one is fine; the finding comes once per object, however many there are beyond that.
    const auto owners = std::count_if(object.relationships.begin(), object.relationships.end(), [](const auto& r) {
        return r.type == KnowledgeRelationshipType::accountingOwner;
    });
    if (owners >= 2)
        addError(issues, "relationship.accounting-owner.multiple", location,
                 QStringLiteral("Ein Object darf höchstens einen accountingOwner haben"));
    // Tests the form of the target only; whether an object with that id exists is not looked up.
    for (const auto& r : object.relationships)
        if (!isStableID(r.target))
            addError(issues, "relationship.target.invalid", location,
                     QStringLiteral("Beziehungsziel ist keine stabile ID: ") + r.target);

    if (object.assessment.risk == RiskLevel::high && object.evidence.empty())
        addError(issues, "evidence.required.high-risk", location, QStringLiteral("Hochriskante Objects benötigen Evidenz"));
    // Line breaks do not count as blank here, unlike for the translations below.
    for (const auto& e : object.evidence)
        if (isEmptyAfterTrimming(e.reference, false))
            addError(issues, "evidence.reference.empty", location, QStringLiteral("Evidenzreferenz darf nicht leer sein"));
    // An empty vendor reference fails this test as well as the one above, so it gives two
    // findings.
    for (const auto& e : object.evidence)
        if (e.type == KnowledgeEvidenceType::vendorDocumentation && !isVendorURL(e.reference))
            addError(issues, "evidence.vendor-url.invalid", location,
                     QStringLiteral("Herstellerdokumentation benötigt eine HTTPS-URL"));

    const auto locales = sortedRequiredLocales();
    for (const QString& key : object.texts.allKeys()) {
        // Reported once per empty key, without looking it up in the locales.
        if (key.isEmpty()) {
            addError(issues, "text.key.empty", location, QStringLiteral("Textschlüssel darf nicht leer sein"));
            continue;
        }
        // Only the required locales must translate each key; gaps in additional ones raise
        // nothing.
        for (const QString& locale : locales) {
            const auto doc = localizations.find(locale);
            if (doc == localizations.end())
                continue; // reported once as a missing locale
            const auto text = doc->second.strings.find(key);
            // An absent string and one made only of blanks or line breaks are treated alike. The
            // locale is added to the location, so a key missing in both gives two findings.
            if (text == doc->second.strings.end() || isEmptyAfterTrimming(text->second, true))
                addError(issues, "text.translation.missing", location + u'.' + locale,
                         QStringLiteral("Übersetzung fehlt: ") + key);
        }
    }
}

void checkPathOverlaps(const std::vector<KnowledgeObjectDefinition>& objects, std::vector<Issue>& issues)
{
    // The added slash makes prefixes end at component borders: "Library/Cache/" is no prefix of
    // "Library/Caches/", though it would be without the slash. Empty values are left out, as they
    // would become "/".
    std::vector<PathEntry> entries;
    for (const auto& object : objects)
        for (const auto& m : object.matchers)
            if (m.type == KnowledgeMatcherType::relativePath && !m.value.isEmpty())
                entries.push_back({object.id, m.id, m.value, m.value.endsWith(u'/') ? m.value : m.value + u'/'});
    if (entries.size() < 2)
        return;

    std::set<QString> seen;
    // Starting j after i visits each pair once and never pairs an entry with itself; the work
    // grows with the square of the number of paths.
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            const PathEntry& a = entries[i];
            const PathEntry& b = entries[j];
            // Matchers of one object may nest.
            if (a.objectID == b.objectID)
                continue;
            if (!b.normalizedPrefix.startsWith(a.normalizedPrefix) && !a.normalizedPrefix.startsWith(b.normalizedPrefix))
                continue;
            // The shorter prefix is the containing path: with a = "Library/Caches/" (15
            // characters) and b = "Library/" (8), b is outer. Identical paths have equal length,
            // so a, the earlier entry, becomes outer.
            const bool bIsOuter = b.normalizedPrefix.size() < a.normalizedPrefix.size();
            const PathEntry& outer = bIsOuter ? b : a;
            const PathEntry& inner = bIsOuter ? a : b;
            // Names the pair by ids in outer-to-inner order, so a matcher id repeated within an
            // object does not repeat the same warning.
            const QString key = outer.objectID + u':' + outer.matcherID + QChar(0x2194) + inner.objectID + u':'
                + inner.matcherID;
            if (!seen.insert(key).second)
                continue;
            // PathEntry holds no position, so this location reads "objects.<id>", not
            // "objects[n].<id>" as in validateObject.
            issues.push_back({Severity::warning, QStringLiteral("matcher.path.overlap"),
                              QStringLiteral("objects.") + outer.objectID + QStringLiteral(".matchers.") + outer.matcherID,
                              outer.objectID + QStringLiteral(" (") + outer.path + QStringLiteral(") enthält Pfad von ")
                                  + inner.objectID + QStringLiteral(" (") + inner.path
                                  + QStringLiteral(") – mögliche Doppelzählung")});
        }
    }
}

} // namespace KnowledgePackValidator
} // namespace drovenkel

#include "analysis/files/FileSearchEngine.h"

#include "core/CancellationError.h"
#include "core/PathExtension.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace drovenkel::FileSearchEngine {

namespace {

struct CompiledRule {
    FileSearchField field;
    QRegularExpression expression;
};

// A query made ready for matching: the trimmed text and the compiled active rules.
struct Prepared {
    QString text;
    Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
    FileSearchCombination combination = FileSearchCombination::all;
    std::vector<CompiledRule> rules;
};

// Compiles every active rule once; the first that fails ends the search.
Prepared prepare(const FileSearchQuery& query)
{
    Prepared p;
    p.text = query.text.trimmed();
    p.sensitivity = query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    p.combination = query.combination;
    // Unicode-aware classes and case folding, as users of a desktop search expect for
    // names such as "Übersicht".
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!query.caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    for (const FileSearchRule& rule : query.activeRules()) {
        const QString pattern = rule.pattern();
        QRegularExpression expression(pattern, options);
        if (!expression.isValid())
            throw FileSearchError::invalidRegularExpression(pattern);
        expression.optimize();
        p.rules.push_back({rule.field, std::move(expression)});
    }
    return p;
}

// Whether a node's name holds the text. A plain ASCII text is looked for in the name's bytes
// when they are plain ASCII too, so most names need no text of their own; any other name is
// compared as text, with the same case rules.
class NameTest {
public:
    NameTest(const QString& text, Qt::CaseSensitivity sensitivity) : m_text(text), m_sensitivity(sensitivity)
    {
        for (const QChar c : text) {
            if (c.unicode() >= 0x80) {
                m_ascii.clear();
                return;
            }
            m_ascii.push_back(char(c.unicode()));
        }
        if (sensitivity == Qt::CaseInsensitive)
            for (char& c : m_ascii)
                c = asciiLower(c);
    }

    bool operator()(const FSNode& node) const
    {
        const std::string_view name = node.nativeName();
        if (m_ascii.empty() || !isAscii(name))
            return node.name().contains(m_text, m_sensitivity);
        if (m_sensitivity == Qt::CaseSensitive)
            return name.find(m_ascii) != std::string_view::npos;
        const auto it = std::search(name.begin(), name.end(), m_ascii.begin(), m_ascii.end(),
                                    [](char a, char b) { return asciiLower(a) == b; });
        return it != name.end();
    }

private:
    static char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }
    static bool isAscii(std::string_view s)
    {
        for (const char c : s)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }

    QString m_text;
    Qt::CaseSensitivity m_sensitivity;
    std::string m_ascii; // empty when the text is not plain ASCII
};

// A failed match, including one that hit the engine's match limit, is no match.
bool ruleMatches(const QRegularExpression& expression, QStringView subject)
{
    return expression.match(subject).hasMatch();
}

// The rules of one candidate, joined by the combination; `subject` gives the text of a field.
template <typename Subject>
bool rulesMatch(const Prepared& p, Subject&& subject)
{
    if (p.rules.empty())
        return true;
    const bool any = p.combination == FileSearchCombination::any;
    for (const CompiledRule& rule : p.rules) {
        const bool matched = ruleMatches(rule.expression, subject(rule.field));
        if (any && matched)
            return true;
        if (!any && !matched)
            return false;
    }
    return !any;
}

struct Match {
    qint64 size;
    size_t order; // position among the matches, for ties
    size_t item;  // what matched: a node or an entry index
};

// The `limit` largest matches, equal sizes in the order they were found.
void keepLargest(std::vector<Match>& matches, int limit)
{
    const size_t keep = std::min(matches.size(), static_cast<size_t>(std::max(limit, 0)));
    const auto larger = [](const Match& a, const Match& b) { return a.size != b.size ? a.size > b.size : a.order < b.order; };
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(keep), matches.end(), larger);
    matches.resize(keep);
}

} // namespace

std::vector<FSNodePtr> search(const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop)
{
    if (query.isEmpty() || !root)
        return {};
    const Prepared p = prepare(query);
    const bool hasText = !p.text.isEmpty();
    // A text without "/" lies in a path exactly when it lies in the name of the file or of a
    // folder above it: each folder carries that answer down, so no path is built per file.
    const bool textSpansFolders = p.text.contains(QLatin1Char('/'));

    struct Pending {
        FSNode* node;
        bool textInFolders; // the text lies in the path of the folder holding the node
    };
    bool textAboveRoot = false; // in the folder holding the root
    bool textInRoot = false;    // in the root's own path
    if (hasText && !textSpansFolders) {
        const QString rootPath = root->path();
        textAboveRoot = QStringView(rootPath).left(std::max<qsizetype>(rootPath.lastIndexOf(QLatin1Char('/')), 0))
                            .contains(p.text, p.sensitivity);
        textInRoot = rootPath.contains(p.text, p.sensitivity);
    }
    const NameTest nameHoldsText(p.text, p.sensitivity);
    std::vector<Pending> stack;
    stack.push_back({root.get(), textAboveRoot});
    std::vector<Match> matches;
    std::vector<FSNode*> matchedNodes;

    // The walk of FSNode::leafNodes: depth first, the last child first.
    while (!stack.empty()) {
        const Pending current = stack.back();
        stack.pop_back();
        FSNode* node = current.node;
        const auto& children = node->children();
        if (!children.empty()) {
            const bool below = node == root.get() ? textInRoot
                                                  : current.textInFolders
                                                        || (hasText && !textSpansFolders
                                                            && nameHoldsText(*node));
            for (const FSNodePtr& child : children)
                stack.push_back({child.get(), below});
            continue;
        }
        if (node->isDirectory())
            continue;
        throwIfCancelled(stop);

        std::optional<QString> path;
        const auto pathOf = [&]() -> const QString& {
            if (!path)
                path = node->path();
            return *path;
        };
        std::optional<QString> name;
        const auto nameOf = [&]() -> const QString& {
            if (!name)
                name = node->name();
            return *name;
        };
        if (hasText) {
            bool found = nameHoldsText(*node);
            if (!found)
                found = textSpansFolders ? pathOf().contains(p.text, p.sensitivity) : current.textInFolders;
            if (!found)
                continue;
        }
        std::optional<QString> extension;
        const bool accepted = rulesMatch(p, [&](FileSearchField field) -> QStringView {
            switch (field) {
            case FileSearchField::name: return nameOf();
            case FileSearchField::path: return pathOf();
            case FileSearchField::fileExtension:
                if (!extension)
                    extension = node->fileExtension().value_or(QString());
                return *extension;
            }
            return {};
        });
        if (!accepted)
            continue;
        matches.push_back({node->size(), matches.size(), matchedNodes.size()});
        matchedNodes.push_back(node);
    }

    keepLargest(matches, limit);
    std::vector<FSNodePtr> out;
    out.reserve(matches.size());
    for (const Match& m : matches)
        out.emplace_back(matchedNodes[m.item]);
    return out;
}

std::vector<FSNodePtr> searchIndexed(size_t count, const std::function<IndexedFile(size_t)>& entryAt,
                                     const FileSearchQuery& query, int limit, const std::stop_token& stop)
{
    if (query.isEmpty())
        return {};
    const Prepared p = prepare(query);
    const bool hasText = !p.text.isEmpty();
    std::vector<Match> matches;
    for (size_t i = 0; i < count; ++i) {
        throwIfCancelled(stop);
        const IndexedFile entry = entryAt(i);
        const QStringView name = lastPathComponentOf(entry.path);
        if (hasText && !name.contains(p.text, p.sensitivity) && !entry.path.contains(p.text, p.sensitivity))
            continue;
        std::optional<QString> extension;
        const bool accepted = rulesMatch(p, [&](FileSearchField field) -> QStringView {
            switch (field) {
            case FileSearchField::name: return name;
            case FileSearchField::path: return entry.path;
            case FileSearchField::fileExtension:
                if (!extension)
                    extension = pathExtension(name).toLower();
                return *extension;
            }
            return {};
        });
        if (accepted)
            matches.push_back({entry.size, matches.size(), i});
    }

    keepLargest(matches, limit);
    std::vector<FSNodePtr> out;
    out.reserve(matches.size());
    for (const Match& m : matches) {
        const IndexedFile entry = entryAt(m.item);
        out.push_back(FSNode::createIndexed(entry.path.toString(), entry.size));
    }
    return out;
}

QString regexDescription(const FileSearchQuery& query)
{
    const QString flag = query.caseSensitive ? QString() : QStringLiteral("i");
    QStringList parts;
    const QString text = query.text.trimmed();
    if (!text.isEmpty())
        parts << QStringLiteral("name|path: /") + escapedPattern(text) + QLatin1Char('/') + flag;
    QStringList pieces;
    for (const FileSearchRule& rule : query.activeRules())
        pieces << descriptionWord(rule.field) + QStringLiteral(": /") + rule.pattern() + QLatin1Char('/') + flag;
    const QString joined =
        pieces.join(query.combination == FileSearchCombination::any ? QStringLiteral("  OR  ") : QStringLiteral("  AND  "));
    if (!joined.isEmpty())
        parts << joined;
    return parts.join(QStringLiteral("  AND  "));
}

} // namespace drovenkel::FileSearchEngine

#include "analysis/files/FileSearchEngine.h"

#include "analysis/files/PatternLiterals.h"
#include "core/CancellationError.h"
#include "core/PathExtension.h"
#include "platform/ThreadStart.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

namespace drovenkel::FileSearchEngine {

namespace {

struct CompiledRule {
    FileSearchField field;
    QRegularExpression expression;
    PatternLiterals literals; // texts a subject needs before the expression is worth running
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
        p.rules.push_back({rule.field, std::move(expression), requiredLiterals(pattern, query.caseSensitive)});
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
        if (!AsciiNeedle::isAscii(text))
            return;
        m_needle.emplace(text.toStdString(), sensitivity == Qt::CaseInsensitive);
    }

    bool operator()(const FSNode& node) const
    {
        const std::string_view name = node.nativeName();
        if (!m_needle || !AsciiNeedle::isAscii(name))
            return node.name().contains(m_text, m_sensitivity);
        return m_needle->foundIn(name);
    }

private:
    QString m_text;
    Qt::CaseSensitivity m_sensitivity;
    std::optional<AsciiNeedle> m_needle; // none when the text is not plain ASCII
};

// A failed match, including one that hit the engine's match limit, is no match. The rule's
// literals are looked for first: a subject without one of them cannot match.
template <typename QuickSubject, typename Subject>
bool ruleMatches(const CompiledRule& rule, const QuickSubject& quick, Subject&& subject)
{
    return rule.literals.mayMatch(quick) && rule.expression.match(subject()).hasMatch();
}

bool ruleMatches(const CompiledRule& rule, QStringView subject)
{
    return ruleMatches(rule, subject, [subject] { return subject; });
}

// The rules of one candidate, joined by the combination; `matches(rule)` tests one.
template <typename Matches>
bool rulesMatch(const Prepared& p, Matches&& matches)
{
    if (p.rules.empty())
        return true;
    const bool any = p.combination == FileSearchCombination::any;
    for (const CompiledRule& rule : p.rules) {
        const bool matched = matches(rule);
        if (any && matched)
            return true;
        if (!any && !matched)
            return false;
    }
    return !any;
}

template <typename Item> struct Ranked {
    qint64 size;
    size_t order; // position among the matches, for ties
    Item item;    // what matched: a node or an entry index
};
using Match = Ranked<size_t>;
using Hit = Ranked<FSNode*>;

// The `limit` largest matches, equal sizes in the order they were found.
template <typename Item> void keepLargest(std::vector<Ranked<Item>>& matches, int limit)
{
    const size_t keep = std::min(matches.size(), static_cast<size_t>(std::max(limit, 0)));
    const auto larger = [](const Ranked<Item>& a, const Ranked<Item>& b) {
        return a.size != b.size ? a.size > b.size : a.order < b.order;
    };
    std::partial_sort(matches.begin(), matches.begin() + static_cast<std::ptrdiff_t>(keep), matches.end(), larger);
    matches.resize(keep);
}

// Keeps the `limit` largest of the hits offered to it, equal sizes in the order offered, so
// that a query with many hits holds no more than it returns.
class LargestHits {
public:
    explicit LargestHits(int limit) : m_limit(static_cast<size_t>(std::max(limit, 0))) {}

    void offer(qint64 size, FSNode* node)
    {
        const Hit hit{size, m_offered++, node};
        if (m_heap.size() < m_limit) {
            m_heap.push_back(hit);
            std::push_heap(m_heap.begin(), m_heap.end(), ranksBefore);
        } else if (m_limit > 0 && ranksBefore(hit, m_heap.front())) {
            std::pop_heap(m_heap.begin(), m_heap.end(), ranksBefore);
            m_heap.back() = hit;
            std::push_heap(m_heap.begin(), m_heap.end(), ranksBefore);
        }
    }

    // The kept hits, largest first.
    std::vector<Hit> take()
    {
        std::sort_heap(m_heap.begin(), m_heap.end(), ranksBefore);
        return std::move(m_heap);
    }

private:
    static bool ranksBefore(const Hit& a, const Hit& b) { return a.size != b.size ? a.size > b.size : a.order < b.order; }

    size_t m_limit;
    size_t m_offered = 0;
    std::vector<Hit> m_heap; // the last-ranked kept hit on top
};

constexpr unsigned kMostThreads = 4; // as the scan and the analyses after it
constexpr size_t kWantedRuns = 64;    // a few per thread, so that uneven runs even out
constexpr size_t kPiecesPerCut = 8;   // a folder's children are cut into at most this many runs

// Calls `work(i, worker)` for each i of 0 … count - 1, on the calling thread (worker 0) and on
// the further threads of `sharing`, each taking the next i when it is free. The first
// exception ends the handing out and is rethrown once every thread has stopped.
template <typename Work> void shareOut(size_t count, const WalkSharing& sharing, Work&& work)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::exception_ptr error;
    const auto take = [&]() -> std::optional<size_t> {
        const size_t i = failed.load() ? count : next.fetch_add(1);
        return i < count ? std::optional(i) : std::nullopt;
    };
    const auto fail = [&] {
        const std::lock_guard guard(lock);
        if (!error)
            error = std::current_exception();
        failed.store(true);
    };
    const auto drain = [&](unsigned worker) {
        try {
            while (const std::optional<size_t> i = take())
                work(*i, worker);
        } catch (...) {
            fail();
        }
    };
    {
        std::vector<std::jthread> helpers;
        bool called = sharing.threads < 2;
        const auto started = std::chrono::steady_clock::now();
        try {
            while (const std::optional<size_t> i = take()) {
                work(*i, 0);
                if (called || next.load() >= count || std::chrono::steady_clock::now() - started < sharing.aloneFor)
                    continue;
                called = true;
                for (unsigned w = 1; w < sharing.threads; ++w) {
                    auto helper = ThreadStart::tryStart([&drain, w] { drain(w); });
                    if (!helper)
                        break; // fewer threads, same answer
                    helpers.push_back(std::move(*helper));
                }
            }
        } catch (...) {
            fail();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// The search's walk of the tree, as FSNode::leafNodes walks it (depth first, the last child
// first), cut into runs that threads can take apart.
class TreeWalk {
public:
    // A stretch of the walk: the children `begin` … `end - 1` of a folder, met from the last,
    // each with all below it.
    struct Run {
        FSNode* folder;
        size_t begin;
        size_t end;
        bool textInFolders; // the text lies in the path of `folder`
    };

    TreeWalk(const FSNodePtr& root, const Prepared& p)
        : m_root(root.get()), m_hasText(!p.text.isEmpty()), m_textSpansFolders(p.text.contains(QLatin1Char('/'))),
          m_nameHoldsText(p.text, p.sensitivity)
    {
        // A text without "/" lies in a path exactly when it lies in the name of the file or of
        // a folder above it: each folder carries that answer down, so no path is built per file.
        if (m_hasText && !m_textSpansFolders) {
            const QString rootPath = root->path();
            m_textAboveRoot = QStringView(rootPath)
                                  .left(std::max<qsizetype>(rootPath.lastIndexOf(QLatin1Char('/')), 0))
                                  .contains(p.text, p.sensitivity);
            m_textInRoot = rootPath.contains(p.text, p.sensitivity);
        }
    }

    // The walk from the root in runs, in walk order: whole folders and pieces of large ones,
    // cut level by level until there are enough for the threads or nothing is left to cut.
    std::vector<Run> runs() const
    {
        const size_t rootChildren = m_root->children().size();
        if (rootChildren == 0)
            return {{nullptr, 0, 0, m_textAboveRoot}}; // the root alone
        std::vector<Run> runs{{m_root, 0, rootChildren, m_textInRoot}};
        for (bool cut = true; cut && runs.size() < kWantedRuns;) {
            cut = false;
            std::vector<Run> next;
            for (size_t r = 0; r < runs.size(); ++r) {
                const Run& run = runs[r];
                if (next.size() + (runs.size() - r) >= kWantedRuns) {
                    next.insert(next.end(), runs.begin() + static_cast<std::ptrdiff_t>(r), runs.end());
                    break;
                }
                const size_t count = run.end - run.begin;
                if (count > 1) {
                    // The walk meets the last child first, so the last piece comes first.
                    const size_t pieces = std::min(count, kPiecesPerCut);
                    size_t end = run.end;
                    for (size_t k = 0; k < pieces; ++k) {
                        const size_t size = count / pieces + (k < count % pieces ? 1 : 0);
                        next.push_back({run.folder, end - size, end, run.textInFolders});
                        end -= size;
                    }
                    cut = true;
                    continue;
                }
                FSNode* child = count == 1 ? run.folder->children()[run.begin].get() : nullptr;
                if (child && !child->children().empty()) {
                    next.push_back({child, 0, child->children().size(), textBelow(*child, run.textInFolders)});
                    cut = true;
                } else {
                    next.push_back(run);
                }
            }
            runs = std::move(next);
        }
        return runs;
    }

    // Offers the matches of one run to `out`, in walk order.
    void walk(const Run& run, const Prepared& p, LargestHits& out, const std::stop_token& stop) const
    {
        struct Pending {
            FSNode* node;
            bool textInFolders; // the text lies in the path of the folder holding the node
        };
        std::vector<Pending> stack;
        if (!run.folder)
            stack.push_back({m_root, run.textInFolders});
        else
            for (size_t i = run.begin; i < run.end; ++i)
                stack.push_back({run.folder->children()[i].get(), run.textInFolders});

        while (!stack.empty()) {
            const Pending current = stack.back();
            stack.pop_back();
            FSNode* node = current.node;
            const auto& children = node->children();
            if (!children.empty()) {
                const bool below = textBelow(*node, current.textInFolders);
                for (const FSNodePtr& child : children)
                    stack.push_back({child.get(), below});
                continue;
            }
            if (node->isDirectory())
                continue;
            throwIfCancelled(stop);
            if (matches(*node, current.textInFolders, p))
                out.offer(node->size(), node);
        }
    }

private:
    // Whether the text lies in the path of a folder met on the walk below the root.
    bool textBelow(const FSNode& folder, bool textInFolders) const
    {
        if (&folder == m_root)
            return m_textInRoot;
        return textInFolders || (m_hasText && !m_textSpansFolders && m_nameHoldsText(folder));
    }

    bool matches(const FSNode& node, bool textInFolders, const Prepared& p) const
    {
        std::optional<QString> path;
        const auto pathOf = [&]() -> const QString& {
            if (!path)
                path = node.path();
            return *path;
        };
        if (m_hasText) {
            bool found = m_nameHoldsText(node);
            if (!found)
                found = m_textSpansFolders ? pathOf().contains(p.text, p.sensitivity) : textInFolders;
            if (!found)
                return false;
        }
        std::optional<QString> name;
        std::optional<QString> extension;
        return rulesMatch(p, [&](const CompiledRule& rule) {
            switch (rule.field) {
            case FileSearchField::name:
                // The literals are looked for in the name's bytes, before the name is made.
                return ruleMatches(rule, node.nativeName(), [&]() -> QStringView {
                    if (!name)
                        name = node.name();
                    return *name;
                });
            case FileSearchField::path: return ruleMatches(rule, pathOf());
            case FileSearchField::fileExtension:
                if (!extension)
                    extension = node.fileExtension().value_or(QString());
                return ruleMatches(rule, *extension);
            }
            return false;
        });
    }

    FSNode* m_root;
    bool m_hasText;
    bool m_textSpansFolders;
    bool m_textAboveRoot = false; // in the folder holding the root
    bool m_textInRoot = false;    // in the root's own path
    NameTest m_nameHoldsText;
};

} // namespace

WalkSharing WalkSharing::standard()
{
    return {std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads), std::chrono::milliseconds(1)};
}

std::vector<FSNodePtr> search(const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop)
{
    return search(root, query, limit, stop, WalkSharing::standard());
}

std::vector<FSNodePtr> search(const FSNodePtr& root, const FileSearchQuery& query, int limit, const std::stop_token& stop,
                              const WalkSharing& sharing)
{
    if (query.isEmpty() || !root)
        return {};
    const Prepared p = prepare(query);
    const TreeWalk walk(root, p);
    const std::vector<TreeWalk::Run> runs = walk.runs();

    // Each run keeps its `limit` largest matches, largest first: no other match can be among
    // the largest of the whole tree.
    std::vector<std::vector<Hit>> found(runs.size());
    const WalkSharing used{static_cast<unsigned>(std::min<size_t>(std::max(sharing.threads, 1u), runs.size())),
                           sharing.aloneFor};
    // An expression of its own for every further thread: a shared one takes a lock per match.
    std::vector<std::optional<Prepared>> own(used.threads);
    shareOut(runs.size(), used, [&](size_t i, unsigned worker) {
        if (worker > 0 && !own[worker])
            own[worker] = prepare(query);
        LargestHits largest(limit);
        walk.walk(runs[i], worker > 0 ? *own[worker] : p, largest, stop);
        found[i] = largest.take();
    });

    // The runs' lists merged, taking the largest head each time. The runs are cut from the walk
    // in order, so of two heads of one size the one of the earlier run came first in the walk.
    std::vector<size_t> next(runs.size(), 0);
    const auto comesLater = [&](size_t a, size_t b) {
        const qint64 sizeA = found[a][next[a]].size;
        const qint64 sizeB = found[b][next[b]].size;
        return sizeA != sizeB ? sizeA < sizeB : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(comesLater)> heads(comesLater);
    for (size_t i = 0; i < runs.size(); ++i)
        if (!found[i].empty())
            heads.push(i);
    std::vector<FSNodePtr> out;
    while (!heads.empty() && out.size() < static_cast<size_t>(std::max(limit, 0))) {
        const size_t i = heads.top();
        heads.pop();
        out.emplace_back(found[i][next[i]].item);
        if (++next[i] < found[i].size())
            heads.push(i);
    }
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
        const bool accepted = rulesMatch(p, [&](const CompiledRule& rule) {
            switch (rule.field) {
            case FileSearchField::name: return ruleMatches(rule, name);
            case FileSearchField::path: return ruleMatches(rule, entry.path);
            case FileSearchField::fileExtension:
                if (!extension)
                    extension = pathExtension(name).toLower();
                return ruleMatches(rule, *extension);
            }
            return false;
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

#include "analysis/files/FileCategoryScanner.h"

#include "analysis/vm/VMScanner.h"
#include "core/SaturatingMath.h"
#include "platform/DiagnosticLog.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

namespace drovenkel {

namespace {

const QString kFileCategoryComponent = QStringLiteral("FileCategoryScanner");
constexpr size_t kCategoryCancelInterval = 4096;

struct ExtensionClass {
    FileCategory category = FileCategory::other;
    bool package = false; // a folder with this extension counts as one file
};

ExtensionClass classify(const QString& lowerExtension)
{
    return {fileCategoryForExtension(lowerExtension), VMScanner::packageExtensions().contains(lowerExtension)};
}

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

// The running totals of one call. Extensions are classified from the name's bytes through a
// small memo, so a walk over a million files builds no text per file.
class Tally {
public:
    // Folders: whether to count it as one file instead of walking into it.
    bool isPackage(const FSNode& folder) { return classOf(folder).package; }

    void count(FSNode* node)
    {
        Slot& slot = m_slots[static_cast<size_t>(classOf(*node).category)];
        slot.total = saturatingAdd(slot.total, node->size());
        ++slot.count;
        addTop(slot, node);
    }

    std::vector<FileCategoryResult> results() const
    {
        std::vector<FileCategoryResult> out;
        for (size_t i = 0; i < m_slots.size(); ++i) {
            const Slot& slot = m_slots[i];
            if (slot.total <= 0)
                continue;
            std::vector<FSNode*> top = slot.top;
            std::stable_sort(top.begin(), top.end(), [](const FSNode* a, const FSNode* b) { return a->size() > b->size(); });
            FileCategoryResult r;
            r.id = static_cast<FileCategory>(i);
            r.totalSize = slot.total;
            r.fileCount = slot.count;
            r.topNodes.reserve(top.size());
            for (FSNode* n : top)
                r.topNodes.emplace_back(n);
            out.push_back(std::move(r));
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const FileCategoryResult& a, const FileCategoryResult& b) { return a.totalSize > b.totalSize; });
        return out;
    }

private:
    struct Slot {
        qint64 total = 0;
        qint64 count = 0;
        std::vector<FSNode*> top; // in the order the nodes came
        qint64 smallest = 0;      // of `top` once it is full
    };

    // Appends the node; at 51 nodes the smallest goes, the first of equal ones. A full list
    // is left alone by a node smaller than all it holds, which is what the removal would do.
    static void addTop(Slot& slot, FSNode* node)
    {
        if (slot.top.size() == FileCategoryScanner::kTopNodeLimit && node->size() < slot.smallest)
            return;
        slot.top.push_back(node);
        if (slot.top.size() > FileCategoryScanner::kTopNodeLimit) {
            auto smallest = slot.top.begin();
            for (auto it = slot.top.begin() + 1; it != slot.top.end(); ++it)
                if ((*it)->size() < (*smallest)->size())
                    smallest = it;
            slot.top.erase(smallest);
        }
        if (slot.top.size() == FileCategoryScanner::kTopNodeLimit) {
            qint64 least = slot.top.front()->size();
            for (const FSNode* n : slot.top)
                least = std::min(least, n->size());
            slot.smallest = least;
        }
    }

    ExtensionClass classOf(const FSNode& node)
    {
        if (node.hasStoredFileExtension())
            return classify(node.fileExtension().value_or(QString()));
        // The rule of pathExtension: the part after the last dot, none for a leading only dot
        // or a trailing dot.
        const std::string_view name = node.nativeName();
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
            return {};
        const std::string_view extension = name.substr(dot + 1);
        const auto it = m_memo.find(extension);
        if (it != m_memo.end())
            return it->second;
        const QString text = QFile::decodeName(QByteArray(extension.data(), static_cast<qsizetype>(extension.size())));
        const ExtensionClass c = classify(text.toLower());
        m_memo.emplace(std::string(extension), c);
        return c;
    }

    std::array<Slot, 10> m_slots{};
    std::unordered_map<std::string, ExtensionClass, StringHash, std::equal_to<>> m_memo;
};

static_assert(static_cast<size_t>(FileCategory::other) == 9, "one slot per category");

} // namespace

std::vector<FileCategoryResult> FileCategoryScanner::scan(const FSNodePtr& root, const std::stop_token& stop) const
{
    DiagnosticLog::shared().info(QStringLiteral("Kategorie-Analyse gestartet"), kFileCategoryComponent);
    Tally tally;
    std::vector<FSNode*> stack;
    if (root)
        stack.push_back(root.get());
    size_t visited = 0;
    while (!stack.empty()) {
        if (++visited % kCategoryCancelInterval == 0 && stop.stop_requested())
            break;
        FSNode* node = stack.back();
        stack.pop_back();
        if (!node->isDirectory()) {
            tally.count(node);
        } else if (tally.isPackage(*node)) {
            tally.count(node);
        } else {
            // Reversed, so that children are visited in their stored order.
            const auto& children = node->children();
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    std::vector<FileCategoryResult> results = tally.results();
    DiagnosticLog::shared().info(QStringLiteral("Kategorie-Analyse abgeschlossen"), kFileCategoryComponent,
                                 {{QStringLiteral("categories"), QString::number(results.size())}});
    return results;
}

std::vector<FileCategoryResult> FileCategoryScanner::categorize(const std::vector<FSNodePtr>& nodes,
                                                                const std::stop_token& stop) const
{
    Tally tally;
    for (const FSNodePtr& node : nodes) {
        if (!node || node->isDirectory())
            continue;
        if (stop.stop_requested())
            return {};
        tally.count(node.get());
    }
    return tally.results();
}

} // namespace drovenkel

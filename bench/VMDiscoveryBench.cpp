// drovenkel-bench vm-discovery [NODES]: virtual-machine discovery over a synthetic scanned tree
// of about NODES nodes (default 1,000,000), on one thread, as one JSON line.

#include "BenchCommand.h"

#include "analysis/vm/VMScanner.h"
#include "core/JsonCoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

using namespace drovenkel;

namespace {

// The parent takes the node over, and the returned pointer is good for as long as the tree holds
// it. It is read before the move, which leaves node empty.
FSNode* add(FSNode* parent, const std::string& name, bool isDirectory, qint64 size)
{
    FSNodePtr node = FSNode::createChild(parent, name, isDirectory, size, std::nullopt, std::nullopt);
    // Nodes alive at the same time have different addresses, which gives each one its own
    // identifier without a counter. Address 0x5010 becomes 0x501.
    node->setDocumentIdentifier(static_cast<qint64>(reinterpret_cast<quintptr>(node.get()) >> 4));
    FSNode* raw = node.get();
    parent->addChild(std::move(node));
    return raw;
}

// Children are summed before their folder, whose earlier size is overwritten. A folder with files
// of 4096 and 4097 bytes gets 8193.
qint64 sumSizes(FSNode* node)
{
    if (!node->isDirectory())
        return node->size();
    qint64 sum = 0;
    for (const auto& c : node->children())
        sum += sumSizes(c.get());
    node->setSize(sum);
    return sum;
}

// A home folder of project trees (folders of 20 files, 4 levels), with a machine bundle, a
// configuration folder, a loose image and a provider folder every so often.
FSNodePtr syntheticTree(qint64 wanted, qint64& nodes)
{
    FSNodePtr root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/bench")), QStringLiteral("bench"), true, 0, {}, {});
    nodes = 1;
    static const char* const names[] = {"main.cpp", "README.md", "photo.jpg", "data.bin", "index.js", "notes.txt",
                                        "Makefile", "package.json", "image.img", "archive.tar"};
    // The target is checked before each project, source folder and module, never inside a module,
    // so the tree can end somewhat larger than wanted. A full project without extras has 1 + 10 +
    // 100 + 2,000 = 2,111 nodes.
    for (int project = 0; nodes < wanted; ++project) {
        FSNode* p = add(root.get(), "project-" + std::to_string(project), true, 0);
        ++nodes;
        for (int a = 0; a < 10 && nodes < wanted; ++a) {
            FSNode* d1 = add(p, "src" + std::to_string(a), true, 0);
            ++nodes;
            for (int b = 0; b < 10 && nodes < wanted; ++b) {
                FSNode* d2 = add(d1, "module" + std::to_string(b), true, 0);
                ++nodes;
                // The number in front keeps the 20 names distinct, as the list has only ten: files
                // 3 and 13 become 3data.bin and 13data.bin.
                for (int f = 0; f < 20; ++f, ++nodes)
                    add(d2, std::to_string(f) + names[f % 10], false, 4096 + f);
            }
        }
        // Project 0 passes this test and the one for 25, so even a small tree holds one of each
        // kind.
        if (project % 10 == 0) {
            FSNode* vm = add(p, "Linux.utm", true, 0);
            add(vm, "config.plist", false, 4096);
            FSNode* data = add(vm, "Data", true, 0);
            add(data, "disk.qcow2", false, 1 << 30);
            FSNode* box = add(p, "Box", true, 0);
            add(box, "Box.vbox", false, 4096);
            add(box, "Box.vdi", false, 1 << 28);
            add(p, "loose.raw", false, 1 << 21);
            nodes += 9;
        }
        if (project % 25 == 0) {
            FSNode* lima = add(p, ".lima", true, 0);
            for (int f = 0; f < 50; ++f, ++nodes)
                add(add(lima, "vm" + std::to_string(f), true, 0), "basedisk", false, 1 << 20);
            // The loop counted the 50 disks; this adds their 50 folders and the .lima folder
            // itself.
            nodes += 51;
        }
    }
    // Folders were created with size 0, so the sums have to wait until every file is in place.
    sumSizes(root.get());
    return root;
}

int runVMDiscovery(const std::vector<std::string>& args)
{
    const qint64 wanted = args.empty() ? 1'000'000 : std::stoll(args[0]);
    qint64 nodes = 0;
    const FSNodePtr tree = syntheticTree(wanted, nodes);

    VMScanner scanner;
    std::vector<double> rounds;
    VMInventory inventory;
    // Building the tree stays outside the clock. Each round replaces the inventory, so from the
    // second round on the time includes releasing the one before.
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        inventory = scanner.scan(tree);
        rounds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(rounds.begin(), rounds.end());
    const double seconds = rounds[rounds.size() / 2];
    // The time is scaled to a million nodes so that trees of different sizes compare: 0.3 seconds
    // over 2,000,000 nodes gives 150. The target is printed for the reader and does not affect the
    // exit status.
    const nlohmann::ordered_json line{{"bench", "vm-discovery"},
                                      {"nodes", nodes},
                                      {"seconds", seconds},
                                      {"msPerMillionNodes", seconds * 1000.0 * 1'000'000.0 / static_cast<double>(nodes)},
                                      {"targetMsPerMillionNodes", 150},
                                      {"machines", inventory.machines.size()},
                                      {"unassignedDisks", inventory.unassignedDisks.size()},
                                      {"providerStorage", inventory.providerStorage.size()},
                                      {"peakRssKiB", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

const BenchRegistration vmDiscoveryRegistration("vm-discovery", "[NODES]", runVMDiscovery);

} // namespace

#include "engine/dev_artifact.h"

#include <gtest/gtest.h>

#include "engine/disk_scanner.h"
#include "engine/risk_catalog.h"
#include "engine/scan_tree.h"

namespace nimbrel {
namespace {

TEST(DevArtifactRule, NamesAndMarkers) {
    test::ScanTree tree;
    for (const char* marker :
         {"kts/build.gradle.kts", "both/Cargo.toml", "both/pom.xml", "maven/pom.xml", "py2/.venv/pyvenv.cfg",
          "py3/venv/pyvenv.cfg", "py4/pyvenv.cfg", "ios/Podfile", "swift/Package.swift"})
        tree.file(marker);
    const std::pair<const char*, const char*> cases[] = {
        {"web/node_modules", "Node.js dependencies"},
        {"web/Node_Modules", nullptr},
        {"kts/build", "Gradle build"},
        {"plain/build", nullptr},
        {"both/target", "Rust build"},
        {"maven/target", "Maven build"},
        {"bare/target", nullptr},
        {"py/venv", nullptr},
        {"py2/.venv", "Python virtualenv"},
        {"py3/venv", "Python virtualenv"},
        {"py4/venv", nullptr},  // its marker lies beside it, not inside
        {"x/y/DerivedData", "Xcode DerivedData"},
        {"ios/Pods", "CocoaPods"},
        {"other/Pods", nullptr},
        {"swift/.build", "Swift build"},
    };
    for (const auto& [relative, label] : cases) {
        std::string path = tree.folder(relative);
        std::string name = path.substr(path.rfind('/') + 1);
        auto kind = DevArtifactRule::match(name, path);
        if (label)
            EXPECT_EQ(kind, std::optional<std::string>(label)) << relative;
        else
            EXPECT_FALSE(kind) << relative << " -> " << *kind;
    }
    // Names that need no marker match wherever they are, even where nothing exists.
    EXPECT_EQ(DevArtifactRule::match(".turbo", "/nowhere/.turbo"),
              std::optional<std::string>("Turborepo cache"));
}

// A folder named like a product that is a repository is a repository: the scan lists no product for
// it (so Deep Clean neither shows nor selects it), and its verdict needs no probe from the window.
TEST(DevArtifactRule, ARepositoryIsNoBuildProduct) {
    test::ScanTree t;
    t.file("projects/node_modules/.git/HEAD", 10);
    t.file("projects/node_modules/left-pad/index.js", 3000);
    t.file("web/node_modules/a/index.js", 3000);
    CancelToken token;
    const auto r = DiskScanner::scan(t.root(), test::withoutVolumes(), 1, token, nullptr);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->artifacts().size(), 1u);
    EXPECT_EQ(r->artifacts()[0].path, t.path("web/node_modules"));
    const std::pair<const char*, const char*> cases[] = {
        {"projects/node_modules", "Git repository"},
        {"web/node_modules", "Build output"},
    };
    for (const auto& [relative, title] : cases) {
        const auto node = r->node(t.path(relative));
        ASSERT_TRUE(node) << relative;
        const KnownRisk known =
            RiskCatalog::assessKnown(node->path(), true, node->artifactKind().has_value(), std::nullopt);
        EXPECT_EQ(known.risk.title, title) << relative;
        EXPECT_FALSE(known.awaitsProbe) << relative;
    }
}

}  // namespace
}  // namespace nimbrel

#include "views/shell/main_window.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <functional>

#include "engine/demo.h"
#include "focus_walk.h"
#include "model/cleanup_model.h"
#include "shell_fixture.h"
#include "support/motion_scopes.h"
#include "test_items.h"
#include "theme/appearance.h"
#include "theme/chip.h"
#include "theme/chrome.h"
#include "theme/fading_scroll.h"
#include "theme/icon_button.h"
#include "theme/nimbrel_button.h"
#include "theme/shrinking_scroll.h"
#include "twin_sets.h"
#include "views/deepclean/steam_view.h"
#include "views/files/file_list_body.h"
#include "views/files/files_view.h"
#include "views/files/review_sheet.h"
#include "views/kit/area_header.h"
#include "views/kit/focus_order.h"
#include "views/kit/item_row.h"
#include "views/kit/junk_contents_list.h"
#include "views/kit/lazy_rows.h"
#include "views/kit/modal_host.h"
#include "views/kit/selection_bar.h"
#include "views/kit/shelf.h"
#include "views/shell/area_switcher.h"
#include "views/shell/nimbrel_commands.h"
#include "views/shell/root_view.h"
#include "views/shell/settings_view.h"
#include "views/shell/top_bar.h"
#include "views/space/explorer_header.h"
#include "views/space/explorer_model.h"
#include "views/space/space_view.h"

namespace nimbrel {
namespace {

class MainWindowTest : public ShellFixture {};

TEST_F(MainWindowTest, ReopeningBuildsAFreshRootView) {
    NimbrelCommands commands(*state_, {});
    MainWindow window(*state_, commands);
    EXPECT_EQ(AppearanceOf::widget(&window), Appearance::dark);
    EXPECT_TRUE(window.actions().contains(commands.scanHome()));
    EXPECT_TRUE(window.actions().contains(commands.areaActions()[1]));

    window.bringForward();
    QPointer<RootView> first = window.rootView();
    state_->setSection(SidebarItem::old);
    window.bringForward();
    EXPECT_EQ(window.rootView(), first.data()) << "an open window keeps its content";

    QSignalSpy rebuilt(&window, &MainWindow::rootViewCreated);
    window.close();
    window.bringForward();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(window.rootView(), nullptr);
    EXPECT_EQ(rebuilt.count(), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.rootView()->detailSection(), SidebarItem::old) << "the state still says which section";
}

TEST(MainWindowSize, TheFirstSizeFitsTheScreensFreeArea) {
    const QSize main(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight);
    const QSize mainLeast(MainWindow::kMinWidth, MainWindow::kMinHeight);
    const QSize settings(SettingsView::kWidth, SettingsView::kHeight);
    const QSize settingsLeast(SettingsView::kWidth, SettingsView::kMinHeight);
    constexpr int fw = MainWindow::kFrameAllowanceWidth, fh = MainWindow::kFrameAllowanceHeight;
    struct Case {
        QRect area;  // the screen's free area
        QSize wanted, least;
        QSize expected;
    } cases[] = {
        {{0, 0, 2560, 1400}, main, mainLeast, main},
        // 1920x1080 at 1.5 with a panel: the selection bar at the bottom must be on the screen.
        {{0, 32, 1280, 720 - 32}, main, mainLeast, {main.width(), 720 - 32 - fh}},
        {{0, 0, 1024, 768}, main, mainLeast, {1024 - fw, 768 - fh}},
        {{0, 0, 1366, 768}, main, mainLeast, {main.width(), 768 - fh}},
        {{0, 0, 800, 600}, main, mainLeast, mainLeast},  // never below the minimum
        // Settings keeps its width and grows no taller than the free area (its content scrolls).
        {{0, 0, 1440, 900}, settings, settingsLeast, settings},
        {{0, 0, 1280, 720}, settings, settingsLeast, {settings.width(), 720 - fh}},
        {{0, 27, 1366, 768 - 27 - 40}, settings, settingsLeast, {settings.width(), 768 - 27 - 40 - fh}},
        {{0, 0, 1024, 400}, settings, settingsLeast, settingsLeast},
    };
    for (const Case& c : cases) {
        const QRect first = MainWindow::firstGeometry(c.area, c.wanted, c.least);
        EXPECT_EQ(first.size(), c.expected) << c.area.width() << "x" << c.area.height();
        // The frame lies inside the area wherever the window fits it.
        const QRect frame(first.topLeft(), first.size() + QSize(fw, fh));
        if (frame.height() <= c.area.height() && frame.width() <= c.area.width()) {
            EXPECT_TRUE(c.area.contains(frame)) << c.area.width() << "x" << c.area.height();
        }
        EXPECT_GE(first.top(), c.area.top());
    }
}

TEST_F(MainWindowTest, EveryCommandIsInAVisibleMenuWithItsShortcut) {
    Chrome::install();
    NimbrelCommands commands(*state_, {});
    MainWindow window(*state_, commands);
    window.bringForward();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.menuBar()->isVisible());
    QList<QAction*> inMenus;
    for (QAction* title : window.menuBar()->actions())
        if (title->menu()) inMenus += title->menu()->actions();
    for (QAction* command : commands.allActions())
        EXPECT_TRUE(inMenus.contains(command)) << command->text().toStdString();
    // The Go menu's section entries have no shortcut, so the menu is their only way in; no two
    // entries of a menu read the same.
    EXPECT_EQ(commands.sectionActions().size(), 3u);
    for (QAction* title : window.menuBar()->actions()) {
        QStringList texts;
        for (QAction* a : title->menu()->actions())
            if (!a->isSeparator()) texts << a->text();
        EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(QKeySequence::mnemonic(title->text()).isEmpty())
            << "Alt opens " << title->text().toStdString();
    }
    // The menus are drawn in the dark theme, and show the shortcuts beside the titles.
    QMenu* go = window.menuBar()->actions().last()->menu();
    go->ensurePolished();
    EXPECT_FALSE(go->styleSheet().isEmpty());
    EXPECT_LT(go->palette().color(QPalette::Window).lightness(), 60);
    EXPECT_FALSE(commands.areaActions()[0]->shortcut().isEmpty());
}

// The demo's window, shown and active on instant animations, for the keyboard's tests.
class MainWindowKeysTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        state_->setResult(Demo::scanResult(0));
        state_->cleanup().loadDemo();
        commands_ = std::make_unique<NimbrelCommands>(*state_, NimbrelCommands::Hooks{});
        window_ = std::make_unique<MainWindow>(*state_, *commands_);
        window_->resize(1240, 700);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        commands_.reset();
        MainWindowTest::TearDown();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    void press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(focused(), Qt::Key(key));
            settle();
        }
    }
    QWidget* card() const {
        auto* host = qobject_cast<ModalHost*>(window_->rootView()->modalHost());
        return host ? host->card() : nullptr;
    }
    // One Tab leaves `list`, Shift+Tab comes back and one more leaves it backwards, Tab comes back;
    // inside, Down moves and keeps to the list past its end, and (from its first stop, where the
    // keyboard starts unless `start` says) Up stays at the top.
    void expectListIsOneStop(const std::string& name, QWidget* list, QWidget* start = nullptr) {
        SCOPED_TRACE(name);
        ASSERT_NE(list, nullptr);
        const std::vector<QWidget*> stops = FocusOrder::stops(list);
        ASSERT_GE(stops.size(), 2u);
        const bool atFirst = !start;
        if (atFirst) start = stops.front();
        ASSERT_TRUE(list->isAncestorOf(start));
        start->setFocus(Qt::TabFocusReason);
        if (atFirst) {
            press(Qt::Key_Up);
            EXPECT_EQ(focused(), start) << "Up at the first row";
        }
        press(Qt::Key_Down);
        EXPECT_TRUE(list->isAncestorOf(focused()) && (!atFirst || focused() != start))
            << "Down moves in the list";
        press(Qt::Key_Tab);
        EXPECT_FALSE(list->isAncestorOf(focused())) << "one Tab leaves";
        press(Qt::Key_Backtab);
        EXPECT_TRUE(list->isAncestorOf(focused())) << "Shift+Tab comes back";
        press(Qt::Key_Backtab);
        EXPECT_FALSE(list->isAncestorOf(focused())) << "one Shift+Tab leaves";
        press(Qt::Key_Tab);
        EXPECT_TRUE(list->isAncestorOf(focused())) << "Tab comes back";
        press(Qt::Key_Down, int(stops.size()) + 12);
        EXPECT_TRUE(list->isAncestorOf(focused())) << "Down past the end";
    }
    SelectionBar* selectionBar() const {
        return qobject_cast<SelectionBar*>(window_->rootView()->selectionBar());
    }

    InstantAnimations instant_;
    std::unique_ptr<NimbrelCommands> commands_;
    std::unique_ptr<MainWindow> window_;
};

// Tab goes round each area in reading order: the top bar left to right, the header's tabs, the
// toolbar, each list as one stop, then the selection bar. Every stop is on screen and shows its
// focus whole; nothing takes the focus without showing it.
TEST_F(MainWindowKeysTest, TabGoesRoundEachAreaInReadingOrder) {
    MainWindow& window = *window_;
    const auto& files = state_->result()->files();
    state_->queue().add(ExplorerEntry::fromFile(files.back()).cleanItem());
    TopBar* top = window.rootView()->topBar();
    SelectionBar* bar = selectionBar();
    ASSERT_NE(bar, nullptr);
    const std::vector<QWidget*> topBar = {
        top->areaSwitcher()->pill(Area::space), top->areaSwitcher()->pill(Area::files),
        top->areaSwitcher()->pill(Area::steam), top->scanButton(), top->settingsButton()};
    const auto at = [](const std::vector<QWidget*>& stops, QWidget* w) {
        return std::find(stops.begin(), stops.end(), w) - stops.begin();
    };
    for (SidebarItem section : kAllSidebarItems) {
        state_->setSection(section);
        settle();
        if (section == SidebarItem::cleanup) {
            window.findChild<SteamView*>()->toggle("caches");
            settle();
        }
        if (section == SidebarItem::largest) {
            // Rows built out of their order: scrolled to the end, then back to the top.
            QScrollBar* scroll = window.findChild<BiggestShelves*>()->body()->scroll()->verticalScrollBar();
            scroll->setValue(scroll->maximum());
            settle();
            scroll->setValue(0);
            settle();
        }
        const std::vector<QWidget*> stops =
            testing::walkTab(&window, &window, window.rootView(), rawValue(section));
        ASSERT_GE(stops.size(), topBar.size() + 2) << rawValue(section);
        EXPECT_EQ(std::vector<QWidget*>(stops.begin(), stops.begin() + long(topBar.size())), topBar)
            << rawValue(section);
        EXPECT_EQ(std::vector<QWidget*>(stops.end() - 2, stops.end()),
                  (std::vector<QWidget*>{bar->clearButton(), bar->reviewButton()}))
            << rawValue(section);
        if (section == SidebarItem::overview) {
            LayoutSwitch* layouts = window.findChild<SpaceView*>()->toolbar()->layoutSwitch();
            EXPECT_LT(at(stops, layouts->segment(0)), long(stops.size()));
            EXPECT_EQ(at(stops, layouts->segment(1)), at(stops, layouts->segment(0)) + 1);
        }
        if (section == SidebarItem::cleanup) {
            // Space ticks the entry of an open location's contents that the arrows are on.
            auto* contents = window.findChild<JunkContentsList*>();
            ASSERT_NE(contents, nullptr);
            contents->setFocus(Qt::TabFocusReason);
            QTest::keyClick(contents, Qt::Key_Down);
            QTest::keyClick(contents, Qt::Key_Space);
            const std::string second = Demo::cacheContents()[1].path;
            EXPECT_TRUE(state_->queue().contains(second));
            QTest::keyClick(contents, Qt::Key_Space);
            EXPECT_FALSE(state_->queue().contains(second));
        }
        auto* tabs = window.rootView()->findChild<AreaTabs*>();
        if (section == SidebarItem::largest || section == SidebarItem::old ||
            section == SidebarItem::duplicates) {
            ASSERT_NE(tabs, nullptr);
            for (size_t i = 0; i < tabs->items().size(); ++i)
                EXPECT_EQ(at(stops, tabs->tab(tabs->items()[i])), long(topBar.size() + i))
                    << rawValue(section);
        }
        if (section == SidebarItem::largest) {
            // The first row's tick follows the last kind chip, and the list is that one stop.
            auto* shelves = window.findChild<BiggestShelves*>();
            LazyRows* rows = shelves->shelfCard()->rows();
            auto* first = qobject_cast<ItemRow*>(rows->rowWidget(0));
            ASSERT_NE(first, nullptr);
            const auto chips = shelves->findChildren<Chip*>();
            ASSERT_FALSE(chips.empty());
            EXPECT_EQ(at(stops, first->check()), at(stops, chips.back()) + 1);
            EXPECT_FALSE(rows->isAncestorOf(stops[size_t(at(stops, first->check()) + 1)]));
            // A tab pressed from the keyboard: the keyboard stays on it in the new section's header.
            tabs->tab(SidebarItem::old)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tabs->tab(SidebarItem::old), Qt::Key_Return);
            settle();
            ASSERT_EQ(state_->section(), SidebarItem::old);
            auto* shown = window.findChild<ForgottenShelves*>()->findChild<AreaTabs*>();
            EXPECT_EQ(QApplication::focusWidget(), shown->tab(SidebarItem::old));
        }
    }
}

// The review goes round its own controls: the acknowledgement and its list, then Cancel, and once
// the acknowledgement is given, Forever and the Trash.
TEST_F(MainWindowKeysTest, TheReviewsTabGoesRoundItsOwnControls) {
    // An item whose loss needs acknowledging.
    state_->queue().add(testItem(std::string(kHome) + "/Work/server.pem", 4000));
    state_->nimbrelise();
    settle();
    auto* sheet = qobject_cast<ReviewSheet*>(card());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->acknowledgementCheck(), nullptr);
    // The removal buttons wait for the acknowledgement; once given, they come last.
    for (const bool acknowledged : {false, true}) {
        sheet->setAcknowledged(acknowledged);
        settle();
        const std::vector<QWidget*> stops = testing::walkTab(window_.get(), sheet, sheet, "review");
        std::vector<QWidget*> last{sheet->cancelButton()};
        if (acknowledged) last.insert(last.end(), {sheet->foreverButton(), sheet->trashButton()});
        ASSERT_GE(stops.size(), last.size() + 2);
        EXPECT_EQ(stops.front(), sheet->acknowledgementCheck());
        EXPECT_EQ(std::vector<QWidget*>(stops.end() - long(last.size()), stops.end()), last);
    }
    state_->setIsReviewing(false);
}

// Scrolled halfway, Tab from the control before a list lands on the first row that shows, not on
// rows the list keeps built out of sight; Shift+Tab from the selection bar comes back there, and
// once that row is scrolled away, lands on the last row that shows.
TEST_F(MainWindowKeysTest, TabEntersAScrolledListAtWhatShows) {
    MainWindow& window = *window_;
    state_->queue().add(ExplorerEntry::fromFile(state_->result()->files().back()).cleanItem());
    SelectionBar* bar = selectionBar();
    ASSERT_NE(bar, nullptr);
    for (SidebarItem section : {SidebarItem::largest, SidebarItem::old}) {
        SCOPED_TRACE(rawValue(section));
        state_->setSection(section);
        settle();
        FileListBody* body = nullptr;
        for (FileListBody* b : window.findChildren<FileListBody*>())
            if (b->isVisible()) body = b;
        ASSERT_TRUE(body && body->shelf());
        FadingScroll* scroll = body->scroll();
        QScrollBar* scrollBar = scroll->verticalScrollBar();
        ASSERT_GT(scrollBar->maximum(), 0);
        LazyRows* rows = body->shelf()->rows();
        const auto shownTicks = [&] {
            std::vector<QWidget*> shown;
            for (int i = 0; i < rows->count(); ++i)
                if (auto* row = qobject_cast<ItemRow*>(rows->rowWidget(i));
                    row && scroll->viewport()->rect().contains(QRect(
                               row->check()->mapTo(scroll->viewport(), QPoint(0, 0)), row->check()->size())))
                    shown.push_back(row->check());
            return shown;
        };
        scrollBar->setValue(scrollBar->maximum() / 2);
        settle();
        const std::vector<QWidget*> half = shownTicks();
        ASSERT_FALSE(half.empty());
        const std::vector<QWidget*> stops = FocusOrder::stops(&window);
        const auto into = std::find_if(stops.begin(), stops.end(),
                                       [&](QWidget* w) { return scroll->widget()->isAncestorOf(w); });
        ASSERT_NE(into, stops.begin());
        QWidget* before = *(into - 1);
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(focused(), half.front());
        bar->clearButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar->clearButton(), Qt::Key_Backtab);
        EXPECT_EQ(focused(), half.front());
        scrollBar->setValue(scrollBar->maximum());
        settle();
        const std::vector<QWidget*> end = shownTicks();
        ASSERT_FALSE(end.empty());
        ASSERT_EQ(std::find(end.begin(), end.end(), half.front()), end.end());
        bar->clearButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar->clearButton(), Qt::Key_Backtab);
        EXPECT_EQ(focused(), end.back());
    }
}

// Every list is one stop of Tab, as a list painted as one widget is (Tab once walked Biggest row by
// row, about 50 presses to the selection bar), and its arrows keep to it (Down past the last row
// once went on to the bar below, where Space cleared the selection).
TEST_F(MainWindowKeysTest, EveryListOfTheAreasIsOneStopAndItsArrowsKeepToIt) {
    MainWindow& window = *window_;
    state_->queue().add(ExplorerEntry::fromFile(state_->result()->files().front()).cleanItem());
    const auto section = [&](SidebarItem s) {
        state_->setSection(s);
        settle();
    };
    section(SidebarItem::largest);
    expectListIsOneStop("biggest", window.findChild<BiggestShelves*>()->shelfCard()->rows());
    section(SidebarItem::old);
    expectListIsOneStop("forgotten", window.findChild<ForgottenShelves*>()->shelfCard()->rows());
    section(SidebarItem::duplicates);
    auto* twins = window.findChild<TwinShelves*>();
    ASSERT_TRUE(finishEmptyTwinSearch(*twins, *state_));
    state_->duplicates().setStillThere([](const std::string&, const EntryIdentity*) { return true; });
    state_->duplicates().setGroups(
        {testTwinSet(0, 3, 900'000'000, 900'000), testTwinSet(1, 2, 800'000'000, 900'010)});
    settle();
    expectListIsOneStop("twins", twins->listScroll()->widget());
    section(SidebarItem::cleanup);
    auto* steam = window.findChild<SteamView*>();
    steam->toggle("caches");
    settle();
    auto* locations = steam->locationsShelf()->findChild<LazyRows*>();
    expectListIsOneStop("deep clean", locations);
    expectListIsOneStop("deep clean's contents", locations, window.findChild<JunkContentsList*>());
}

// The cards' lists alike: the review's and the failure sheet's.
TEST_F(MainWindowKeysTest, TheCardsListsAreOneStopToo) {
    state_->queue().add(ExplorerEntry::fromFile(state_->result()->files().front()).cleanItem());
    state_->nimbrelise();
    settle();
    auto* sheet = qobject_cast<ReviewSheet*>(card());
    ASSERT_NE(sheet, nullptr);
    expectListIsOneStop("review", sheet->list());
    state_->setIsReviewing(false);
    state_->setDeletionFailures(
        std::vector<DeletionFailure>(40, {"/nimbrel-test/f", DeletionFailure::Reason::inUse, ""}));
    settle();
    auto* failures = card() ? card()->findChild<ShrinkingScroll*>() : nullptr;
    ASSERT_NE(failures, nullptr);
    expectListIsOneStop("failures", failures->widget());
    state_->setDeletionFailures(std::nullopt);
    settle();
}

// The up button disabled under the focus at the top hands it on to the next control.
TEST_F(MainWindowKeysTest, TheUpButtonHandsItsFocusOnWhenItStops) {
    state_->setSection(SidebarItem::overview);
    state_->setFolderFocus(std::string(Demo::home) + "/Movies/Drone Footage");
    settle();
    auto* space = window_->findChild<SpaceView*>();
    ExplorerHeader* header = space->explorerHeader();
    IconButton* up = header->upButton();
    up->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space, 2);
    EXPECT_TRUE(space->model().stack().empty());
    EXPECT_FALSE(up->isEnabled());
    ASSERT_FALSE(header->crumbs().empty());
    EXPECT_EQ(focused(), header->crumbs().front());
}

}  // namespace
}  // namespace nimbrel
